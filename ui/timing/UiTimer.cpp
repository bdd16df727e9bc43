/*
 * Adapts juce::Timer to UiTimer, passing each framework tick to a stored callback, and supplies
 * the matching timer factory and millisecond clock.
 */
#include "ui/timing/UiTimer.h"

#include <juce_events/juce_events.h>

namespace nolk::ui
{
namespace
{
class MessageThreadUiTimer final : public UiTimer, private juce::Timer
{
public:
    explicit MessageThreadUiTimer(std::function<void()> tick) : onTick(std::move(tick)) {}
    // Stops the timer before onTick is destroyed, because the juce::Timer base outlives the
    // members.
    ~MessageThreadUiTimer() override { juce::Timer::stopTimer(); }

    void start(int intervalMilliseconds) override { startTimer(intervalMilliseconds); }
    void stop() override { stopTimer(); }
    bool isRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        // An empty callback is allowed; calling it unchecked would throw.
        if (onTick)
            onTick();
    }

    std::function<void()> onTick;
};
} // namespace

UiTimerFactory messageThreadUiTimers()
{
    return [](std::function<void()> onTick) -> std::unique_ptr<UiTimer> {
        return std::make_unique<MessageThreadUiTimer>(std::move(onTick));
    };
}

UiClock messageThreadUiClock()
{
    return [] { return juce::Time::getMillisecondCounterHiRes(); };
}

} // namespace nolk::ui
