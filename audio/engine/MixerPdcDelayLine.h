#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace nolk::audio
{

// One strip's plug-in delay compensation: a circular line that delays a range of a bus in
// place by a delay that may change from block to block (the read position jumps, without a
// crossfade). After its strip stops feeding it, it keeps giving out the delayed tail for
// exactly the delay it last ran with.
//
// All memory is sized by prepare; process never allocates. Audio thread, or while no block
// renders.
class MixerPdcDelayLine
{
public:
    static constexpr int maximumChannels = 16;

    // Storage for channels x (maximum delay + block size + 1) samples, empty and silent.
    void prepare(int channels, int maximumDelay, int blockSize);
    // Storage silent, nothing pending.
    void reset() noexcept;

    // Delays numSamples samples from startSample in place by delay samples (cut to what the
    // line holds). True when the output may carry signal: the input was active, or delayed
    // signal was still pending. A delay of 0 passes the audio unchanged and forgets any tail.
    bool process(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delay,
                 bool inputActive) noexcept;

    bool holdsTail() const noexcept { return pendingSamples > 0; }
    int lengthSamples() const noexcept { return length; }

private:
    juce::AudioBuffer<float> storage;
    std::array<float*, maximumChannels> ioChannels {};
    std::array<float*, maximumChannels> delayChannels {};
    std::int32_t channels { 0 };
    std::int32_t length { 0 };
    std::int32_t writeIndex { 0 };
    std::int32_t pendingSamples { 0 };
};

} // namespace nolk::audio
