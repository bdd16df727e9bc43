// The real application with a fresh home on a private virtual X display over a JACK dummy
// server: the settings dialog's AUDIO page sets the import BIT RATE to 32 BIT FLOAT, a 16-bit
// WAV dragged in from another program onto the SONG timeline is imported in that format, and
// the asset Ctrl+S writes into the saved package is a 32-bit float WAV.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "ExternalFileDrag.h"
#include "SettingsDialogOnScreen.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/timeline/TimelineNewTrackDropPreview.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include "desktop/controller/DesktopAudioImportSettings.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;


// The package's WAV assets.
juce::Array<juce::File> wavAssetsIn(const juce::File& package)
{
    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator(package, true, "*.wav", juce::File::findFiles))
        found.add(entry.getFile());
    return found;
}

class PreferenceImportFormatEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start());
        const auto content = app.content();
        const Box local(0, 0, content.getWidth(), content.getHeight());
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false);
        dialog = SettingsDialogOnScreen(content);
        const auto page = dialog.pageArea;
        // The AUDIO page's import BIT RATE dropdown, right of SAMPLE RATE.
        const int half = (page.getWidth() - 10) / 2;
        bitRate = { page.getX() + half + 10, page.getY() + 398, page.getWidth() - half - 10, 60 };
        timelineBody = metrics.timelineBody + content.getPosition();
        canvasLeft = timelineBody.getX() + metrics.trackList.getWidth();
        canvasTop = timelineBody.getY() + 42;
    }

    // Drags `file` from another program's window onto the timeline's clip area below its rows,
    // releasing once the new-row preview shows there.
    void dragOntoTimeline(const juce::File& file)
    {
        dragSource = std::make_unique<ExternalFileDrag>(app, std::vector<juce::File> { file },
                                                        Box { 1140, 780, 120, 90 });
        ASSERT_TRUE(dragSource->shows()) << "the drag source window never showed";
        const auto window = app.connection().windowBounds(app.mainWindow()).getPosition();
        const auto target = window + juce::Point<int> { canvasLeft + 100, canvasTop + 60 };
        // The preview: a new-row band where the (absent) row would be, starting at the drop.
        const auto bandBefore = app.capture().getPixelAt(canvasLeft + 300, canvasTop + 20);
        const auto preview = [&] {
            return timelinePreviewsNewTracksAt(app.capture(), bandBefore, canvasLeft, canvasTop + 20, canvasLeft + 100);
        };
        const bool previewed = dragSource->dragTo(target, preview);
        app.screenshot("preference-import-hover.png");
        ASSERT_TRUE(previewed) << "no drop preview over the clip area; the other program's drag: " << dragSource->state();
        ASSERT_TRUE(dragSource->release()) << "the other program's drag did not end";
    }

    juce::String stored(const char* key) const { return storedApplicationSetting(app.home(), key); }

    ApplicationUnderTest app { [] {
        ApplicationUnderTest::Options options;
        // Tall enough for the AUDIO page to show its import row whole.
        options.screen = "1280x900x24";
        options.withJack = true;
        return options;
    }() };
    std::unique_ptr<ExternalFileDrag> dragSource;
    SettingsDialogOnScreen dialog { {} };
    Box bitRate, timelineBody;
    int canvasLeft = 0;
    int canvasTop = 0;
};

TEST_F(PreferenceImportFormatEndToEndTest, A16BitWavDroppedAfterChoosing32BitFloatIsSavedAs32BitFloat)
{
    TemporaryFolder folder;
    const auto tone = folder.file("tone 16 bit.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(tone, { 44100.0, 1, 22050, 16, GeneratedAudioFiles::sine(440.0, 44100.0, 0.8f) }));

    // AUDIO > BIT RATE > 32 BIT FLOAT, the third of 16 BIT, 24 BIT and 32 BIT FLOAT.
    ASSERT_TRUE(dialog.openOn(app, 1)) << "no AUDIO page";
    const auto menu = dialog.menuFor(bitRate, 3);
    const auto closed = app.capture();
    ASSERT_TRUE(dialog.openMenu(app, bitRate, 3)) << "no BIT RATE menu";
    saveTestArtifact(app.settledCapture(menu), "preference-import-bit-rate-menu.png");
    ASSERT_TRUE(app.click(dialog.rowCentre(menu, 2)));
    ASSERT_TRUE(waitUntil([&] { return stored(nolk::desktop::audioImportBitRateKey) == "32f"; }, 60s))
        << "stored: " << stored(nolk::desktop::audioImportBitRateKey);
    ASSERT_TRUE(waitUntil([&] { return changedPixels(closed, app.capture(), menu.reduced(2)) < menu.getWidth() * 4; }, 60s))
        << "the menu stayed open";
    saveTestArtifact(app.settledCapture(dialog.panel), "preference-import-32-bit-float.png");

    ASSERT_TRUE(app.click({ dialog.panel.getRight() - 36, dialog.panel.getY() + 35 })) << "X";
    ASSERT_TRUE(waitUntil([&] { return !dialog.shownIn(app.capture()); }, 60s)) << "the dialog stayed";

    const auto listX = timelineBody.getX() + 60;
    const auto listBefore = app.capture().getPixelAt(listX, canvasTop + 10);
    ASSERT_NO_FATAL_FAILURE(dragOntoTimeline(tone));
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(app.capture().getPixelAt(listX, canvasTop + 10), listBefore, 2); }, 60s))
        << "no new track row";
    app.screenshot("preference-import-dropped.png");

    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.saveWithCtrlS([&] { return package.getChildFile("project.json").existsAsFile() && wavAssetsIn(package).size() == 1; }))
        << "no saved package with one WAV asset";
    const auto asset = wavAssetsIn(package)[0];
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(asset.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr) << asset.getFullPathName();
    EXPECT_EQ(reader->bitsPerSample, 32u);
    EXPECT_TRUE(reader->usesFloatingPointData) << "32 bit integer, not float";
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_GT(reader->lengthInSamples, 0);
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
