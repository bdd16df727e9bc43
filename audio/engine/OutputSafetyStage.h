#pragma once

#include "audio/engine/MixerStereoPeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <utility>

namespace nolk::audio
{

// The fixed last stage before the device: a DC blocker per channel, a trim to 0.9 and a soft
// clip that never lets a sample above 0.98 in magnitude, so nothing the mix does can reach
// the speakers at full scale. Non-finite samples are silenced (each on its own, the rest of
// the block plays) before they can reach the DC blocker, whose state would otherwise keep them
// and silence the channel for good; they are counted, since the meters cannot show them.
class OutputSafetyStage
{
public:
    static constexpr int dcBlockedChannelCount = 16;
    static constexpr float dcBlockerCoefficient = 0.995f;
    static constexpr float trimGain = 0.9f;
    static constexpr float softClipThreshold = 0.9f;
    static constexpr float ceiling = 0.98f;

    // Audio thread. Processes the first numSamples of every channel in place and returns the
    // output's peaks (channel 0 left, channel 1 right; one channel raises both).
    MixerStereoPeak process(juce::AudioBuffer<float>& output, int numSamples) noexcept;

    // What an engine rendering into a file does instead: only non-finite samples are silenced.
    // Returns the output's peaks as process does.
    MixerStereoPeak passThrough(juce::AudioBuffer<float>& output, int numSamples) noexcept;

    // Forgets the blockers' previous samples (device start and stop, the idle path).
    void resetDcBlockers() noexcept;

    // How many samples process has shaped above the soft clip's threshold since this stage was
    // made: a render reports from it whether its master was limited.
    std::int64_t softClippedSamples() const noexcept { return softClippedSampleCount; }
    // How many samples process or passThrough has silenced for not being finite (or, in the
    // blocker, for overflowing) since the last take.
    std::int64_t takeNonFiniteSamples() noexcept { return std::exchange(nonFiniteSampleCount, 0); }

    // The clip curve on its own: trimmed values up to the threshold pass unchanged.
    static float softClip(float trimmed) noexcept;

private:
    struct DcBlockerState
    {
        float lastInput { 0.0f };
        float lastOutput { 0.0f };
    };

    // A channel's samples and blocker are far enough from overflow to skip the per-sample checks.
    bool canRunUnchecked(const float* data, int channel, int numSamples) const noexcept;
    float shapeUnchecked(DcBlockerState& blocker, float x) noexcept;
    // The clip of a trimmed sample above the threshold, counted when it changes the sample.
    float clipCounted(float trimmed) noexcept;
    void processPairUnchecked(float* left, float* right, int numSamples, float& leftPeak, float& rightPeak) noexcept;
    // Processes one channel in place and returns its peak.
    float processChannel(float* data, int channel, int numSamples) noexcept;
    float processChannelChecked(float* data, int channel, int numSamples) noexcept;

    std::array<DcBlockerState, dcBlockedChannelCount> dcBlockers {};
    std::int64_t softClippedSampleCount { 0 };
    std::int64_t nonFiniteSampleCount { 0 };
};

} // namespace nolk::audio
