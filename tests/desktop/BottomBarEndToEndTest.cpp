// The real application on a private virtual X display with a JACK server of its own: the mode
// bar and transport footer as they paint, PLAY and STOP clicked, a page chosen, the
// lower-workspace toggle's menu, and the KEYBOARD panel lighting a key while Q is held.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/shell/DesktopTransportFooter.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 modeBarBorder = 0xFF243138u;
constexpr juce::uint32 modeBarBody = 0xFF0A1013u;
constexpr juce::uint32 litUnderline = 0xFF22D3C5u;
constexpr juce::uint32 lowerWorkspaceBackground = 0xFF0E1519u;
constexpr juce::uint32 whiteKey = 0xFFEAF6F6u;

juce::uint32 pixel(const juce::Image& image, juce::Point<int> at)
{
    return image.getPixelAt(at.x, at.y).getARGB();
}

bool containsColour(const juce::Image& image, Box area, juce::uint32 colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getARGB() == colour)
                return true;
    return false;
}

// Whether a run of 16 pixels of the white keys' colour starts here: the keys are the only wide
// areas of that colour above the bar (texts such as the strips' readouts share it, in thin strokes).
bool startsWhiteKeyRun(const juce::Image& image, int px, int y)
{
    constexpr int wide = 16;
    if (px + wide > image.getWidth())
        return false;
    for (int i = 0; i < wide; ++i)
        if (image.getPixelAt(px + i, y).getARGB() != whiteKey)
            return false;
    return true;
}

class BottomBarEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_NO_FATAL_FAILURE(seedSettings());
        ASSERT_TRUE(app.startUntilMapped()) << "the main window was never mapped";
        window = app.mainWindow();
        ASSERT_TRUE(waitUntil([&] { return findModeBar(); }, 60s)) << "no mode bar was painted";
    }

    // What the application's home holds before it starts.
    virtual void seedSettings() {}

    // The mode bar is the body-coloured band under a one-pixel border row, at the bottom.
    bool findModeBar()
    {
        const auto image = x.capture(window);
        const auto column = 8;
        for (int y = image.getHeight() - 2; y > 0; --y)
        {
            if (pixel(image, { column, y }) != modeBarBorder || pixel(image, { column, y + 1 }) != modeBarBody)
                continue;
            int left = column;
            while (left > 0 && pixel(image, { left - 1, y + 1 }) == modeBarBody)
                --left;
            int right = column;
            while (right + 1 < image.getWidth() && pixel(image, { right + 1, y + 1 }) == modeBarBody)
                ++right;
            int bottom = y + 1;
            while (bottom + 1 < image.getHeight() && pixel(image, { column, bottom + 1 }) == modeBarBody)
                ++bottom;
            modeBar = { left, y, right - left + 1, bottom - y + 1 };
            // Only the horizontal places of the metrics are used; the bar's own height holds.
            metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, modeBar.getWidth(), 720 }, 0.5f, false);
            return true;
        }
        return false;
    }

    // A rectangle of the metrics' bottom bar, moved onto the bar found in the window.
    Box inBar(Box metricsArea) const
    {
        return { modeBar.getX() + metricsArea.getX(), modeBar.getY(), metricsArea.getWidth(), modeBar.getHeight() };
    }

    Box transportCell(int index) const
    {
        const auto cells = nolk::desktop::DesktopTransportFooter::cellBounds(metrics.transport.getWidth(),
                                                                             modeBar.getHeight());
        return cells[static_cast<std::size_t>(index)] + inBar(metrics.transport).getPosition();
    }

    juce::Point<int> underlinePoint(int index) const
    {
        const auto cell = transportCell(index);
        return { cell.getCentreX(), cell.getBottom() - 2 };
    }

    // Whether the cell shows its lit 3-pixel underline.
    bool underlineLit(int index) const { return pixel(x.capture(window), underlinePoint(index)) == litUnderline; }

    // What a failed wait for the underlines found: their colours in a capture kept as an artifact
    // (a window not painted yet shows black).
    std::string underlineColours(const juce::String& artifactName) const
    {
        const auto image = x.capture(window);
        saveTestArtifact(image, artifactName);
        return "STOP shows " + juce::String::toHexString(pixel(image, underlinePoint(0))).toStdString() + ", PLAY "
               + juce::String::toHexString(pixel(image, underlinePoint(1))).toStdString() + " (see " + artifactName.toStdString()
               + ")";
    }

    // Where the application's temporary files go.
    TemporaryFolder temporary;
    ApplicationUnderTest app { { .screen = "1440x900x24",
                                 .withJack = true,
                                 .environment = { "TMPDIR=" + temporary.folder().getFullPathName().toStdString() } } };
    const XConnection& x = app.connection();
    const juce::File& home = app.home();
    Window window = 0;
    Box modeBar;
    nolk::ui::DesktopWorkspaceLayoutMetrics metrics;
};

TEST_F(BottomBarEndToEndTest, TransportClicksPagesAndTheToggleMenu)
{
    EXPECT_TRUE(underlineLit(0)) << "STOP is lit while stopped; " << underlineColours("bottom-bar-stopped.png");
    EXPECT_FALSE(underlineLit(1));

    ASSERT_TRUE(app.click(transportCell(1).getCentre()));
    EXPECT_TRUE(waitUntil([&] { return underlineLit(1) && ! underlineLit(0); }, 60s))
        << "PLAY lights, STOP goes out; " << underlineColours("bottom-bar-playing.png");
    ASSERT_TRUE(app.click(transportCell(0).getCentre()));
    EXPECT_TRUE(waitUntil([&] { return underlineLit(0) && ! underlineLit(1); }, 60s))
        << "STOP lights again; " << underlineColours("bottom-bar-stopped-again.png");

    const juce::Point<int> lowerPane { modeBar.getCentreX(), modeBar.getY() - 40 };
    const auto steps = inBar(metrics.pageButtons[1]);
    auto image = x.capture(window);
    EXPECT_EQ(pixel(image, lowerPane), lowerWorkspaceBackground) << "PADS shows first";
    EXPECT_FALSE(containsColour(image, steps, litUnderline));
    ASSERT_TRUE(app.click(steps.getCentre()));
    EXPECT_TRUE(waitUntil([&] { return containsColour(x.capture(window), steps, litUnderline); }, 60s))
        << "STEPS is marked selected";
    saveTestArtifact(x.capture(window), "bottom-bar-steps.png");

    // The menu opens above the toggle, right edges aligned: two rows of text.
    const auto toggle = metrics.workspaceToggle.translated(modeBar.getX(), modeBar.getY() - metrics.modeBar.getY());
    ASSERT_TRUE(app.click(toggle.getCentre(), 3));
    const Box menuArea { toggle.getRight() - 150, modeBar.getY() - 140, 150, 134 };
    std::vector<BrightRun> rows;
    EXPECT_TRUE(waitUntil(
        [&] {
            rows = brightRuns(x.capture(window), menuArea.reduced(8, 4), true, 4, 2);
            return rows.size() == 2;
        },
        60s))
        << "TOGGLE and DETACH";
    saveTestArtifact(x.capture(window), "bottom-bar-toggle-menu.png");
}

TEST_F(BottomBarEndToEndTest, TheKeyboardPanelLightsTheFirstWhiteKeyWhileQIsHeld)
{
    const auto keyboardButton = Box(modeBar.getX() + 12, modeBar.getY(), metrics.pageButtons[0].getWidth(),
                                    modeBar.getHeight());
    ASSERT_TRUE(app.click(keyboardButton.getCentre()));

    // Below the window's menu bar the first white key's lower part is free of black keys and of
    // its label.
    juce::Point<int> firstKey;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto image = x.capture(window);
            int left = image.getWidth();
            int bottom = 0;
            for (int y = image.getHeight() / 4; y < modeBar.getY(); ++y)
                for (int px = 0; px < image.getWidth(); ++px)
                    if (startsWhiteKeyRun(image, px, y))
                    {
                        left = std::min(left, px);
                        bottom = std::max(bottom, y);
                    }
            firstKey = { left + 8, bottom - 8 };
            return bottom > 0 && pixel(image, firstKey) == whiteKey;
        },
        60s))
        << "the panel never showed";

    ASSERT_TRUE(app.input().keyDown("q"));
    EXPECT_TRUE(waitUntil([&] { return pixel(x.capture(window), firstKey) == litUnderline; }, 60s))
        << "Q lights its key in the accent colour; " << firstKey.toString() << " shows "
        << juce::String::toHexString(pixel(x.capture(window), firstKey));
    saveTestArtifact(x.capture(window), "keyboard-panel-q.png");
    ASSERT_TRUE(app.input().keyUp("q"));
    EXPECT_TRUE(waitUntil([&] { return pixel(x.capture(window), firstKey) == whiteKey; }, 60s));
}

// Started with the workspace detached: its own window is mapped, its close button attaches it
// and the settings keep that; Tab opens and closes the KEYBOARD panel, Space plays, and an
// interrupt ends the application cleanly without a drag-out file left behind.
class DetachedWorkspaceEndToEndTest : public BottomBarEndToEndTest
{
protected:
    void seedSettings() override
    {
        // Clear of the main window's bottom bar, which the base finds first.
        ASSERT_TRUE(seedApplicationSetting(home, "desktop.workspace.detached", true));
        ASSERT_TRUE(seedApplicationSetting(home, "desktop.workspace.detachedBounds", "440,0,1000,560"));
    }

    bool keyboardPanelShown() const
    {
        const auto image = x.capture(window);
        for (int y = image.getHeight() / 4; y < modeBar.getY(); ++y)
            for (int px = 0; px < image.getWidth(); ++px)
                if (startsWhiteKeyRun(image, px, y))
                    return true;
        return false;
    }
};

TEST_F(DetachedWorkspaceEndToEndTest, TheWorkspaceWindowAttachesAndTheKeysReachTheController)
{
    const auto workspace = x.waitForViewableWindow("Nolk Studio Workspace", 60s);
    ASSERT_NE(workspace, 0u) << "the detached workspace window was never mapped";
    EXPECT_EQ(x.windowBounds(workspace), Box(440, 0, 1000, 560));
    ASSERT_TRUE(waitUntil([&] { return ! x.capture(workspace).isNull(); }, 60s));
    saveTestArtifact(x.capture(workspace), "detached-workspace-window.png");

    // Its header's close button, the first of the three window controls.
    ASSERT_TRUE(XServerInput(app.displayName()).click({ 470, 24 }));
    EXPECT_TRUE(waitUntil([&] { return x.findViewableWindow("Nolk Studio Workspace") == 0; }, 60s))
        << "the close button attaches the workspace";
    EXPECT_TRUE(waitUntil([&] { return storedApplicationSetting(home, "desktop.workspace.detached") == "0"; }, 60s));
    EXPECT_EQ(storedApplicationSetting(home, "desktop.workspace.detachedBounds"), "440,0,1000,560");
    saveTestArtifact(x.capture(window), "detached-workspace-attached.png");

    ASSERT_TRUE(app.input().focusWindow(window));
    ASSERT_FALSE(keyboardPanelShown());
    ASSERT_TRUE(app.input().key("Tab"));
    EXPECT_TRUE(waitUntil([&] { return keyboardPanelShown(); }, 60s)) << "Tab opens the KEYBOARD panel";
    saveTestArtifact(x.capture(window), "detached-workspace-keyboard-panel.png");
    // Real time well past the guard against a bouncing key, which nothing on screen shows.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(app.input().key("Tab"));
    EXPECT_TRUE(waitUntil([&] { return ! keyboardPanelShown(); }, 60s)) << "a second Tab closes it";

    ASSERT_FALSE(underlineLit(1));
    ASSERT_TRUE(app.input().key("space"));
    EXPECT_TRUE(waitUntil([&] { return underlineLit(1); }, 60s)) << "Space lights PLAY";

    EXPECT_EQ(app.interrupt(120s), std::optional<int>(0));
    EXPECT_TRUE(temporary.folder().findChildFiles(juce::File::findFiles, true, "*.wav").isEmpty())
        << "no drag-out file is left";
}

} // namespace

