#pragma once

#include <functional>
#include <memory>

namespace nolk::desktop
{

// The periodic message-thread tick on which the input recorder drains its queues. The
// application runs it on a juce::Timer; tests fire it by hand.
class RecordingDrainTimer
{
public:
    virtual ~RecordingDrainTimer() = default;

    // Calls onTick about `hertz` times a second on the message thread until stop.
    virtual void start(int hertz, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// A juce::Timer: ticks arrive through the message loop.
std::unique_ptr<RecordingDrainTimer> makeMessageThreadDrainTimer();

} // namespace nolk::desktop
