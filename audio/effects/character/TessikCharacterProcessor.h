#pragma once

#include "audio/effects/character/CharacterProcessor.h"
#include "domain/CharacterEngineState.h"

#include <cstdint>

namespace nolk::audio
{

// The signal path of a vintage 12-bit sampler: input drive, anti-alias and key-tracked
// low-passes that follow the rate and pitch, a variable-rate sample-and-hold, 12-bit
// quantisation with a soft clip, body, presence and tone filters and a small noise floor.
//
// The control values (hold rate, cutoffs, gains) depend only on the settings, the host rate and
// the pitch context, so they are worked out when one of those changes instead of on every
// sample; the output is the same either way. One instance per output channel of a voice;
// audio thread only, nothing allocates.
class TessikCharacterProcessor final : public CharacterProcessor
{
public:
    TessikCharacterProcessor() noexcept;

    // Clears the signal state and restarts the noise; settings, pitch ratio and key stay.
    void reset(double sampleRate) override;
    // At least 1 Hz; the filter states stay.
    void setHostSampleRate(double sampleRate) noexcept;
    // Rate clamped to 30..200, the other four to 0..99.
    void setSettings(const domain::TessikCharacterSettings& newSettings) noexcept;
    // Pitch ratio at least 0.001, key 0..127 (60 = unshifted).
    void setPitchContext(double newPitchRatio, int newKey) noexcept;

    float processSample(float input) noexcept;

    // The two filter forms of the path, in single precision at the host rate; each returns
    // the filter's new state.
    float lowPass(float input, float& state, float cutoffHz) const noexcept;
    float highPass(float input, float& state, float& previousInput, float cutoffHz) const noexcept;
    // The next value of the noise floor, -1..1.
    float nextNoise() noexcept;
    // The 12-bit quantiser with its soft clip; held values beyond +-1 give +-tanh(1.12).
    static float quantiseHeldSample(float held) noexcept;

    double getHostSampleRate() const noexcept { return hostSampleRate; }
    double getPitchRatio() const noexcept { return pitchRatio; }
    int getKey() const noexcept { return key; }
    const domain::TessikCharacterSettings& getSettings() const noexcept { return settings; }

private:
    // Everything processSample needs besides the signal state.
    struct ControlValues
    {
        double holdRate { 0.0 };
        float antiAliasMix { 0.0f };
        float toneMix { 0.0f };
        float driveGain { 0.0f };
        float levelTrim { 0.0f };
        float bodyAmount { 0.0f };
        float noiseLevel { 0.0f };
        float outputGain { 0.0f };
        float inputDcCoefficient { 0.0f };
        float outputDcCoefficient { 0.0f };
        float antiAliasCoefficient { 0.0f };
        float keyFilterCoefficient { 0.0f };
        float bodyCoefficient { 0.0f };
        float presenceCoefficient { 0.0f };
        float toneCoefficient { 0.0f };
    };

    void updateControlValues() noexcept;
    float sampleRateAsFloat() const noexcept;
    float cutoffCeiling() const noexcept;
    float lowPassCoefficient(float cutoffHz) const noexcept;
    float highPassCoefficient(float cutoffHz) const noexcept;

    double hostSampleRate { 1.0 };
    double pitchRatio { 1.0 };
    std::int32_t key { 60 };
    domain::TessikCharacterSettings settings;
    double holdPhase { 0.0 };
    float heldSample { 0.0f };
    float antiAliasState { 0.0f };
    float keyFilterState { 0.0f };
    float toneFilterState { 0.0f };
    float inputDcState { 0.0f };
    float inputDcPrevious { 0.0f };
    float outputDcState { 0.0f };
    float outputDcPrevious { 0.0f };
    float bodyFilterState { 0.0f };
    float presenceFilterState { 0.0f };
    std::uint32_t noiseSeed { initialNoiseSeed };
    ControlValues control;

    static constexpr std::uint32_t initialNoiseSeed = 0x12345678u;
};

} // namespace nolk::audio
