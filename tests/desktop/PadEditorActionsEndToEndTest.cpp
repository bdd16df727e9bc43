// The real application on a private 1280 x 720 display with a fresh home: a package whose pad A1
// holds a 4 s WAV is opened with File > Load Recent. Real drags put the region at 0.25..0.75 and
// a click on TRUNCATE crops the sample; Edit > Undo and a save keep the old file, a second TRUNCATE
// and a save point the project at a new package file of half the frames. RENAME, "kick", Return saves the name;
// CHOP turns the grid to SLICES with slice 1.
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationUnderTest.h"
#include "tests/support/ImageComparison.h"
#include "ScreenshotColourProbes.h"

#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "ui/padeditor/PadDetailsLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

std::int64_t framesOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

class PadEditorActionsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        wav = { "loop", { 48000.0, 2, 4 * 48000, 16, GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
        auto model = nolk::domain::createDefaultDesktopProject();
        model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(wav));
        package = app.seedPackage(std::move(model), "PAD ACTIONS SET", { wav });
        ASSERT_TRUE(package.isDirectory());
    }

    // Pad A1 as saved on disk.
    std::optional<nolk::domain::PadTrackModel> savedPad() const
    {
        const nolk::project::ProjectLibraryService service;
        const auto loaded = service.loadPackage(package);
        if (! loaded.ok)
            return std::nullopt;
        return loaded.document.model().groups()[0].padTracks()[0];
    }

    bool save() const { return app.saveInPlace(package); }

    // Saves until the saved pad A1 satisfies `done`.
    bool saveUntil(const std::function<bool(const nolk::domain::PadTrackModel&)>& done,
                   std::optional<nolk::domain::PadTrackModel>& saved) const
    {
        return waitUntil(
            [&] {
                if (! save())
                    return false;
                saved = savedPad();
                return saved.has_value() && done(*saved);
            },
            60s);
    }


    juce::ScopedJuceInitialiser_GUI gui;
    ApplicationUnderTest app { { "1280x720x24", false } };
    ApplicationUnderTest::SeededWav wav;
    juce::File package;
};

TEST_F(PadEditorActionsEndToEndTest, TruncateRenameAndChopFromTheActionColumn)
{
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto details = app.padsPageLayout().detailsColumn;
    const auto columnWidth = nolk::ui::padeditor::actionColumnWidth(details.getWidth());
    const Box column(details.getRight() - columnWidth, details.getY() + 2, columnWidth, details.getHeight() - 4);
    const auto buttons = nolk::ui::padeditor::actionButtonStack(column, 10);
    const Box waveform(details.getX(), details.getY() + 28 + 4, details.getWidth() - columnWidth - 8,
                       details.getHeight() - 28 - 4 - 48);
    const auto area = waveform.reduced(8);
    const auto accent = nolk::ui::ThemePalette::modernDefaults().colour(Role::accent);

    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), area, accent, 3) > 500; }, 60s)) << "no peaks";
    const auto loaded = app.settledCapture(waveform).getClippedImage(waveform).createCopy();

    // The region to 0.25..0.75 by real drags of both handles.
    const auto y = area.getCentreY();
    const auto quarter = area.getX() + area.getWidth() / 4;
    const auto threeQuarters = area.getX() + area.getWidth() * 3 / 4;
    ASSERT_TRUE(app.input().drag({ area.getX() + 1, y }, { quarter, y }, 10, 0ms));
    ASSERT_TRUE(waitUntil([&] { return ! sameImage(app.capture().getClippedImage(waveform), loaded); }, 30s))
        << "the region's start did not move";
    ASSERT_TRUE(app.input().drag({ area.getRight() - 1, y }, { threeQuarters, y }, 10, 0ms));
    std::optional<nolk::domain::PadTrackModel> saved;
    ASSERT_TRUE(saveUntil(
        [](const auto& pad) {
            const auto* sample = pad.audioSampleSource();
            return sample != nullptr && sample->playback.region.startNormalized > 0.2
                   && sample->playback.region.endNormalized < 0.8;
        },
        saved))
        << "the dragged region was never saved";
    const auto originalAsset = saved->audioSampleSource()->asset;
    EXPECT_NEAR(saved->audioSampleSource()->playback.region.startNormalized, 0.25, 0.01);
    EXPECT_NEAR(saved->audioSampleSource()->playback.region.endNormalized, 0.75, 0.01);

    // TRUNCATE, then Edit > Undo before any save (a save empties the history) and a save: the
    // old file. The job has ended once the waveform changed and NORMALIZE, greyed out while it
    // runs, looks as before.
    const auto regionShown = app.settledCapture(details);
    const auto normalize = buttons[4];
    ASSERT_TRUE(app.click(buttons[3].getCentre()));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = app.capture();
            return ! sameImage(now.getClippedImage(waveform), regionShown.getClippedImage(waveform))
                   && sameImage(now.getClippedImage(normalize), regionShown.getClippedImage(normalize));
        },
        60s))
        << "TRUNCATE never finished";
    const auto truncatedShown = app.settledCapture(waveform);
    saveTestArtifact(truncatedShown, "pad-actions-truncate.png");
    ASSERT_TRUE(app.menuBar().undoFromEditMenu()) << "Undo";
    waitUntil([&] { return ! sameImage(app.capture().getClippedImage(waveform), truncatedShown.getClippedImage(waveform)); },
              30s);
    saveTestArtifact(app.settledCapture(waveform), "pad-actions-truncate-undone.png");
    ASSERT_TRUE(saveUntil(
        [&](const auto& pad) {
            const auto* sample = pad.audioSampleSource();
            return sample != nullptr && sample->asset.packageRelativeAssetPath == originalAsset.packageRelativeAssetPath
                   && sample->playback.region.startNormalized > 0.2;
        },
        saved))
        << "the undo never brought the old sample back";
    EXPECT_EQ(framesOf(package.getChildFile(juce::String(originalAsset.packageRelativeAssetPath))), 4 * 48000);

    // TRUNCATE again and a save: a new package file of half the frames.
    ASSERT_TRUE(app.clickAndWaitForChange(buttons[3].getCentre(), details)) << "TRUNCATE changed nothing";
    app.screenshot("pad-actions-truncating.png");
    ASSERT_TRUE(saveUntil(
        [&](const auto& pad) {
            const auto* sample = pad.audioSampleSource();
            return sample != nullptr && sample->asset.packageRelativeAssetPath != originalAsset.packageRelativeAssetPath;
        },
        saved))
        << "the truncated sample was never saved";
    const auto truncated = package.getChildFile(juce::String(saved->audioSampleSource()->asset.packageRelativeAssetPath));
    EXPECT_TRUE(truncated.existsAsFile()) << truncated.getFullPathName();
    EXPECT_NEAR(static_cast<double>(framesOf(truncated)), 96000.0, 1000.0);

    // RENAME, "kick", Return.
    const Box title(details.getX(), details.getY(), details.getWidth() - 88, 18);
    ASSERT_TRUE(app.clickAndWaitForChange(buttons[1].getCentre(), title)) << "RENAME opened no field";
    app.screenshot("pad-actions-rename.png");
    ASSERT_TRUE(app.input().key("ctrl+a"));
    ASSERT_TRUE(app.input().type("kick"));
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(saveUntil([](const auto& pad) { return pad.name() == "kick"; }, saved)) << "the name was never saved";

    // CHOP: SLICES with slice 1, whose cue is saved.
    const auto grid = app.padsPageLayout().padGrid;
    ASSERT_TRUE(app.clickAndWaitForChange(buttons[6].getCentre(), grid)) << "CHOP did not show the slices";
    saveTestArtifact(app.settledCapture(grid), "pad-actions-chop.png");
    ASSERT_TRUE(saveUntil(
        [](const auto& pad) {
            const auto* sample = pad.audioSampleSource();
            return sample != nullptr && sample->chop.cueCount >= 1;
        },
        saved))
        << "CHOP never made slice 1";

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
