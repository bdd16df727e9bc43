#pragma once

// Moves and presses the pointer over one of the real application's windows from outside,
// through xdotool on the test's virtual display, in that window's own coordinates.
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

class ApplicationPointer
{
public:
    ApplicationPointer(const XConnection& connection, std::string displayName, Window target)
        : x(connection), display(std::move(displayName)), window(target)
    {
    }

    bool xdotool(const std::vector<std::string>& arguments) const { return runXdotool(display, arguments) == 0; }

    juce::Point<int> onScreen(juce::Point<int> inWindow) const
    {
        return x.windowBounds(window).getPosition() + inWindow;
    }

    bool moveTo(juce::Point<int> inWindow) const
    {
        const auto screen = onScreen(inWindow);
        return xdotool({ "mousemove", std::to_string(screen.x), std::to_string(screen.y) });
    }

    bool click(juce::Point<int> inWindow, int button = 1) const
    {
        return moveTo(inWindow) && xdotool({ "click", std::to_string(button) });
    }

    // Presses the left button at `from`, moves to `to` in equal steps with the button held
    // throughout, and releases it there.
    bool drag(juce::Point<int> from, juce::Point<int> to, int steps) const
    {
        if (! moveTo(from) || ! xdotool({ "mousedown", "1" }))
            return false;
        bool moved = true;
        for (int step = 1; step <= steps && moved; ++step)
            moved = moveTo(from + (to - from) * step / steps);
        // Released even when a move failed, so that no button stays held for later tests.
        return xdotool({ "mouseup", "1" }) && moved;
    }

private:
    const XConnection& x;
    std::string display;
    Window window;
};

} // namespace nolk::test
