/*
 * Turns pointer and key actions into xdotool commands, one process run per command, on one
 * display. Points are given relative to a target; the origin function is asked at each move and
 * added to them. Compound actions are chains of the simple ones that stop at the first failure,
 * except that a drag still releases its button. Waiting goes through the supplied wait function,
 * so the caller decides what happens meanwhile.
 */
#include "tests/support/XServerInput.h"

#include <utility>

namespace nolk::test
{

XServerInput::XServerInput(std::string displayName)
    : XServerInput(std::move(displayName), [] { return juce::Point<int>(); }, waitUntil)
{
}

// The connection is captured by reference and must outlive this object; the window id is copied.
XServerInput::XServerInput(const XConnection& connection, std::string displayName, Window window)
    : XServerInput(
          std::move(displayName), [&connection, window] { return connection.windowBounds(window).getPosition(); },
          waitUntil)
{
}

XServerInput::XServerInput(std::string displayName, Origin originOnScreen, Wait waitForCondition)
    : display(std::move(displayName)), origin(std::move(originOnScreen)), wait(std::move(waitForCondition))
{
}

bool XServerInput::xdotool(const std::vector<std::string>& arguments) const
{
    // A run that hangs gives no exit code, which compares unequal to 0 and so counts as failure.
    return runXdotool(display, arguments) == 0;
}

bool XServerInput::moveTo(juce::Point<int> at) const
{
    const auto screen = onScreen(at);
    return xdotool({ "mousemove", std::to_string(screen.x), std::to_string(screen.y) });
}

bool XServerInput::click(juce::Point<int> at, int button) const
{
    return moveTo(at) && clickHere(button);
}

bool XServerInput::clickHere(int button) const
{
    return xdotool({ "click", std::to_string(button) });
}

bool XServerInput::clickRepeatedly(int count, std::chrono::milliseconds delay, int button) const
{
    return xdotool({ "click", "--repeat", std::to_string(count), "--delay", std::to_string(delay.count()),
                     std::to_string(button) });
}

bool XServerInput::doubleClick(juce::Point<int> at) const
{
    return moveTo(at) && clickRepeatedly(2, std::chrono::milliseconds(80));
}

// The condition is asked only after a click, so at least one is sent if attempts is positive. The
// defaults allow four waits of 20 seconds, 80 in all. A click that took effect late may be
// followed by another, so the target must bear repeated clicks.
bool XServerInput::clickUntil(juce::Point<int> at, const std::function<bool()>& done, int button,
                              std::chrono::milliseconds eachWait, int attempts) const
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // A failed command ends the attempts at once; only a click without effect is repeated.
        if (!click(at, button))
            return false;
        if (wait(done, eachWait))
            return true;
    }
    return false;
}

bool XServerInput::press(int button) const
{
    return xdotool({ "mousedown", std::to_string(button) });
}

bool XServerInput::release(int button) const
{
    return xdotool({ "mouseup", std::to_string(button) });
}

bool XServerInput::glide(juce::Point<int> from, juce::Point<int> to, int steps, std::chrono::milliseconds pace) const
{
    for (int step = 1; step <= steps; ++step)
    {
        // Real time between the moves: nothing tells when the target has taken in the last one.
        wait([] { return false; }, pace);
        // Multiplying before dividing keeps rounding from adding up and makes the last step land
        // exactly on the end. From (10, 10) to (50, 30) in 4 steps gives (20, 15), (30, 20), (40,
        // 25) and (50, 30).
        if (!moveTo(from + (to - from) * step / steps))
            return false;
    }
    return true;
}

bool XServerInput::drag(juce::Point<int> from, juce::Point<int> to, int steps, std::chrono::milliseconds pace) const
{
    if (!pressAt(from))
        return false;
    const bool moved = glide(from, to, steps, pace);
    // release() stands first because && would skip it after a failed glide.
    return release() && moved;
}

bool XServerInput::key(const std::string& keys) const
{
    return xdotool({ "key", keys });
}

bool XServerInput::keyDown(const std::string& keys) const
{
    return xdotool({ "keydown", keys });
}

bool XServerInput::keyUp(const std::string& keys) const
{
    return xdotool({ "keyup", keys });
}

bool XServerInput::type(const std::string& text, std::chrono::milliseconds delay) const
{
    return xdotool({ "type", "--delay", std::to_string(delay.count()), text });
}

bool XServerInput::focusWindow(Window window) const
{
    return xdotool({ "windowfocus", "--sync", std::to_string(window) });
}

} // namespace nolk::test
