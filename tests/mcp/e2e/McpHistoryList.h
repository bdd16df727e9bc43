#pragma once

// The HISTORY modal's list as a screenshot shows it, and View > History opened to count it.
#include "tests/desktop/ApplicationMenuDriver.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>

namespace nolk::test
{

// The rows of text in the list: bands of lines that differ from the list's fill.
inline int historyRows(const juce::Image& shot, juce::Rectangle<int> listArea)
{
    const auto fill = shot.getPixelAt(listArea.getRight() - 3, listArea.getBottom() - 3);
    int bands = 0;
    bool inBand = false;
    for (int y = listArea.getY(); y < listArea.getBottom(); ++y)
    {
        const juce::Rectangle<int> line(listArea.getX() + 20, y, listArea.getWidth() / 2, 1);
        const bool text = countNear(shot, line, fill, 40) < line.getWidth();
        bands += text && ! inBand ? 1 : 0;
        inBand = text;
    }
    return bands;
}

// Opens View > History from the menu bar, waits until its list shows `rows` rows (the shot is
// saved as `artifact`) and closes it again.
inline ::testing::AssertionResult historyShowsRows(ApplicationUnderTest& app, int rows, const juce::String& artifact)
{
    using namespace std::chrono_literals;
    const auto content = app.content();
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    const auto layout = desktop::undoHistoryModalLayout(content.getWidth(), content.getHeight());
    const auto listArea = layout.listArea + content.getPosition();
    const auto closed = app.capture().getClippedImage(listArea).createCopy();
    {
        auto [viewMenu, viewRows] = menus.openMenu(2, 12);
        if (viewRows.size() != 12u)
            return ::testing::AssertionFailure() << "the View menu has " << viewRows.size() << " rows";
        if (! menus.choose(viewMenu, viewRows[10]))
            return ::testing::AssertionFailure() << "View > History could not be chosen";
    }
    const auto shown = [&] {
        return changedPixels(closed, app.capture().getClippedImage(listArea), closed.getBounds())
               > listArea.getWidth() * listArea.getHeight() / 4;
    };
    if (! waitUntil(shown, 60s))
        return ::testing::AssertionFailure() << "no HISTORY";
    juce::Image shot;
    const bool counted = waitUntil(
        [&] {
            shot = app.capture();
            return historyRows(shot, listArea) == rows;
        },
        20s);
    saveTestArtifact(shot, artifact);
    if (! counted)
        return ::testing::AssertionFailure() << "HISTORY lists " << historyRows(shot, listArea) << " rows, not "
                                             << rows << " (" << artifact << ")";
    if (! app.click(layout.closeButton.getCentre() + content.getPosition()) || ! waitUntil([&] { return ! shown(); }, 60s))
        return ::testing::AssertionFailure() << "HISTORY stayed open";
    return ::testing::AssertionSuccess();
}

} // namespace nolk::test
