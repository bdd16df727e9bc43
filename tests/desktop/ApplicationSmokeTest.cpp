// Starts the real executable with an empty home on a private 1280 x 720 virtual
// X display: the main window fills the screen, shows its menu bar in the
// dropdown menus' look, opens the File menu on a click, closes it on Escape,
// and quits cleanly through Exit, its close button and SIGTERM.
#include "ApplicationUnderTest.h"
#include "DiagnosticsTestFiles.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/support/XDisplayInspection.h"
#include "ui/drawing/MonoFont.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

// The width of the ink of a caption drawn here in the font, on the menu's
// colours: what the same caption in that font looks like in the menu.
int captionInkWidth(const juce::String& caption, const juce::Font& font)
{
    juce::Image image(juce::Image::RGB, 400, 30, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xFF10161Au));
    g.setColour(juce::Colour(0xFFEAF6F6u));
    g.setFont(font);
    g.drawText(caption, 20, 0, 360, 30, juce::Justification::centredLeft, false);
    const auto ink = brightRuns(image, { 0, 0, 400, 30 }, false, 1, 10);
    return ink.empty() ? 0 : ink.front().last - ink.front().first + 1;
}

class ApplicationSmokeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.startUntilMapped()) << "the main window was never mapped";
        mainWindow = app.mainWindow();
    }

    // Mapping comes before the first paint: look until the menu bar shows on its background.
    juce::Image paintedMainWindow() const
    {
        juce::Image shot;
        waitUntil(
            [&] {
                shot = x.capture(mainWindow);
                return shot.isValid() && shot.getWidth() > 1000 && shot.getPixelAt(1000, 10).getARGB() == 0xFF10161Au;
            },
            60s);
        return shot;
    }

    juce::File marker() const
    {
        return app.home().getChildFile(".config/Nolk Studio/Diagnostics/sessions/current-session.json");
    }

    ApplicationUnderTest app { {} };
    const XConnection& x = app.connection();
    Window mainWindow = 0;
};

TEST_F(ApplicationSmokeTest, FirstStartFillsTheScreenWithAMenuBarAndExitQuitsCleanly)
{
    EXPECT_EQ(x.windowBounds(mainWindow), juce::Rectangle<int>(0, 0, 1280, 720));
    EXPECT_EQ(x.windowDepth(mainWindow), 24) << "an opaque window, without an alpha channel";

    const auto window = paintedMainWindow();
    ASSERT_TRUE(window.isValid());
    saveTestArtifact(window, "main-window.png");
    // The SONG page's toolbar strip over the timeline (the app background shows at the window's
    // centre, between the timeline and the lower workspace).
    EXPECT_EQ(window.getPixelAt(640, 110).getARGB(), 0xFF10181Du) << "the SONG page's toolbar strip";
    EXPECT_EQ(window.getPixelAt(640, 650).getARGB(), 0xFF0E1519u) << "the lower workspace shows PADS";
    EXPECT_EQ(window.getPixelAt(640, 500).getARGB(), 0xFF0B1216u) << "with the pad editor's waveform area";

    // Square, opaque corners: each corner pixel is the frame's own edge colour.
    const auto screen = x.captureScreen({ 0, 0, 1280, 720 });
    const auto edge = screen.getPixelAt(640, 0).getARGB();
    for (const auto corner : { juce::Point<int>(0, 0), { 1279, 0 }, { 0, 719 }, { 1279, 719 } })
        EXPECT_EQ(screen.getPixelAt(corner.x, corner.y).getARGB(), edge) << corner.toString();

    // The menu bar across the top shows four words: File, Edit, View, Help,
    // on the panel's background above its border line.
    // The bar lies inside the window's 4-pixel frame, 24 pixels high.
    EXPECT_EQ(window.getPixelAt(1000, 10).getARGB(), 0xFF10161Au) << "menu bar background";
    EXPECT_EQ(window.getPixelAt(1000, 27).getARGB(), 0xFF324047u) << "menu bar border";
    const auto words = brightRuns(window, { 4, 6, 600, 18 }, false, 8, 8);
    ASSERT_EQ(words.size(), 4u) << "menu bar names";
    EXPECT_LT(words.back().last, 300) << "the names sit at the left";

    const auto openFileMenu = [&] {
        EXPECT_TRUE(app.click({ words[0].centre(), 15 }));
        return x.waitForViewableWindow("menu", 60s);
    };
    auto menu = openFileMenu();
    ASSERT_NE(menu, 0u) << "clicking File opened no menu";
    const auto menuBounds = x.windowBounds(menu);
    EXPECT_NEAR(menuBounds.getY(), 28, 6) << "the menu opens under the bar";
    juce::Image popup;
    std::vector<BrightRun> rows;
    // The menu paints just after it maps.
    waitUntil(
        [&] {
            popup = x.capture(menu);
            rows = brightRuns(popup, { 8, 2, popup.getWidth() - 30, popup.getHeight() - 4 }, true, 4, 2);
            return rows.size() == 10;
        },
        60s);
    saveTestArtifact(popup, "file-menu.png");

    // New, Load..., Load Recent, Import From App, Save, Save As..., Render,
    // Preferences..., Check for Updates..., Exit: ten lines, the third and the
    // ninth greyed out.
    ASSERT_EQ(rows.size(), 10u) << "lines of the File menu";
    for (size_t row = 0; row < rows.size(); ++row)
    {
        const bool disabled = row == 2 || row == 8;
        if (disabled)
            EXPECT_LT(rows[row].peak, 220) << "line " << row << " is greyed out";
        else
            EXPECT_GT(rows[row].peak, 240) << "line " << row << " is enabled";
    }

    // The dropdown panel's look: rows on #10161A inside a #324047 outline, and
    // captions as wide as the monospaced menu font makes them.
    const auto captionFont = nolk::desktop::monoFont(12.0f, juce::Font::bold);
    const char* captions[] = { "New",  "Load...", "Load Recent",    "Import From App",      "Save",
                               "Save As...", "Render",  "Preferences...", "Check for Updates...", "Exit" };
    for (size_t row = 0; row < rows.size(); ++row)
    {
        SCOPED_TRACE(captions[row]);
        const int y = rows[row].centre();
        EXPECT_EQ(popup.getPixelAt(0, y).getARGB(), 0xFF324047u) << "left outline";
        EXPECT_EQ(popup.getPixelAt(popup.getWidth() - 1, y).getARGB(), 0xFF324047u) << "right outline";
        EXPECT_EQ(popup.getPixelAt(8, y).getARGB(), 0xFF10161Au) << "row background";
        const auto ink = brightRuns(popup, { 8, rows[row].first, popup.getWidth() / 2 + 40, rows[row].last - rows[row].first + 1 },
                                    false, 1, 10);
        ASSERT_FALSE(ink.empty());
        EXPECT_NEAR(ink.front().first, 4 + 14, 2) << "caption starts 14 pixels into the row";
        EXPECT_NEAR(ink.front().last - ink.front().first + 1, captionInkWidth(captions[row], captionFont), 1)
            << "caption width in the menu font";
    }
    EXPECT_EQ(popup.getPixelAt(popup.getWidth() / 2, 0).getARGB(), 0xFF324047u) << "top outline";

    // Escape closes it and chooses nothing: the application goes on, and the
    // menu opens again.
    ASSERT_TRUE(app.input().key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return x.findViewableWindow("menu") == 0; }, 60s)) << "Escape left the menu open";
    menu = openFileMenu();
    ASSERT_NE(menu, 0u) << "File did not open again";
    waitUntil([&] { return x.capture(menu).getPixelAt(8, rows[0].centre()).getARGB() == 0xFF10161Au; }, 60s);

    // Exit, pointed at until the menu highlights it and clicked until the menu goes.
    ASSERT_TRUE(app.menuBar().choose(menu, rows[9])) << "Exit was never highlighted or its menu stayed";
    const auto exitCode = app.waitForExit(60s);
    ASSERT_TRUE(exitCode.has_value()) << "Exit did not quit";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(readMarker(marker())["status"].toString(), "clean-shutdown");
}

TEST_F(ApplicationSmokeTest, QuitsWhenClosed)
{
    x.sendDeleteWindow(mainWindow);
    const auto exitCode = app.waitForExit(60s);
    ASSERT_TRUE(exitCode.has_value()) << "closing the window did not quit";
    EXPECT_EQ(*exitCode, 0);
}

TEST_F(ApplicationSmokeTest, QuitsWithExitCodeZeroOnSigterm)
{
    const auto exitCode = app.stop();
    ASSERT_TRUE(exitCode.has_value()) << "SIGTERM did not quit";
    EXPECT_EQ(*exitCode, 0);
}

} // namespace
