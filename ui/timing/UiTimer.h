#pragma once

#include <functional>
#include <memory>

namespace nolk::ui
{

// A message-thread timer a component owns. The application's are framework
// timers; tests hand components timers of a clock they advance themselves, so
// time-based behaviour is checked without waiting.
class UiTimer
{
public:
    virtual ~UiTimer() = default;

    // (Re)starts the count: the first tick comes intervalMilliseconds from now,
    // then one every intervalMilliseconds until stop.
    virtual void start(int intervalMilliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Makes a timer that calls onTick on each tick.
using UiTimerFactory = std::function<std::unique_ptr<UiTimer>(std::function<void()> onTick)>;

// Framework timers on the message thread.
UiTimerFactory messageThreadUiTimers();

// A millisecond clock for time stamps (rate limits, expiry times); tests hand in one they move.
using UiClock = std::function<double()>;
// The framework's high-resolution millisecond counter.
UiClock messageThreadUiClock();

} // namespace nolk::ui
