// The real application on a private 1280 x 720 display with a fresh home: a package whose pad A1
// holds a WAV analysed at 120.04 BPM in C# minor is opened with File > Load Recent. The pad
// editor shows its title, source, BPM and key, accent peaks on the dark waveform and the stepper
// row; real drags of the region start are saved, the second one undone and saved again; a typed
// BPM is saved.
#include "ApplicationUnderTest.h"
#include "tests/support/ImageComparison.h"
#include "ScreenshotColourProbes.h"

#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "ui/drawing/MonoFont.h"
#include "ui/padeditor/PadDetailsHeaderText.h"
#include "ui/padeditor/PadDetailsLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

// Pixels brighter than the dark panels: text.
int countTextPixels(const juce::Image& shot, Box area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += brightness(shot.getPixelAt(x, y)) > 90 ? 1 : 0;
    return n;
}

// The widths the header measures its texts with: the bold 10 px monospaced font, widened.
int headerWidth(const juce::String& text)
{
    const auto font = nolk::desktop::monoFont(10.0f, juce::Font::bold);
    juce::GlyphArrangement line;
    line.addLineOfText(font.withHorizontalScale(1.06f), text, 0.0f, 0.0f);
    return juce::roundToInt(line.getBoundingBox(0, -1, true).getWidth());
}

class PadEditorEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        wav = { "loop", { 48000.0, 2, 96000, 16, GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
        auto sample = ApplicationUnderTest::sampleFor(wav);
        nolk::domain::AudioSampleAnalysis analysis;
        analysis.bpm = 120.04;
        analysis.bpmConfidence = 0.9f;
        analysis.keyRoot = 1;
        analysis.keyMode = nolk::domain::AudioSampleKeyMode::minor;
        analysis.keyConfidence = 0.8f;
        analysis.analysisVersion = 1;
        sample.analysis = analysis;
        auto model = nolk::domain::createDefaultDesktopProject();
        model.groups()[0].padTracks()[0].setAudioSampleSource(sample);
        package = app.seedPackage(std::move(model), "PAD EDITOR SET", { wav });
        ASSERT_TRUE(package.isDirectory());
    }

    // Pad A1 of the package as saved on disk.
    std::optional<nolk::domain::AudioSampleSource> savedSample() const
    {
        const nolk::project::ProjectLibraryService service;
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok)
            return std::nullopt;
        const auto* source = loaded.document.model().groups()[0].padTracks()[0].audioSampleSource();
        return source != nullptr ? std::optional(*source) : std::nullopt;
    }

    bool save() const { return app.saveInPlace(package); }

    juce::ScopedJuceInitialiser_GUI gui; // for measuring the header's font
    ApplicationUnderTest app { { "1280x720x24", false } };
    ApplicationUnderTest::SeededWav wav;
    juce::File package;
};

TEST_F(PadEditorEndToEndTest, TheEditorShowsThePadAndSavesARegionDragAndATypedBpm)
{
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto details = app.padsPageLayout().detailsColumn;
    const auto column = nolk::ui::padeditor::actionColumnWidth(details.getWidth());
    const Box waveform(details.getX(), details.getY() + 28 + 4, details.getWidth() - column - 8,
                       details.getHeight() - 28 - 4 - 48);
    const auto area = waveform.reduced(8);
    const auto accent = role(Role::accent);
    ASSERT_EQ(accent, juce::Colour(0xFF22D3C5u));

    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    const auto peaksShown = waitUntil([&] { return countNear(app.capture(), area, accent, 3) > 500; }, 60s);
    if (!peaksShown)
        app.screenshot("pad-editor-without-peaks.png");
    ASSERT_TRUE(peaksShown) << "no peaks in " << area.toString();
    auto shot = app.settledCapture(details);
    saveTestArtifact(shot, "pad-editor-loaded.png");

    // Accent peaks on the dark waveform; the frame's fill around them.
    EXPECT_TRUE(near(shot.getPixelAt(waveform.getX() + 4, waveform.getCentreY()), role(Role::timelineBackground), 3));
    EXPECT_EQ(role(Role::timelineBackground), juce::Colour(0xFF0B1216u));
    EXPECT_GT(countNear(shot, area, accent, 3), 500);

    // Title on the first line; "SOURCE", the accent "Audio Sample" and the BPM block on the second.
    const Box title(details.getX(), details.getY(), details.getWidth() - 88, 18);
    EXPECT_GT(countTextPixels(shot, title), 80) << "PAD 01 - <name>";
    const auto labelWidth = 54;
    const auto gap = std::max(8, labelWidth - headerWidth("SOURCE"));
    const auto kindWidth = headerWidth("Audio Sample");
    const Box kind(details.getX() + labelWidth, details.getY() + 18, kindWidth, 10);
    EXPECT_GT(countNear(shot, kind, accent, 40), 20) << "Audio Sample in the accent colour";
    const auto bpmX = details.getX() + labelWidth + gap + kindWidth;
    const auto prefix = headerWidth("BPM ");
    const auto value = headerWidth(nolk::ui::padeditor::bpmText(120.04)) + 4;
    const Box bpmBlock(bpmX, details.getY() + 18, prefix + value + headerWidth("   KEY C# MIN"), 10);
    EXPECT_GT(countTextPixels(shot, bpmBlock), 40) << "BPM 120   KEY C# MIN";

    // The stepper row: PAGE, TYPE, POLY, PITCH, LOOP, ADSR, MUTE, each with its label.
    const Box row(details.getX(), details.getBottom() - 48, waveform.getWidth(), 48);
    for (const auto& cell : nolk::ui::padeditor::stepperColumns(row, 7))
        EXPECT_GT(countTextPixels(shot, cell.withTrimmedTop(32)), 10) << cell.toString();

    // A real drag of the region start to a quarter of the width, then Ctrl+S.
    const auto y = area.getCentreY();
    const auto dragStart = [&](int fromX, int toX) { ASSERT_TRUE(app.input().drag({ fromX, y }, { toX, y }, 10, 0ms)); };
    const auto quarter = area.getX() + area.getWidth() / 4;
    ASSERT_NO_FATAL_FAILURE(dragStart(area.getX() + 1, quarter));
    app.screenshot("pad-editor-region-dragged.png");
    std::optional<nolk::domain::AudioSampleSource> saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!save())
                return false;
            saved = savedSample();
            return saved.has_value() && saved->playback.region.startNormalized > 0.2;
        },
        60s))
        << "the dragged region was never saved";
    EXPECT_NEAR(saved->playback.region.startNormalized, 0.25, 0.01);

    // The save emptied the history. A second drag to the middle, Edit > Undo, then Ctrl+S: the
    // start is back at a quarter.
    ASSERT_NO_FATAL_FAILURE(dragStart(quarter, area.getCentreX()));
    const ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!save())
                return false;
            saved = savedSample();
            return saved.has_value() && saved->playback.region.startNormalized < 0.4;
        },
        60s))
        << "the undone region was never saved";
    EXPECT_NEAR(saved->playback.region.startNormalized, 0.25, 0.01);

    // "98,5" typed into the BPM field is saved as 98.5.
    const juce::Point<int> bpmValue(bpmX + prefix + value / 2, details.getY() + 23);
    const auto beforeEntry = app.capture().getClippedImage(bpmBlock).createCopy();
    ASSERT_TRUE(app.input().doubleClick(bpmValue));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(bpmBlock), beforeEntry); }, 30s))
        << "no BPM field opened";
    saveTestArtifact(app.settledCapture(details), "pad-editor-bpm-entry.png");
    ASSERT_TRUE(app.input().key("ctrl+a"));
    ASSERT_TRUE(app.input().type("98,5"));
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!save())
                return false;
            saved = savedSample();
            return saved.has_value() && saved->analysis.has_value() && saved->analysis->bpm < 100.0;
        },
        60s))
        << "the typed tempo was never saved";
    EXPECT_DOUBLE_EQ(saved->analysis->bpm, 98.5);
    app.screenshot("pad-editor-bpm-saved.png");

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
