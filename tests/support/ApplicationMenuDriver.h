#pragma once

// Drives the real application's menu bar from outside, through the X server: opens a menu by
// the position of its word in the bar and chooses one of its text rows.
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/support/XServerInput.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

class ApplicationMenuDriver
{
public:
    ApplicationMenuDriver(const XConnection& connection, std::string displayName, Window window)
        : x(connection), inWindow(connection, displayName, window), onScreen(std::move(displayName)), mainWindow(window)
    {
    }

    // The words of the menu bar (File, Edit, View, Help).
    size_t menuWordCount() const { return menuWords().size(); }

    // Opens the menu of the bar's `word`-th word (File 0, Edit 1, ...) and returns its window
    // and text rows once it shows `rowCount` of them.
    std::pair<Window, std::vector<BrightRun>> openMenu(size_t word, size_t rowCount) const
    {
        return openMenu(word, [rowCount](size_t rows) { return rows == rowCount; });
    }

    std::pair<Window, std::vector<BrightRun>> openMenu(size_t word, const std::function<bool(size_t)>& rowsShown) const
    {
        using namespace std::chrono_literals;
        const auto words = menuWords();
        if (words.size() <= word)
            return {};
        inWindow.click({ words[word].centre(), 15 });
        return shownMenu(rowsShown);
    }

    // The menu that shows, however it was opened, and its text rows once `rowsShown` holds for them.
    std::pair<Window, std::vector<BrightRun>> shownMenu(const std::function<bool(size_t)>& rowsShown) const
    {
        using namespace std::chrono_literals;
        Window menu = x.waitForViewableWindow("menu", 60s);
        std::vector<BrightRun> rows;
        // Asked again on each look: a menu the keys moved away from may still be going.
        waitUntil(
            [&] {
                menu = x.findViewableWindow("menu");
                if (menu == 0)
                    return false;
                const auto popup = x.capture(menu);
                rows = brightRuns(popup, { 8, 2, popup.getWidth() - 30, popup.getHeight() - 4 }, true, 4, 2);
                return rowsShown(rows.size());
            },
            60s);
        return { menu, rows };
    }

    // The row of the menu that shows highlighted, its background unlike every other row's; -1
    // while none or more than one does.
    int highlightedRow(Window menu, const std::vector<BrightRun>& rows) const
    {
        const auto popup = x.capture(menu);
        std::vector<juce::Colour> backgrounds;
        for (const auto& row : rows)
            backgrounds.push_back(popup.getPixelAt(6, row.centre()));
        int highlighted = -1;
        for (size_t index = 0; index < rows.size(); ++index)
        {
            const auto alike = std::count(backgrounds.begin(), backgrounds.end(), backgrounds[index]);
            if (alike == 1 && rows.size() > 2)
            {
                if (highlighted >= 0)
                    return -1;
                highlighted = static_cast<int>(index);
            }
        }
        return highlighted;
    }

    // Where the bar's words (File, Edit, View, Help) are, in its window's coordinates.
    std::vector<BrightRun> menuBarWords() const { return menuWords(); }

    // Points at a row, waits for the highlight, then clicks until the menu goes (it ignores a
    // release in its first quarter second).
    bool choose(Window menu, const BrightRun& row) const
    {
        using namespace std::chrono_literals;
        const juce::Point<int> inMenu(40, row.centre());
        const auto before = x.capture(menu).getPixelAt(4, inMenu.y);
        const XServerInput menuInput(x, onScreen.displayName(), menu);
        // The pointer moves again by a pixel on every look: a menu that was not yet following the
        // pointer when it arrived highlights the row on a later move.
        int moves = 0;
        const auto highlighted = [&] {
            menuInput.moveTo(inMenu + juce::Point<int>(moves++ % 2, 0));
            return x.capture(menu).getPixelAt(4, inMenu.y) != before;
        };
        if (!waitUntil(highlighted, 60s))
            return false;
        return clickUntilNoMenu(60s);
    }

    // Opens the bar's `word`-th menu once `rowsShown` holds for its rows and chooses row `row`.
    bool chooseFromMenu(size_t word, const std::function<bool(size_t)>& rowsShown, size_t row) const
    {
        const auto [menu, rows] = openMenu(word, rowsShown);
        return rows.size() > row && choose(menu, rows[row]);
    }

    // Edit > Undo: the first row of the second menu.
    bool undoFromEditMenu() const
    {
        return chooseFromMenu(1, [](size_t rows) { return rows >= 10; }, 0);
    }

    // File > Load Recent, then the project in the list's row `index`: pointing at the row opens
    // the list to its right, its first row level with the pointed one (kept under the artifact
    // name when one is given); the pointer crosses over to it and clicks until every menu is gone.
    bool loadRecentProject(int index, const juce::String& artifactName = {}) const
    {
        using namespace std::chrono_literals;
        auto [fileMenu, fileRows] = openMenu(0, 10);
        if (fileRows.size() != 10)
            return false;
        const auto menuBounds = x.windowBounds(fileMenu);
        const juce::Point<int> recentRow(menuBounds.getX() + 40, menuBounds.getY() + fileRows[2].centre());
        const juce::Point<int> beside(menuBounds.getRight() + 40, recentRow.y);
        const juce::Rectangle<int> besideArea(beside.x - 20, beside.y - 10, 40, 20);
        const auto screenBefore = x.captureScreen(besideArea);
        if (!onScreen.moveTo(recentRow))
            return false;
        const auto listOpened = waitUntil(
            [&] {
                const auto now = x.captureScreen(besideArea);
                for (int yy = 0; yy < now.getHeight(); ++yy)
                    for (int xx = 0; xx < now.getWidth(); ++xx)
                        if (now.getPixelAt(xx, yy) != screenBefore.getPixelAt(xx, yy))
                            return true;
                return false;
            },
            30s);
        if (!listOpened)
            return false;
        const auto rowHeight = fileRows[1].centre() - fileRows[0].centre();
        const juce::Point<int> target(beside.x, beside.y + index * rowHeight);
        // Across the menu's edge first, so the list stays open on the way.
        onScreen.moveTo({ menuBounds.getRight() + 8, recentRow.y });
        onScreen.moveTo(target);
        if (artifactName.isNotEmpty())
            saveTestArtifact(x.captureScreen({ 0, 0, 1280, 720 }), artifactName);
        return clickUntilNoMenu(30s);
    }

    bool loadFirstRecentProject(const juce::String& artifactName = {}) const
    {
        return loadRecentProject(0, artifactName);
    }

private:
    // Clicks where the pointer is until no menu window is left.
    bool clickUntilNoMenu(std::chrono::milliseconds limit) const
    {
        return waitUntil(
            [&] {
                if (x.findViewableWindow("menu") != 0)
                    onScreen.clickHere();
                return x.findViewableWindow("menu") == 0;
            },
            limit);
    }

    std::vector<BrightRun> menuWords() const
    {
        return brightRuns(x.capture(mainWindow), { 4, 6, 600, 18 }, false, 8, 8);
    }

    const XConnection& x;
    XServerInput inWindow;
    XServerInput onScreen;
    Window mainWindow;
};

} // namespace nolk::test
