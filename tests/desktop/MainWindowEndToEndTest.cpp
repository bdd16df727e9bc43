// The real application on a private 1440 x 900 virtual X display: stored window
// bounds open where they were (grown once for the custom chrome), unusable ones
// are ignored, moves are written to the settings file unless the window hangs
// off the screen, stored theme colours paint the window, and the lower workspace
// shows the stored page from the start.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

constexpr const char* boundsKey = "desktop.window.bounds";
constexpr const char* migratedKey = "desktop.window.customChromeHeightAdjusted";

class MainWindowEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(app.problem(), ""); }

    // Starts the application and waits for its main window.
    Window start() { return app.startUntilMapped() ? app.mainWindow() : 0; }

    std::optional<int> quit() { return app.stop(); }

    bool moveWindow(Window window, int left, int top) const
    {
        return app.xdotool({ "windowmove", std::to_string(window), std::to_string(left), std::to_string(top) });
    }

    // Captures the window until the pixel has the colour, and keeps the last capture.
    bool waitForColourAt(Window window, juce::Point<int> pixel, juce::uint32 colour, juce::Image& shot) const
    {
        return waitUntil(
            [&] {
                shot = x.capture(window);
                return shot.isValid() && shot.getPixelAt(pixel.x, pixel.y).getARGB() == colour;
            },
            60s);
    }

    bool waitForStoredBounds(const juce::String& text) const
    {
        return waitUntil([&] { return storedApplicationSetting(home, boundsKey) == text; }, 60s);
    }

    ApplicationUnderTest app { { .screen = "1440x900x24" } };
    const XConnection& x = app.connection();
    const juce::File& home = app.home();
};

TEST_F(MainWindowEndToEndTest, StoredBoundsGrowOnceForTheChromeAndMovesAreKept)
{
    ASSERT_TRUE(seedApplicationSetting(home, boundsKey, "100,100,1000,700"));
    auto window = start();
    ASSERT_NE(window, 0u) << "the main window was never mapped";
    EXPECT_EQ(x.windowBounds(window), juce::Rectangle<int>(100, 100, 1000, 728)) << "28 pixels of room below";
    EXPECT_EQ(storedApplicationSetting(home, migratedKey), "1");
    EXPECT_EQ(storedApplicationSetting(home, boundsKey), "100,100,1000,728");

    // Opaque with square corners: on the screen, each corner of the window is
    // its frame's edge colour, whatever lies behind it.
    // (The window has painted once the SONG page's toolbar strip shows.)
    ASSERT_TRUE(waitUntil([&] { return x.capture(window).getPixelAt(500, 110).getARGB() == 0xFF10181Du; }, 60s));
    const auto screen = x.captureScreen({ 90, 90, 1020, 748 });
    saveTestArtifact(screen, "main-window-placed.png");
    const auto edge = screen.getPixelAt(510, 10).getARGB();
    for (const auto corner : { juce::Point<int>(10, 10), { 1009, 10 }, { 10, 737 }, { 1009, 737 } })
        EXPECT_EQ(screen.getPixelAt(corner.x, corner.y).getARGB(), edge) << corner.toString();
    ASSERT_EQ(quit(), 0);

    window = start();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x.windowBounds(window), juce::Rectangle<int>(100, 100, 1000, 728)) << "the next start grows nothing";

    ASSERT_TRUE(moveWindow(window, 200, 150));
    EXPECT_TRUE(waitForStoredBounds("200,150,1000,728")) << "a move is written at once";

    // Partly off the screen: nothing is written. A click on the File menu
    // follows the move, and once its menu is up the move has been handled.
    ASSERT_TRUE(moveWindow(window, 1000, 150));
    ASSERT_TRUE(waitUntil([&] { return x.windowBounds(window).getX() == 1000; }, 60s));
    ASSERT_TRUE(XServerInput(app.displayName()).click({ 1028, 165 }));
    const auto menu = x.waitForViewableWindow("menu", 60s);
    EXPECT_NE(menu, 0u) << "the File menu did not open";
    EXPECT_EQ(storedApplicationSetting(home, boundsKey), "200,150,1000,728");
    ASSERT_TRUE(app.input().key("Escape"));

    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(storedApplicationSetting(home, boundsKey), "200,150,1000,728") << "not even when it closes";
}

TEST_F(MainWindowEndToEndTest, UnusableStoredBoundsAreIgnored)
{
    ASSERT_TRUE(seedApplicationSetting(home, boundsKey, "10,20,239,160"));
    const auto window = start();
    ASSERT_NE(window, 0u) << "the main window was never mapped";
    EXPECT_EQ(x.windowBounds(window), juce::Rectangle<int>(0, 0, 1440, 900)) << "the window fills the screen";
    ASSERT_EQ(quit(), 0);
    EXPECT_FALSE(hasApplicationSetting(home, migratedKey)) << "nothing was migrated";
}

TEST_F(MainWindowEndToEndTest, StoredThemeColoursPaintTheWindow)
{
    ASSERT_TRUE(seedApplicationSetting(home, "theme.paletteVersion", 1));
    ASSERT_TRUE(seedApplicationSetting(home, "theme.colour.workspaceSplitter", "FFEFF5F4"));
    const auto window = start();
    ASSERT_NE(window, 0u) << "the main window was never mapped";
    // The splitter between the timeline and the lower workspace paints itself in that colour
    // (outside its middle line).
    juce::Image shot;
    const auto lightRowInColumn = [&] {
        shot = x.capture(window);
        if (!shot.isValid())
            return false;
        for (int y = 300; y < 600; ++y)
            if (shot.getPixelAt(720, y).getARGB() == 0xFFEFF5F4u)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(lightRowInColumn, 60s)) << "the light splitter never showed";
    saveTestArtifact(shot, "main-window-light-splitter.png");
    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(storedApplicationSetting(home, "theme.colour.workspaceSplitter"), "FFEFF5F4");
}

// PADS shows the pad editor's waveform area where STEPS shows a cell of its step grid.
TEST_F(MainWindowEndToEndTest, TheLowerWorkspaceShowsTheStoredPageFromTheStart)
{
    const std::vector<std::pair<const char*, juce::uint32>> pages { { "pads", 0xFF0B1216u }, { "steps", 0xFF172025u } };
    for (const auto& [page, colour] : pages)
    {
        SCOPED_TRACE(page);
        ASSERT_TRUE(seedApplicationSetting(home, "desktop.workspace.embeddedPage", page));
        const auto window = start();
        ASSERT_NE(window, 0u) << "the main window was never mapped";
        // The first painted frame (the SONG page's toolbar strip shows) already shows the page.
        juce::Image shot;
        ASSERT_TRUE(waitForColourAt(window, { 720, 110 }, 0xFF10181Du, shot)) << "the window was never painted";
        EXPECT_EQ(shot.getPixelAt(500, 560).getARGB(), colour);
        saveTestArtifact(shot, juce::String("lower-workspace-") + page + ".png");
        ASSERT_EQ(quit(), 0);
    }
}

} // namespace
