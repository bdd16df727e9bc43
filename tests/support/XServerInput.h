#pragma once

// Real pointer and key input through the X server's test extension (xdotool) on one display, at
// points in one target's own coordinates: the screen's, an X window's (the application under test
// in its own process) or a component's of this process. The one driver every test that posts real
// X events goes through; tests that hand events to a component's peer use PeerInput instead.
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nolk::test
{

class XServerInput
{
public:
    // Where the target's origin is on the screen, asked before every event so that a window
    // that moves is followed.
    using Origin = std::function<juce::Point<int>()>;
    // Waits until the condition holds or the limit passes: waitUntil for another process's
    // windows, a wait that runs the message loop for this process's own.
    using Wait = std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>;

    // Points in the screen's coordinates.
    explicit XServerInput(std::string displayName);
    // Points in the window's coordinates.
    XServerInput(const XConnection& connection, std::string displayName, Window window);
    XServerInput(std::string displayName, Origin origin, Wait wait);

    const std::string& displayName() const noexcept { return display; }

    // Any other xdotool command ("windowfocus", "--sync", "<id>").
    bool xdotool(const std::vector<std::string>& arguments) const;

    juce::Point<int> onScreen(juce::Point<int> at) const { return origin() + at; }

    bool moveTo(juce::Point<int> at) const;
    // Moves there and clicks `button` (1 left, 3 right, 4 and 5 the wheel up and down).
    bool click(juce::Point<int> at, int button = 1) const;
    // Clicks where the pointer is.
    bool clickHere(int button = 1) const;
    // `count` clicks `delay` apart where the pointer is: a double click is two 80 ms apart.
    bool clickRepeatedly(int count, std::chrono::milliseconds delay, int button = 1) const;
    bool doubleClick(juce::Point<int> at) const;
    // Clicks and, while `done` does not hold within `eachWait`, clicks again: a loaded machine
    // may miss a click.
    bool clickUntil(juce::Point<int> at, const std::function<bool()>& done, int button = 1,
                    std::chrono::milliseconds eachWait = std::chrono::seconds(20), int attempts = 4) const;

    // The button goes down (up) where the pointer is.
    bool press(int button = 1) const;
    bool release(int button = 1) const;
    bool pressAt(juce::Point<int> at, int button = 1) const { return moveTo(at) && press(button); }
    // Moves from `from` to `to` in `steps` equal steps, `pace` apart: each move reaches the
    // application as an event of its own, which a drag follows.
    bool glide(juce::Point<int> from, juce::Point<int> to, int steps,
               std::chrono::milliseconds pace = std::chrono::milliseconds(50)) const;
    // Presses the left button at `from`, glides to `to` with it held and releases it there; the
    // button is released even when a move failed, so that none stays held for later tests.
    bool drag(juce::Point<int> from, juce::Point<int> to, int steps,
              std::chrono::milliseconds pace = std::chrono::milliseconds(50)) const;

    // Keys by xdotool's names: "ctrl+s", "Return", "shift".
    bool key(const std::string& keys) const;
    bool keyDown(const std::string& keys) const;
    bool keyUp(const std::string& keys) const;
    // Types the text a character every `delay` (xdotool's own pace by default).
    bool type(const std::string& text, std::chrono::milliseconds delay = std::chrono::milliseconds(12)) const;
    // Gives the X window the keyboard focus and waits until it has it.
    bool focusWindow(Window window) const;

    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) const
    {
        return wait(condition, limit);
    }

private:
    std::string display;
    Origin origin;
    Wait wait;
};

} // namespace nolk::test
