#pragma once

#include "audio/effects/character/CharacterProcessor.h"
#include "domain/CharacterEngineState.h"

namespace nolk::audio
{

// The low-rate playback path of the companion phone app: a one-pole smoother, a sample-and-hold
// at a fixed rate of the mode and a second smoother after it. Its smoothing factors are per
// host sample, whatever the host rate. One instance per output channel of a voice; audio
// thread only, nothing allocates.
class PalloCharacterProcessor final : public CharacterProcessor
{
public:
    // Clears the signal state; the mode and its coefficients stay. Only lowers the hold rate
    // (to the host rate), so a caller changing the rate sets the mode again afterwards.
    void reset(double sampleRate) override;
    // As reset, keeping the signal state.
    void setHostSampleRate(double sampleRate) noexcept;
    // Loads the mode's row; values outside standard..lofi2 take the hifi row and are kept as given.
    void setMode(domain::PalloRateMode newMode) noexcept;
    // The next sample is captured by the hold.
    void triggerImmediateCapture() noexcept;
    void updateTiming() noexcept;

    float processSample(float input) noexcept;

    // Host samples one hold period spans, at least 1.
    int getRecommendedFlushSamples() const noexcept;

    double getHostSampleRate() const noexcept { return hostSampleRate; }
    double getHoldRate() const noexcept { return holdRate; }
    domain::PalloRateMode getMode() const noexcept { return mode; }

private:
    void limitHoldRate() noexcept;

    double hostSampleRate { 1.0 };
    double holdRate { 1.0 };
    double holdPhase { 0.0 };
    float preCoefficient { 1.0f };
    float postCoefficient { 1.0f };
    float differenceGain { 0.0f };
    float outputGain { 1.0f };
    float heldSample { 0.0f };
    float heldDifference { 0.0f };
    float preState { 0.0f };
    float postState { 0.0f };
    domain::PalloRateMode mode { domain::PalloRateMode::hifi };
};

} // namespace nolk::audio
