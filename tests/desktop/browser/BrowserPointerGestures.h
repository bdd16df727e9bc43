#pragma once

// The pointer gestures the BROWSER page's end-to-end tests make on the real application, made
// to hold on a loaded machine: a click repeated until the screen answers, and a drag that a late
// press did not start is made again.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/TestProcesses.h"

#include <chrono>
#include <functional>
#include <thread>

namespace nolk::test
{

// Clicks `at` until `done` holds, resting the pointer on `rest` after each click so that
// nothing under it stays lit.
inline bool clickUntilShown(const ApplicationUnderTest& app, juce::Point<int> at, juce::Point<int> rest,
                            const std::function<bool()>& done)
{
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 12 && !done(); ++attempt)
    {
        app.click(at);
        app.moveTo(rest);
        if (waitUntil(done, 5s))
            return true;
    }
    return done();
}

// Presses on `from`, moves four times by `firstStep` so that the press becomes a drag, glides to
// `to` in small steps and waits there until `hovering` holds (the drop target's mark), then
// releases. A press that a loaded machine did not turn into a drag is tried again, slower. The
// pauses pace the gesture in real time, as a hand does: the drag follows the pointer's moves only
// as they come, and nothing shows when it has taken one.
inline bool dragAndDropWhenHovering(const ApplicationUnderTest& app, juce::Point<int> from, juce::Point<int> to,
                                    juce::Point<int> firstStep, const std::function<bool()>& hovering)
{
    using namespace std::chrono_literals;
    const auto& input = app.input();
    const auto pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (!input.moveTo(from))
            return false;
        pause(200ms);
        input.press();
        const auto pace = 60ms * (attempt + 1);
        const auto start = from + firstStep * 4;
        input.glide(from, start, 4, pace);
        input.glide(start, to, 12, pace);
        const auto arrived = waitUntil(
            [&] {
                input.moveTo(to + juce::Point<int> { 1, 0 });
                pause(150ms);
                input.moveTo(to);
                pause(150ms);
                return hovering();
            },
            20s);
        pause(300ms);
        input.release();
        if (arrived)
            return true;
        pause(1000ms);
    }
    return false;
}

} // namespace nolk::test
