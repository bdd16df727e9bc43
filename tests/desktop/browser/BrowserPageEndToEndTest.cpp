// The real application with a fresh home holding ~/Samples/Drums (two generated WAVs) and Test
// Synth in its known-plug-in list, a JACK server of its own and a private 1280 x 720 virtual X
// display: BROWSER in the mode bar, Samples and Drums clicked open, "kick" typed into the search
// box, the kick dragged onto pad 5 of the page's own grid, Snare.wav dragged below the song
// timeline's rows, INSTRUMENTS listing Test Synth and its row dragged onto pad 3; every edit found
// in the saved project read back as the application loads it, and the instrument's step in
// View > History (a save empties the history, so it is the one step listed). The audio rows leave
// through the operating system's file drag (XDND); with no other program to drop on under Xvfb,
// the drags end on the application's own grid and timeline.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/desktop/browser/SavedBrowserDrops.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

const juce::Colour iconColour(0xFF22D3C5u);

// Scans a folder holding Test Synth the way the application's own plug-in host does, into the
// settings file under the home; whether the scan listed it as an instrument.
bool scanTestSynthInto(const juce::File& home, const juce::File& pluginFolder)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto settingsFolder = applicationSettingsFile(home).getParentDirectory();
    if (!settingsFolder.createDirectory())
        return false;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(settingsOptionsIn(settingsFolder));
    nolk::ui::ThemeSettings theme;
    nolk::desktop::DesktopExternalPluginHost host(properties, theme);
    nolk::desktop::DesktopExternalPluginHostTestAccess::impl(host).scanWorkerExecutable
        = juce::File(NOLK_STUDIO_EXECUTABLE);
    if (!host.addCustomScanPath(pluginFolder))
        return false;
    bool finished = false;
    host.scanKnownPluginsAsync([&](const nolk::desktop::ExternalPluginScanStatus& status) {
        finished = finished || !status.active;
    });
    // Only a guard against a hang.
    if (!dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return false;
    const auto instruments = host.availableInstrumentPlugins();
    return instruments.size() == 1 && instruments[0].state.name == "Test Synth";
}

class BrowserPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        const auto drums = app.home().getChildFile("Samples/Drums");
        ASSERT_TRUE(drums.createDirectory());
        ASSERT_TRUE(app.library().createDirectory());
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Kick 808.wav"),
                                                  { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(60.0, 48000.0, 0.8f) }));
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Snare.wav"),
                                                  { 48000.0, 1, 12000, 16, GeneratedAudioFiles::sine(220.0, 48000.0, 0.6f) }));
        const auto plugins = folder.file("plugins");
        ASSERT_TRUE(plugins.createDirectory());
        ASSERT_TRUE(juce::File(NOLK_TEST_SYNTH_VST3).copyDirectoryTo(plugins.getChildFile("Test Synth.vst3")));
        ASSERT_TRUE(scanTestSynthInto(app.home(), plugins)) << "Test Synth did not reach the known-plug-in list";
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";

        const auto content = app.content();
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        const BrowserPageOnScreen page(content);
        lowerPane = page.lowerPane;
        browserButton = page.browserButton;
        layout = page.layout;
        cells = app.padGridCells();
        timelineBody = metrics.timelineBody + content.getPosition();
        canvasLeft = timelineBody.getX() + metrics.trackList.getWidth();
        canvasTop = timelineBody.getY() + 42;
    }

    // Row `index` of the list, unscrolled.
    Box row(int index) const { return browserListRow(layout, index); }
    juce::Colour rowColour(const juce::Image& shot, int index) const
    {
        return shot.getPixelAt(row(index).getRight() - 20, row(index).getY() + 3);
    }
    bool rowShown(const juce::Image& shot, int index) const { return near(rowColour(shot, index), browserRowBackground, 3); }
    int iconPixels(const juce::Image& shot, int index) const
    {
        return countNear(shot, { row(index).getX() + 9, row(index).getY() + 8, 16, 18 }, iconColour, 24);
    }
    // Exactly `count` rows show.
    bool listShows(int count) const
    {
        const auto shot = app.capture();
        for (int i = 0; i < count; ++i)
            if (!rowShown(shot, i))
                return false;
        return !rowShown(shot, count);
    }

    // Off the list after each click, so that no row is lit by the pointer.
    bool clickUntil(juce::Point<int> at, const std::function<bool()>& done) const
    {
        return clickUntilShown(app, at, layout.tagsLabel.getCentre(), done);
    }

    bool dragAndDrop(juce::Point<int> from, juce::Point<int> to, const std::function<bool()>& hovering) const
    {
        return dragAndDropWhenHovering(app, from, to, juce::Point<int> { 3, 0 }, hovering);
    }

    // Saves with Ctrl+S until the package read back satisfies `holds`.
    bool saveUntil(const std::function<bool(const SavedBrowserDrops&)>& holds) const
    {
        return waitUntil(
            [&] {
                const auto before = ApplicationUnderTest::saveMark(package);
                app.saveWithCtrlS([&] {
                    const auto mark = ApplicationUnderTest::saveMark(package);
                    return mark != 0 && mark != before;
                });
                const auto saved = SavedBrowserDrops::read(package);
                return saved && holds(*saved);
            },
            90s);
    }

    TemporaryFolder folder;
    ApplicationUnderTest app { { "1280x720x24", true } };
    juce::File package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    Box lowerPane;
    Box browserButton;
    nolk::desktop::BrowserPageLayout layout;
    std::array<Box, 16> cells;
    Box timelineBody;
    int canvasLeft = 0;
    int canvasTop = 0;
};

TEST_F(BrowserPageEndToEndTest, SamplesAndAnInstrumentReachPadsAndTheSong)
{
    // BROWSER, then Samples (home: "..", Documents, Samples) and Drums.
    ASSERT_TRUE(clickUntil(browserButton.getCentre(), [&] { return listShows(3); })) << "the BROWSER page never showed";
    ASSERT_TRUE(clickUntil(row(2).getCentre(), [&] { return listShows(2); })) << "Samples did not open";
    ASSERT_TRUE(clickUntil(row(1).getCentre(), [&] { return listShows(3); })) << "Drums did not open";
    ASSERT_TRUE(waitUntil([&] { return iconPixels(app.capture(), 2) > 6; }, 30s));
    auto shot = app.screenshot("browser-drums.png");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(rowShown(shot, i)) << "row " << i;
        EXPECT_GT(iconPixels(shot, i), 6) << "the icon of row " << i;
    }
    EXPECT_GT(countNear(shot, layout.title, role(nolk::ui::ThemeColourRole::desktopWorkspacePrimaryText), 60), 40)
        << "the folder's path in the title line";
    const Box scrollBar { layout.listViewport.getRight() - 8, layout.listViewport.getY(), 8,
                          layout.listViewport.getHeight() };
    const auto background = role(nolk::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    int barPixels = 0;
    for (int y = scrollBar.getY() + 4; y < scrollBar.getBottom() - 4; ++y)
        barPixels += near(shot.getPixelAt(scrollBar.getCentreX(), y), background, 10) ? 0 : 1;
    EXPECT_GT(barPixels, scrollBar.getHeight() / 2) << "the list's scroll bar";
    EXPECT_TRUE(near(shot.getPixelAt(scrollBar.getX() - 3, scrollBar.getCentreY()), background, 3))
        << "the bar is 8 px wide";
    EXPECT_FALSE(near(shot.getPixelAt(cells[0].getCentreX(), cells[0].getCentreY()),
                      role(nolk::ui::ThemeColourRole::desktopLowerWorkspaceBackground), 2))
        << "the pad grid at the left";

    // "kick" leaves one audio row; dragged onto pad 5 it becomes its sample.
    ASSERT_TRUE(app.clickAndWaitForChange(layout.searchBox.getCentre(), layout.searchBox)) << "the search box took no focus";
    ASSERT_TRUE(app.input().type("kick", 80ms));
    ASSERT_TRUE(waitUntil([&] { return listShows(2); }, 30s)) << "the search left more than the kick";
    app.screenshot("browser-search-kick.png");
    const auto cell5Before = app.capture().getClippedImage(cells[4]).createCopy();
    ASSERT_TRUE(dragAndDrop(row(1).getCentre(), cells[4].getCentre(), [&] {
        return !sameImage(app.capture().getClippedImage(cells[4]), cell5Before);
    })) << "pad 5 never showed the hovering file";
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    ASSERT_TRUE(saveUntil([](const SavedBrowserDrops& saved) {
        return saved.padHoldsSampleInPackage("pad-track-1-5");
    })) << "pad 5 did not take the kick";
    app.screenshot("browser-kick-on-pad-5.png");

    // Snare.wav below the timeline's last row: a new audio track.
    // The search cleared (again, while the keys have not reached its box) until both files show.
    ASSERT_TRUE(app.click(layout.searchBox.getCentre()));
    ASSERT_TRUE(waitUntil(
        [&] {
            app.input().key("ctrl+a");
            app.input().key("BackSpace");
            return waitUntil([&] { return listShows(3); }, 2s);
        },
        30s))
        << "clearing the search did not list both files";
    const auto listX = timelineBody.getX() + 60;
    const auto listBefore = app.capture().getPixelAt(listX, canvasTop + 10);
    ASSERT_TRUE(dragAndDrop(row(2).getCentre(), { canvasLeft + 100, canvasTop + 60 }, [&] {
        const auto now = app.capture();
        return !near(now.getPixelAt(canvasLeft + 300, canvasTop + 20), now.getPixelAt(canvasLeft + 300, canvasTop + 200), 4);
    })) << "no drop preview over the song timeline";
    ASSERT_TRUE(waitUntil([&] { return !near(app.capture().getPixelAt(listX, canvasTop + 10), listBefore, 2); }, 30s))
        << "no new track row";
    app.screenshot("browser-snare-on-timeline.png");
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    ASSERT_TRUE(saveUntil([](const SavedBrowserDrops& saved) {
        return saved.model.audioTracks().size() == 1 && saved.audioClipCount == 1 && saved.wavFilesInPackage() == 2;
    })) << "the saved project has no audio track with the snare, or not both files copied in";

    // INSTRUMENTS lists Test Synth with its maker and format; dragged onto pad 3 it plays there.
    ASSERT_TRUE(clickUntil(layout.categoryButtons[1].getCentre(), [&] { return listShows(1); }))
        << "INSTRUMENTS listed no Test Synth";
    shot = app.screenshot("browser-instruments.png");
    EXPECT_GT(iconPixels(shot, 0), 6) << "the keyboard icon";
    const auto cell3Before = app.capture().getClippedImage(cells[2]).createCopy();
    ASSERT_TRUE(dragAndDrop(row(0).getCentre(), cells[2].getCentre(), [&] {
        return !sameImage(app.capture().getClippedImage(cells[2]), cell3Before);
    })) << "pad 3 never showed the hovering instrument";
    app.screenshot("browser-synth-on-pad-3.png");

    // A save empties the undo history, so the assignment is the one step listed (its name shows
    // in the screenshot); the history waits for it.
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    const auto opened
        = history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); });
    saveTestArtifact(history.shot, "browser-history.png");
    ASSERT_TRUE(opened) << "View > History does not list the instrument's step";
    ASSERT_TRUE(history.close());

    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    ASSERT_TRUE(saveUntil([](const SavedBrowserDrops& saved) {
        return saved.padInstrumentNote("pad-track-1-3", "Test Synth") == std::optional<int> { 60 };
    })) << "pad 3 does not hold Test Synth";
}

} // namespace
