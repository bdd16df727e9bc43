#pragma once

// The real application's HISTORY modal from outside: opened with View > History, its list of
// undo steps read from screenshots as lines of text, and closed with its close button.
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "tests/support/XServerInput.h"

#include <functional>
#include <vector>

namespace nolk::test
{

class ApplicationHistoryModal
{
public:
    using Lines = std::vector<BrightRun>;

    // The modal covers the controller's area of the main window, whose first row is the
    // header's, painted in headerBackground while the modal is closed.
    ApplicationHistoryModal(const XConnection& connection, const std::string& displayName, Window window,
                            juce::Rectangle<int> controllerArea, juce::uint32 headerBackgroundColour)
        : x(connection),
          menus(connection, displayName, window),
          pointer(connection, displayName, window),
          mainWindow(window),
          headerProbe(640, controllerArea.getY() + 1),
          headerBackground(headerBackgroundColour)
    {
        const auto layout = desktop::undoHistoryModalLayout(controllerArea.getWidth(), controllerArea.getHeight());
        listArea = layout.listArea + controllerArea.getPosition();
        goToStepButton = layout.goToStepButton + controllerArea.getPosition();
        closeButton = layout.closeButton + controllerArea.getPosition();
    }

    Lines textLines(const juce::Image& image) const { return brightRuns(image, listArea, true, 6, 2); }

    // Opens it from the View menu and waits until its lines satisfy `shows`; the last
    // screenshot taken stays in `shot`.
    bool open(const std::function<bool(const Lines&)>& shows)
    {
        using namespace std::chrono_literals;
        auto [viewMenu, rows] = menus.openMenu(2, 12);
        if (rows.size() != 12 || !menus.choose(viewMenu, rows[10]))
            return false;
        return waitUntil(
            [&] {
                shot = x.capture(mainWindow);
                return shot.getPixelAt(headerProbe.x, headerProbe.y).getARGB() != headerBackground
                       && shows(textLines(shot));
            },
            60s);
    }

    bool close() const
    {
        using namespace std::chrono_literals;
        return pointer.click(closeButton.getCentre())
               && waitUntil(
                   [&] {
                       return x.capture(mainWindow).getPixelAt(headerProbe.x, headerProbe.y).getARGB()
                              == headerBackground;
                   },
                   60s);
    }

    // One step, on the list's first row.
    bool listsOneStep(const Lines& lines) const
    {
        return lines.size() == 1 && lines[0].last < listArea.getY() + desktop::DesktopUndoHistoryModal::rowHeight;
    }

    // "NO HISTORY": one line in the middle of the list.
    bool listsNothing(const Lines& lines) const
    {
        return lines.size() == 1 && std::abs(lines[0].centre() - listArea.getCentreY()) < 10;
    }

    juce::Rectangle<int> listArea;
    juce::Rectangle<int> goToStepButton;
    juce::Rectangle<int> closeButton;
    juce::Image shot;

private:
    const XConnection& x;
    ApplicationMenuDriver menus;
    XServerInput pointer;
    Window mainWindow;
    juce::Point<int> headerProbe;
    juce::uint32 headerBackground;
};

} // namespace nolk::test
