/*
 * Lowers a voice's sample rate by sample and hold, with smoothing before and after the hold.
 * setMode() loads the coefficients and hold rate, the rate setters keep the hold rate within the
 * host rate, and processSample() advances a phase that decides when to capture. Setting that phase
 * to the host rate, as several methods do, makes the next sample a capture.
 */
#include "audio/effects/character/PalloCharacterProcessor.h"

#include "audio/effects/character/CharacterInputGuards.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
// One mode's settings: `holdRate` is in captures per second, and the coefficients are the share of
// the remaining distance a smoother covers per host sample.
struct PalloModeRow
{
    double holdRate;
    float preCoefficient;
    float postCoefficient;
    float differenceGain;
    float outputGain;
};

constexpr PalloModeRow hifiRow { 31250.0, 1.0f, 1.0f, 0.0f, 1.0f };
constexpr PalloModeRow standardRow { 15625.0, 0.08f, 0.42f, 0.34f, 1.06f };
constexpr PalloModeRow lofiRow { 7812.5, 0.10f, 0.14f, 0.0f, 1.298f };
constexpr PalloModeRow lofi2Row { 3906.25, 0.045f, 0.075f, 0.0f, 1.56f };

const PalloModeRow& rowOf(domain::PalloRateMode mode) noexcept
{
    switch (mode)
    {
        case domain::PalloRateMode::standard:
            return standardRow;
        case domain::PalloRateMode::lofi:
            return lofiRow;
        case domain::PalloRateMode::lofi2:
            return lofi2Row;
        case domain::PalloRateMode::hifi:
        // A value outside the enumeration also gets the hifi row, so a valid row always comes
        // back.
        default:
            return hifiRow;
    }
}

// One step of a one-pole smoother. A factor of 1 takes the target exactly, so that the hifi
// path hands its input on unchanged rather than within a rounding of it.
void smoothTowards(float& state, float target, float coefficient) noexcept
{
    state = coefficient == 1.0f ? target : state + (target - state) * coefficient;
}
} // namespace

// Keeps the hold rate from 1 Hz up to the host rate, so the phase can pass at most one capture per
// sample. It works on the current value; setMode() is what loads the mode's own rate again.
void PalloCharacterProcessor::limitHoldRate() noexcept
{
    holdRate = holdRate < 1.0 ? 1.0 : std::min(hostSampleRate, holdRate);
}

// Clears the signal state but keeps the mode with its coefficients and gains.
void PalloCharacterProcessor::reset(double sampleRate)
{
    setHostSampleRate(sampleRate);
    heldSample = 0.0f;
    heldDifference = 0.0f;
    preState = 0.0f;
    postState = 0.0f;
}

void PalloCharacterProcessor::setHostSampleRate(double sampleRate) noexcept
{
    // The host rate is settled first, because limitHoldRate() uses it as the upper bound.
    hostSampleRate = character::atLeastOneHertz(sampleRate);
    limitHoldRate();
    holdPhase = hostSampleRate;
}

void PalloCharacterProcessor::setMode(domain::PalloRateMode newMode) noexcept
{
    mode = newMode;
    const auto& row = rowOf(newMode);
    preCoefficient = row.preCoefficient;
    postCoefficient = row.postCoefficient;
    differenceGain = row.differenceGain;
    outputGain = row.outputGain;
    holdRate = std::min(hostSampleRate, row.holdRate);
    holdPhase = hostSampleRate;
}

void PalloCharacterProcessor::triggerImmediateCapture() noexcept
{
    holdPhase = hostSampleRate;
}

void PalloCharacterProcessor::updateTiming() noexcept
{
    limitHoldRate();
    holdPhase = hostSampleRate;
}

float PalloCharacterProcessor::processSample(float input) noexcept
{
    const float x = character::finiteOrSilent(input);
    smoothTowards(preState, x, preCoefficient);

    holdPhase += holdRate;
    // At 48000 Hz in standard mode, the first sample brings the phase to 63625, which captures and
    // leaves 15625. Then come 31250, 46875 and 62500, so the fourth sample captures again and
    // leaves 14500. Carrying the remainder keeps the average at 15625 captures per second.
    if (holdPhase >= hostSampleRate)
    {
        holdPhase = std::fmod(holdPhase, hostSampleRate);
        // Standard holds the raw sample and, separately, what the first smoother took away from
        // it, which is mixed back in below. The other modes hold the smoothed sample; in hifi that
        // equals the input, since its coefficient is 1.
        if (mode == domain::PalloRateMode::standard)
        {
            heldSample = x;
            heldDifference = x - preState;
        }
        else
        {
            heldSample = preState;
            heldDifference = 0.0f;
        }
    }

    if (mode == domain::PalloRateMode::hifi)
        return heldSample;

    smoothTowards(postState, heldSample, postCoefficient);
    return (heldDifference * differenceGain + postState) * outputGain;
}

int PalloCharacterProcessor::getRecommendedFlushSamples() const noexcept
{
    // The host samples one hold period spans, rounded up: 48000 / 3906.25 is 12.288, which gives
    // 13. The result is at least 1, and the cap keeps the conversion to int in range.
    const double samples = std::ceil(hostSampleRate / std::max(holdRate, 1.0));
    return samples < 2.0 ? 1 : static_cast<int>(std::min(samples, 2147483647.0));
}

} // namespace nolk::audio
