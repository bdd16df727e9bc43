#pragma once

// Files dragged onto the real application from another program's window (nolk_file_drag_source),
// made to hold on a loaded machine.
//
// The other program sends the drag's next position only once the application has answered the
// last one, and sends nothing while the pointer rests. So on a loaded machine the application can
// still hold a position from the middle of the path when the pointer has long reached the target,
// and a release then drops there. The pointer is therefore nudged at the target until the
// application shows that the drag hovers there, and only then released.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestProcesses.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nolk::test
{

class ExternalFileDrag
{
public:
    // Starts the other program with its window at `bounds` (screen coordinates), offering `files`.
    ExternalFileDrag(const ApplicationUnderTest& application, const std::vector<juce::File>& files,
                     juce::Rectangle<int> bounds)
        : app(application), screen(application.displayName()), source(bounds)
    {
        std::vector<std::string> arguments { NOLK_FILE_DRAG_SOURCE };
        for (const auto& file : files)
            arguments.push_back(file.getFullPathName().toStdString());
        for (const int value : { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() })
            arguments.push_back(std::to_string(value));
        process = std::make_unique<ChildProcess>(arguments, std::vector<std::string> { "DISPLAY=" + app.displayName() });
    }

    // Whether the other program's window shows, waiting for it.
    bool shows() const
    {
        using namespace std::chrono_literals;
        return process->isStarted() && waitUntil([&] { return colour() == ready; }, 30s);
    }

    // Presses in the other program's window and moves until its drag runs (a press that a loaded
    // machine did not turn into a drag is made again), glides to `target` (screen coordinates) and
    // nudges the pointer there until `hovering` holds. The button stays down: `release` drops.
    bool dragTo(juce::Point<int> target, const std::function<bool()>& hovering) const
    {
        using namespace std::chrono_literals;
        const auto centre = source.getCentre();
        const auto start = centre - juce::Point<int> { 30, 0 };
        bool dragging = false;
        for (int attempt = 0; attempt < 3 && !dragging; ++attempt)
        {
            if (attempt > 0)
            {
                // Nothing was dragged yet: the release is a click in the other program's window.
                screen.release();
                pause(1000ms);
            }
            if (!screen.moveTo(centre))
                return false;
            pause(200ms);
            screen.press();
            screen.glide(centre, centre - juce::Point<int> { 30, 0 }, 5, 60ms * (attempt + 1));
            dragging = waitUntil([&] { return colour() == running; }, 10s);
        }
        if (!dragging)
            return false;
        screen.glide(start, target, 12, 60ms);
        int nudge = 0;
        return waitUntil(
            [&] {
                if (hovering())
                    return true;
                screen.moveTo(target + juce::Point<int> { ++nudge % 2 == 0 ? 1 : 2, 0 });
                pause(400ms);
                return hovering();
            },
            60s);
    }

    // Releases the button and waits until the other program's drag has ended.
    bool release() const
    {
        using namespace std::chrono_literals;
        return screen.release() && waitUntil([&] { return colour() == ended; }, 30s);
    }

    // Where the other program's drag stands, for a failure message.
    std::string state() const
    {
        switch (colour())
        {
            case ready: return "not dragging";
            case running: return "dragging";
            case ended: return "ended";
            case refused: return "refused by the window system";
            default: return "not showing";
        }
    }

private:
    // The colours the other program shows for each state of its drag.
    static constexpr juce::uint32 ready = 0xff3060c0u, running = 0xff30c060u, ended = 0xffc0a030u,
                                  refused = 0xffc03030u;

    // Real time between the moves, as a hand leaves: nothing shows when the other program has
    // sent the last one on.
    static void pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

    juce::uint32 colour() const
    {
        return app.connection().captureScreen(source).getPixelAt(source.getWidth() / 2, source.getHeight() / 2).getARGB();
    }

    const ApplicationUnderTest& app;
    // The other program's window and the target are given in the screen's coordinates.
    XServerInput screen;
    juce::Rectangle<int> source;
    std::unique_ptr<ChildProcess> process;
};

} // namespace nolk::test
