#pragma once

#include "audio/engine/MetronomeClick.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace nolk::audio
{

// One sounding (or waiting) click.
struct MetronomeClickVoice
{
    bool active { false };
    std::int32_t startDelay { 0 };      // samples to wait before the first sample, across blocks
    std::int32_t renderedSamples { 0 };
    std::int32_t lengthSamples { 0 };   // at least 1 while active
    double phase { 0.0 };               // radians, of the next sample at the block's start
    double phaseIncrement { 0.0 };      // radians per sample
    float amplitude { 0.0f };
};

// The metronome's synthesiser: four click voices, each a sine burst that starts at its full
// amplitude (a cosine) and decays exponentially to e^-7 of it over its length. A fifth click
// replaces the voice closest to its end. Audio thread only; nothing allocates.
class MetronomeClickVoices
{
public:
    static constexpr int voiceCount = 4;
    // The amplitude of a click of level 1, leaving headroom below the output stage.
    static constexpr float fullLevelAmplitude = 0.34f;

    // Starts a click startOffset samples into the next rendered block. Nothing for a level
    // that is not above 0 or a sample rate that is not positive.
    void trigger(float level, float frequencyHz, float lengthSeconds, int startOffset, double sampleRate) noexcept;
    // A click of the kind at the level the settings give it.
    void trigger(MetronomeClickKind kind, const SequencerMetronomeSettings& settings, int startOffset,
                 double sampleRate) noexcept;

    // Adds the sounding clicks to every channel of output over numSamples from startSample.
    void render(juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;

    // Silences every click at once.
    void clear() noexcept;
    bool anyActive() const noexcept;
    const MetronomeClickVoice& voice(int index) const noexcept { return voices[static_cast<std::size_t>(index)]; }

private:
    std::size_t voiceToUse() const noexcept;

    std::array<MetronomeClickVoice, voiceCount> voices {};
};

} // namespace nolk::audio
