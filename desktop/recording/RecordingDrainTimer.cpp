/*
 * Runs a callback through juce::Timer, so ticks share the message thread with other work there and
 * come late while it is busy.
 */
#include "desktop/recording/RecordingDrainTimer.h"

#include <juce_events/juce_events.h>

namespace nolk::desktop
{

namespace
{
class MessageThreadDrainTimer final : public RecordingDrainTimer, private juce::Timer
{
public:
    // Stopped here because tick is destroyed before the juce::Timer base is.
    ~MessageThreadDrainTimer() override { juce::Timer::stopTimer(); }

    void start(int hertz, std::function<void()> onTick) override
    {
        // A second start simply replaces the callback and the rate.
        tick = std::move(onTick);
        startTimerHz(hertz);
    }

    void stop() override { juce::Timer::stopTimer(); }

    bool isRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        if (tick)
            tick();
    }

    std::function<void()> tick;
};
} // namespace

std::unique_ptr<RecordingDrainTimer> makeMessageThreadDrainTimer()
{
    return std::make_unique<MessageThreadDrainTimer>();
}

} // namespace nolk::desktop
