// The real application's menu bar from the keyboard alone, on a private 1280 x 720 display with
// real key events: the menus' letters underlined while Alt is held, Alt+F opening the File menu,
// F10 and the arrows walking to View > History and Return opening it, and Escape closing each so
// that the next shortcut reaches the window; the KEYBOARD and METRONOME panels opened from the
// View menu and closed with Escape.
#include "ApplicationUnderTest.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/ImageComparison.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 padsPane = 0xFF0E1519u;
constexpr juce::uint32 stepsPageButton = 0xFF182126u;
// The bar's rows in the window, above the controller.
const Box menuBarArea { 0, 0, 600, 24 };

TEST(KeyboardMenusEndToEndTest, AltF10AndTheArrowsReachEveryMenuAndEscapeHandsTheKeysBack)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto& x = app.connection();
    const auto& keys = app.input();
    const auto menus = app.menuBar();
    const auto noMenu = [&] { return waitUntil([&] { return x.findViewableWindow("menu") == 0; }, 60s); };
    auto shot = app.capture();
    const auto pixelBecomes = [&](juce::Point<int> at, juce::uint32 colour) {
        return waitUntil(
            [&] {
                shot = app.capture();
                return shot.getPixelAt(at.x, at.y).getARGB() == colour;
            },
            60s);
    };
    const juce::Point<int> inLowerPane(640, shot.getHeight() - 90);
    const auto content = StepsPageGeometry::contentOf(shot);
    ASSERT_TRUE(content.has_value());
    const auto stepsShown = StepsPageGeometry::inContent(*content).pageButtonPoint();
    // The header's first row: the HISTORY modal covers it while it shows.
    const juce::Point<int> headerProbe(640, content->getY() + 1);
    ASSERT_TRUE(pixelBecomes(inLowerPane, padsPane)) << "the PADS page is not shown at start";
    // The pointer rests on the header, away from where the menus open: only the keys move in them.
    ASSERT_TRUE(app.moveTo({ 640, content->getY() + 30 }));
    ASSERT_TRUE(keys.focusWindow(app.mainWindow()));

    // While Alt is held, the first letter of each menu's name is underlined: a short line below
    // the start of each word, and nothing else changes.
    const auto words = menus.menuBarWords();
    ASSERT_EQ(words.size(), 4u);
    const auto plainBar = app.settledCapture(menuBarArea).getClippedImage(menuBarArea).createCopy();
    ASSERT_TRUE(keys.keyDown("alt"));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(menuBarArea), plainBar); }, 60s))
        << "holding Alt underlined nothing";
    const auto heldBar = app.settledCapture(menuBarArea).getClippedImage(menuBarArea).createCopy();
    ASSERT_TRUE(keys.keyUp("alt"));
    saveTestArtifact(heldBar, "menu-bar-alt-held.png");
    juce::SparseSet<int> changedRows;
    std::vector<int> changedInWord(words.size(), 0);
    int changedElsewhere = 0;
    for (int y = 0; y < heldBar.getHeight(); ++y)
        for (int xx = 0; xx < heldBar.getWidth(); ++xx)
        {
            if (heldBar.getPixelAt(xx, y) == plainBar.getPixelAt(xx, y))
                continue;
            changedRows.addRange({ y, y + 1 });
            const auto word = std::find_if(words.begin(), words.end(),
                                           [&](const BrightRun& w) { return xx >= w.first - 1 && xx <= w.first + 9; });
            if (word == words.end())
                ++changedElsewhere;
            else
                ++changedInWord[static_cast<size_t>(word - words.begin())];
        }
    EXPECT_EQ(changedElsewhere, 0) << "Alt changed more than the first letters";
    for (size_t word = 0; word < words.size(); ++word)
        EXPECT_GE(changedInWord[word], 4) << "word " << word << " has no underline";
    EXPECT_LE(changedRows.getTotalRange().getLength(), 2) << "the underline is not one thin line";
    EXPECT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(menuBarArea), plainBar); }, 60s))
        << "the underline stayed after Alt was let go";

    // Alt+F opens the File menu with its first item highlighted; Escape closes it, and Ctrl+2
    // then reaches the window.
    ASSERT_TRUE(keys.key("alt+f"));
    const auto fileMenu = menus.shownMenu([](size_t rows) { return rows == 10; });
    ASSERT_EQ(fileMenu.second.size(), 10u) << "Alt+F did not open the File menu";
    EXPECT_TRUE(waitUntil([&] { return menus.highlightedRow(fileMenu.first, fileMenu.second) == 0; }, 60s));
    saveTestArtifact(x.captureScreen({ 0, 0, 1280, 720 }), "menu-alt-f.png");
    ASSERT_TRUE(keys.key("Escape"));
    ASSERT_TRUE(noMenu()) << "Escape did not close the File menu";
    ASSERT_TRUE(keys.key("ctrl+2"));
    EXPECT_TRUE(pixelBecomes(stepsShown, stepsPageButton)) << "Ctrl+2 after Escape did not open STEPS";

    // F10 opens the first menu and Escape closes it; Ctrl+1 then reaches the window.
    ASSERT_TRUE(keys.key("F10"));
    ASSERT_EQ(menus.shownMenu([](size_t rows) { return rows == 10; }).second.size(), 10u) << "F10 opened no File menu";
    ASSERT_TRUE(keys.key("Escape"));
    ASSERT_TRUE(noMenu()) << "Escape did not close the menu F10 opened";
    ASSERT_TRUE(keys.key("ctrl+1"));
    EXPECT_TRUE(pixelBecomes(inLowerPane, padsPane)) << "Ctrl+1 after Escape did not open PADS";

    // F10, Right twice: the View menu. Down walks its rows one by one to History, and Return
    // opens it; Escape closes the dialog and Ctrl+2 reaches the window again.
    ASSERT_TRUE(keys.key("F10"));
    ASSERT_EQ(menus.shownMenu([](size_t rows) { return rows == 10; }).second.size(), 10u);
    ASSERT_TRUE(keys.key("Right"));
    ASSERT_EQ(menus.shownMenu([](size_t rows) { return rows == 14; }).second.size(), 14u) << "Right did not open Edit";
    ASSERT_TRUE(keys.key("Right"));
    const auto viewMenu = menus.shownMenu([](size_t rows) { return rows == 12; });
    ASSERT_EQ(viewMenu.second.size(), 12u) << "Right did not open View";
    const auto highlighted = [&] { return menus.highlightedRow(viewMenu.first, viewMenu.second); };
    EXPECT_TRUE(waitUntil([&] { return highlighted() == 0; }, 60s));
    for (int row = 1; row <= 10; ++row)
    {
        ASSERT_TRUE(keys.key("Down"));
        ASSERT_TRUE(waitUntil([&] { return highlighted() == row; }, 60s))
            << "Down did not highlight row " << row;
    }
    saveTestArtifact(x.captureScreen({ 0, 0, 1280, 720 }), "menu-view-history-highlighted.png");
    ASSERT_TRUE(keys.key("Return"));
    ASSERT_TRUE(noMenu());
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(headerProbe.x, headerProbe.y).getARGB()
                                       != applicationHeaderBackground; },
                          60s))
        << "Return on History opened no dialog";
    app.screenshot("menu-history-opened-by-keys.png");
    ASSERT_TRUE(keys.key("Escape"));
    ASSERT_TRUE(pixelBecomes(headerProbe, applicationHeaderBackground)) << "Escape did not close HISTORY";
    ASSERT_TRUE(keys.key("ctrl+2"));
    EXPECT_TRUE(pixelBecomes(stepsShown, stepsPageButton)) << "Ctrl+2 after HISTORY did not open STEPS";

    // View > Keyboard and View > Metronome open their panels in the window's middle from the
    // keys alone, and Escape closes each.
    const Box middle { shot.getWidth() / 2 - 100, shot.getHeight() / 2 - 40, 200, 80 };
    const auto withoutPanel = app.settledCapture(middle).getClippedImage(middle).createCopy();
    for (const auto& panel : { std::pair { 8, "Keyboard" }, std::pair { 9, "Metronome" } })
    {
        const auto row = panel.first;
        const juce::String name(panel.second);
        SCOPED_TRACE(name);
        ASSERT_TRUE(keys.key("alt+v"));
        const auto menu = menus.shownMenu([](size_t rows) { return rows == 12; });
        ASSERT_EQ(menu.second.size(), 12u) << "Alt+V did not open the View menu";
        for (int down = 0; down < row; ++down)
            ASSERT_TRUE(keys.key("Down"));
        ASSERT_TRUE(waitUntil([&] { return menus.highlightedRow(menu.first, menu.second) == row; }, 60s));
        ASSERT_TRUE(keys.key("Return"));
        ASSERT_TRUE(noMenu());
        ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(middle), withoutPanel); }, 60s))
            << "no panel opened";
        app.screenshot("menu-keys-" + name.toLowerCase() + ".png");
        ASSERT_TRUE(keys.key("Escape"));
        EXPECT_TRUE(waitUntil([&] { return sameImage(app.settledCapture(middle).getClippedImage(middle), withoutPanel); },
                              60s))
            << "Escape did not close the panel";
    }

    EXPECT_EQ(app.stop(), 0);
}

} // namespace
