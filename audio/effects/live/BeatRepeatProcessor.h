#pragma once

#include "audio/effects/live/LiveTransportInfo.h"
#include "audio/effects/live/RhythmicSyncState.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::audio::live
{

// BEAT REPEAT: captures a tempo-synced slice of the input and loops it. Synced to a playing
// transport it starts capturing at the next step of the beat grid and releases at the next
// step after being switched off; otherwise it starts and stops at once.
class BeatRepeatProcessor
{
public:
    // Sizes the capture memory (4 s) and clears it. Not on the audio thread.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    // Back to the idle state, leaving the memory as it is.
    void fastReset() noexcept;

    // Before every process: X is SIZE (2 beats down to 1/8), Y the MIX.
    void setParameters(float x, float y, bool active, const LiveTransportInfo& info, RhythmicSyncState& sync) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    int repeatLengthSamples() const noexcept { return repeatLength; }
    int pendingRepeatLengthSamples() const noexcept { return pendingRepeatLength; }
    bool isCapturing() const noexcept { return capturing; }

private:
    int limitedRepeatLength(int length) const noexcept;

    juce::AudioBuffer<float> capture;
    double sampleRate { 44100.0 };
    int numChannels { 2 };
    int repeatLength { 1 };
    int pendingRepeatLength { 1 };
    int writeIndex { 0 };
    int readIndex { 0 };
    int capturedLength { 0 };
    int minRepeatLength { 64 };
    bool capturing { false };
    bool armed { false };
    double stepBeats { 1.0 };
    double beatsPerSample { 0.0 };
    double beatPosition { 0.0 };
    bool playing { false };
    bool synced { false };
    bool started { false };
    RhythmicSyncState* sync { nullptr };
    bool releasePending { false };
    float mix { 0.0f };
    float mixTarget { 0.0f };
    float mixRate { 0.01f };
    float envelope { 0.0f };
    float fadeSamples { 529.0f };
    bool active { false };
    bool wasActive { false };
};

} // namespace nolk::audio::live
