#pragma once

#include "audio/engine/AudioClock.h"

#include <atomic>

namespace nolk::test
{

// A clock that moves only when read: each reading returns the current time and then advances
// it by the step. With a step of 0 time stands still, so callback timing is exact and no test
// has to sleep.
class SteppingAudioClock final : public audio::AudioClock
{
public:
    explicit SteppingAudioClock(double stepSeconds = 0.0) noexcept : step(stepSeconds) {}

    double nowSeconds() const noexcept override { return now.fetch_add(step.load()); }

    void setStep(double stepSeconds) noexcept { step.store(stepSeconds); }

private:
    mutable std::atomic<double> now { 1000.0 };
    std::atomic<double> step;
};

} // namespace nolk::test
