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

// Lets the application take in a gesture before the next one.
inline void pauseBetweenGestures(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

// Clicks `at` until `done` holds, resting the pointer on `rest` after each click so that
// nothing under it stays lit.
inline bool clickUntilShown(const ApplicationUnderTest& app, juce::Point<int> at, juce::Point<int> rest,
                            const std::function<bool()>& done)
{
    using namespace std::chrono_literals;
    return waitUntil(
        [&] {
            if (done())
                return true;
            app.click(at);
            app.moveTo(rest);
            std::this_thread::sleep_for(400ms);
            return done();
        },
        60s);
}

// Presses on `from`, moves four times by `firstStep` so that the press becomes a drag, glides to
// `to` in small steps and waits there until `hovering` holds (the drop target's mark), then
// releases. A press that a loaded machine did not turn into a drag is tried again, slower.
inline bool dragAndDropWhenHovering(const ApplicationUnderTest& app, juce::Point<int> from, juce::Point<int> to,
                                    juce::Point<int> firstStep, const std::function<bool()>& hovering)
{
    using namespace std::chrono_literals;
    const auto pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (!app.moveTo(from))
            return false;
        pause(200ms);
        app.input().press();
        for (int step = 1; step <= 4; ++step)
        {
            pause(60ms * (attempt + 1));
            app.moveTo(from + firstStep * step);
        }
        const auto start = from + firstStep * 4;
        for (int step = 1; step <= 12; ++step)
        {
            pause(60ms * (attempt + 1));
            app.moveTo(start + (to - start) * step / 12);
        }
        const auto arrived = waitUntil(
            [&] {
                app.moveTo(to + juce::Point<int> { 1, 0 });
                pause(150ms);
                app.moveTo(to);
                pause(150ms);
                return hovering();
            },
            20s);
        pause(300ms);
        app.input().release();
        if (arrived)
            return true;
        pause(1000ms);
    }
    return false;
}

} // namespace nolk::test
