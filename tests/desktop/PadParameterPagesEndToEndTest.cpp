// The real application on a private 1280 x 720 display with a fresh home: a package with a WAV
// on pad A1 is opened with File > Load Recent. Three quick clicks on PITCH's up arrow make one
// undo step; RESET in its menu takes the pitch back to 0; Edit > Undo twice walks back through
// both; the pitch is saved. On empty pad A2, PAD TYPE > "VST Instrument" shows the instrument
// panel and is saved as an instrument pad. A wheel step over A1's waveform shows the scrollbar.
#include "ApplicationUnderTest.h"
#include "tests/support/ImageComparison.h"

#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/padeditor/PadDetailsLayout.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 menuOutline = 0xFF324047u;

// The top and bottom of a dropdown panel that opened over column x: the rows where its outline
// colour appears in `after` but not in `before`.
std::optional<juce::Range<int>> menuPanelRows(const juce::Image& before, const juce::Image& after, int x)
{
    std::optional<int> top, bottom;
    for (int y = 0; y < after.getHeight(); ++y)
        if (after.getPixelAt(x, y).getARGB() == menuOutline && before.getPixelAt(x, y).getARGB() != menuOutline)
        {
            top = top.value_or(y);
            bottom = y;
        }
    if (! top.has_value() || *bottom - *top < 100)
        return std::nullopt;
    return juce::Range<int>(*top, *bottom);
}

// Light grey pixels (the scrollbar's thumb), not the accent peaks.
int countLightGrey(const juce::Image& shot, Box area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = shot.getPixelAt(x, y);
            const auto spread = std::max({ p.getRed(), p.getGreen(), p.getBlue() })
                                - std::min({ p.getRed(), p.getGreen(), p.getBlue() });
            n += brightness(p) > 120 && spread < 40 ? 1 : 0;
        }
    return n;
}

class PadParameterPagesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        wav = { "tone", { 48000.0, 2, 96000, 16, GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
        auto model = nolk::domain::createDefaultDesktopProject();
        model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(wav));
        package = app.seedPackage(std::move(model), "PAD PAGES SET", { wav });
        ASSERT_TRUE(package.isDirectory());
    }

    std::optional<nolk::domain::ProjectModel> saved() const
    {
        const nolk::project::ProjectLibraryService service;
        const auto loaded = service.loadPackage(package);
        if (! loaded.ok)
            return std::nullopt;
        return loaded.document.model();
    }

    bool save() const { return app.saveInPlace(package); }

    // Clicks at the point (with the right button, or the left) until a panel of `rowsInMenu` rows
    // shows, and picks its row (counted from 0).
    void chooseFromMenuAt(juce::Point<int> at, int rowsInMenu, int row, bool rightClick)
    {
        const auto before = app.capture();
        std::optional<juce::Range<int>> panel;
        // Left edges meet at a point menu; right edges under a button.
        const auto column = rightClick ? at.x + 30 : at.x - 30;
        ASSERT_TRUE(app.input().clickUntil(
            at, [&] { return (panel = menuPanelRows(before, app.capture(), column)).has_value(); }, rightClick ? 3 : 1))
            << "no menu opened at " << at.toString();
        ASSERT_EQ(panel->getLength() + 1, rowsInMenu * 40 + 8) << "panel " << panel->getStart() << ".."
                                                                << panel->getEnd();
        app.screenshot(juce::String("pad-pages-menu-") + juce::String(rowsInMenu) + ".png");
        ASSERT_TRUE(app.click({ column, panel->getStart() + 4 + row * 40 + 20 }));
        // The page under the menu may change where the menu was: its going is no condition.
        waitUntil([&] { return menuPanelRows(before, app.capture(), column) == std::nullopt; }, 10s);
    }

    juce::ScopedJuceInitialiser_GUI gui; // for a stepper to measure its arrows
    ApplicationUnderTest app { { "1280x720x24", false } };
    ApplicationUnderTest::SeededWav wav;
    juce::File package;
};

TEST_F(PadParameterPagesEndToEndTest, PitchStepsResetUndoSourceTypeAndZoom)
{
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto layout = app.padsPageLayout();
    const auto details = layout.detailsColumn;
    const auto column = nolk::ui::padeditor::actionColumnWidth(details.getWidth());
    const Box waveform(details.getX(), details.getY() + 28 + 4, details.getWidth() - column - 8,
                       details.getHeight() - 28 - 4 - 48);
    const auto area = waveform.reduced(8);
    const Box row(details.getX(), details.getBottom() - 48, waveform.getWidth(), 48);
    const auto pitchCell = nolk::ui::padeditor::stepperColumns(row, 7)[3];

    // Where PITCH's arrows and value are: a stepper of the same size says.
    nolk::ui::ThemeSettings theme;
    nolk::ui::ValueStepperComponent probe(theme);
    probe.setBounds(pitchCell.withZeroOrigin());
    const auto value = probe.valueBounds() + pitchCell.getPosition();
    const auto upArrow = Box(value.getRight(), value.getY(), probe.controlBounds().getRight() - probe.valueBounds().getRight(),
                             value.getHeight());

    const auto cells = app.padGridCells();

    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    const auto accent = nolk::ui::ThemePalette::modernDefaults().colour(nolk::ui::ThemeColourRole::accent);
    const auto waveformPixels = [&](const juce::Image& shot) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                n += shot.getPixelAt(x, y) == accent ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return waveformPixels(app.capture()) > 200; }, 60s)) << "A1's waveform never showed";
    const auto zeroText = app.settledCapture(details).getClippedImage(value).createCopy();

    // Three quick clicks on the up arrow: "3 st", one gesture.
    ASSERT_TRUE(app.moveTo(upArrow.getCentre()));
    ASSERT_TRUE(app.input().clickRepeatedly(3, 90ms));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(value), zeroText); }, 30s));
    // Real time past the end of the stepper's gesture (350 ms after its last click), which nothing
    // on screen shows: the clicks' step is then complete.
    std::this_thread::sleep_for(700ms);
    const auto threeText = app.capture().getClippedImage(value).createCopy();
    app.screenshot("pad-pages-pitch-3.png");

    // RESET from PITCH's menu: "0 st" again.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(value.getCentre(), 4, 3, true));
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(value), zeroText); }, 30s))
        << "RESET did not bring back 0 st";
    app.screenshot("pad-pages-pitch-reset.png");

    // Edit > Undo: "3 st"; again: "0 st", so the three clicks were one step.
    ASSERT_TRUE(app.menuBar().undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(value), threeText); }, 30s))
        << "the first undo did not bring back 3 st";
    ASSERT_TRUE(app.menuBar().undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(value), zeroText); }, 30s))
        << "the second undo did not bring back 0 st";

    // Three clicks again, saved as pitchSemitones 3.
    ASSERT_TRUE(app.moveTo(upArrow.getCentre()));
    ASSERT_TRUE(app.input().clickRepeatedly(3, 90ms));
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(value), threeText); }, 30s));
    std::optional<nolk::domain::ProjectModel> model;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (! save())
                return false;
            model = saved();
            const auto* sample = model ? model->groups()[0].padTracks()[0].audioSampleSource() : nullptr;
            return sample != nullptr && sample->playback.pitchSemitones == 3;
        },
        60s))
        << "pitch 3 was never saved";
    EXPECT_TRUE(package.getChildFile("project.json").loadFileAsString().contains("\"pitchSemitones\": 3"));

    // Empty pad A2: PAD TYPE > "VST Instrument" shows the instrument panel, saved as such.
    ASSERT_TRUE(app.click(cells[1].getCentre()));
    const Box padType(details.getRight() - 82 - 8 - 92, details.getY() + 2, 92, 24);
    ASSERT_TRUE(waitUntil([&] { return waveformPixels(app.capture()) == 0; }, 30s)) << "A2 still shows A1's waveform";
    saveTestArtifact(app.settledCapture(details), "pad-pages-a2-empty.png");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt({ padType.getRight() - 20, padType.getCentreY() }, 3, 1, false));
    saveTestArtifact(app.settledCapture(details), "pad-pages-a2-instrument.png");
    ASSERT_TRUE(waitUntil(
        [&] {
            if (! save())
                return false;
            model = saved();
            return model.has_value()
                   && model->groups()[0].padTracks()[1].state() == nolk::domain::PadSourceKind::instrumentPlugin;
        },
        60s))
        << "A2 was never saved as an instrument pad";
    EXPECT_TRUE(package.getChildFile("project.json").loadFileAsString().contains("\"instrumentPlugin\""));

    // Back on A1, a wheel step over the waveform zooms in and shows the scrollbar's thumb.
    ASSERT_TRUE(app.click(cells[0].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(value), threeText)
                                       && waveformPixels(app.capture()) > 200; },
                          30s));
    const Box track(area.getX() + 12, area.getBottom() - 5 - 4, area.getWidth() - 24, 4);
    const auto thumbBefore = countLightGrey(app.settledCapture(details), track);
    ASSERT_TRUE(app.moveTo(area.getCentre()));
    ASSERT_TRUE(app.input().clickHere(4));
    ASSERT_TRUE(waitUntil([&] { return countLightGrey(app.capture(), track) > thumbBefore + 200; }, 30s))
        << "no scrollbar thumb after a wheel step";
    app.screenshot("pad-pages-zoomed.png");

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
