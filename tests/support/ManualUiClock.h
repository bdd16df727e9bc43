#pragma once

// A clock for components' timers that moves only when the test says so:
// advance() delivers every tick that falls due, in time order, as the message
// loop would.
#include "ui/timing/UiTimer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::test
{

class ManualUiClock
{
public:
    ManualUiClock() = default;
    ManualUiClock(const ManualUiClock&) = delete;
    ManualUiClock& operator=(const ManualUiClock&) = delete;

    // Hand this to a component; its timers live on this clock (which must
    // outlive them).
    ui::UiTimerFactory timers()
    {
        return [this](std::function<void()> onTick) -> std::unique_ptr<ui::UiTimer> {
            return std::make_unique<Timer>(*this, std::move(onTick));
        };
    }

    std::int64_t now() const noexcept { return nowMilliseconds; }

    void advance(std::int64_t milliseconds)
    {
        const auto target = nowMilliseconds + milliseconds;
        for (;;)
        {
            Timer* next = nullptr;
            for (auto* timer : timers_)
                if (timer->running && timer->due <= target && (next == nullptr || timer->due < next->due))
                    next = timer;
            if (next == nullptr)
                break;
            nowMilliseconds = next->due;
            next->due += next->interval;
            next->fire();
        }
        nowMilliseconds = target;
    }

    // Timers of this clock that run now.
    int runningTimers() const
    {
        return static_cast<int>(
            std::count_if(timers_.begin(), timers_.end(), [](const Timer* timer) { return timer->running; }));
    }

private:
    class Timer final : public ui::UiTimer
    {
    public:
        Timer(ManualUiClock& clockToUse, std::function<void()> tick) : clock(clockToUse), onTick(std::move(tick))
        {
            clock.timers_.push_back(this);
        }
        ~Timer() override { clock.timers_.erase(std::find(clock.timers_.begin(), clock.timers_.end(), this)); }

        void start(int intervalMilliseconds) override
        {
            interval = std::max(1, intervalMilliseconds);
            due = clock.nowMilliseconds + interval;
            running = true;
        }
        void stop() override { running = false; }
        bool isRunning() const override { return running; }

        void fire()
        {
            if (onTick)
                onTick();
        }

        ManualUiClock& clock;
        std::function<void()> onTick;
        std::int64_t interval = 1;
        std::int64_t due = 0;
        bool running = false;
    };

    std::int64_t nowMilliseconds = 0;
    std::vector<Timer*> timers_;
};

} // namespace nolk::test
