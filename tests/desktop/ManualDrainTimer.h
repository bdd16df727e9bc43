#pragma once

#include "desktop/recording/RecordingDrainTimer.h"

namespace nolk::desktop::test
{

// A drain timer that ticks only when the test says so.
class ManualDrainTimer final : public RecordingDrainTimer
{
public:
    void start(int hertz, std::function<void()> onTick) override
    {
        startedHertz = hertz;
        tick = std::move(onTick);
        running = true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    // One tick, as the message loop would deliver it while the timer runs.
    void fire()
    {
        if (running && tick)
            tick();
    }

    int startedHertz { 0 };

private:
    std::function<void()> tick;
    bool running { false };
};

} // namespace nolk::desktop::test
