/*
 * Synthesises metronome clicks in a fixed set of voices. A trigger fills a voice with its delay,
 * length, phase step and amplitude, and render then counts down the delay, adds the decaying sine
 * to the output and frees the voice at its end. Delay, phase and progress stay in the voice
 * between calls, so a click may start in a later block and run across several.
 */
#include "audio/engine/MetronomeClickVoices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double startPhase = 1.5707963267948966192313216916398; // a cosine: full amplitude at once
constexpr double decayOverLength = 7.0;

// Waiting time counts too: a delay of 100 before a 2400-sample click leaves 2500. The sum is made
// in 64 bits because delay plus length can exceed 32.
std::int64_t samplesLeft(const MetronomeClickVoice& voice) noexcept
{
    return std::int64_t { voice.startDelay } + voice.lengthSamples - voice.renderedSamples;
}

std::int32_t lengthInSamples(float lengthSeconds, double sampleRate) noexcept
{
    const double samples = std::round(static_cast<double>(lengthSeconds) * sampleRate);
    // Written as a negation so that NaN also ends up as 1. A length of at least 1 keeps the
    // envelope in render from dividing by zero.
    if (! (samples >= 1.0))
        return 1;
    // Limited before the cast, since converting a double beyond the integer's range is undefined.
    return static_cast<std::int32_t>(std::min(samples, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}
} // namespace

void MetronomeClickVoices::trigger(float level, float frequencyHz, float lengthSeconds, int startOffset,
                                   double sampleRate) noexcept
{
    // The negated comparisons reject NaN along with zero and negatives; an infinite rate needs its
    // own test.
    if (! (level > 0.0f) || ! (sampleRate > 0.0) || ! std::isfinite(sampleRate))
        return;

    auto& voice = voices[voiceToUse()];
    voice.active = true;
    voice.startDelay = std::max(0, startOffset);
    voice.renderedSamples = 0;
    voice.lengthSamples = lengthInSamples(lengthSeconds, sampleRate);
    voice.phase = startPhase;
    // For a bar click of 1760 Hz at 48000 Hz this is about 0.23 radians per sample.
    voice.phaseIncrement = static_cast<double>(frequencyHz) * twoPi / sampleRate;
    // Levels above 1 count as 1, and level 0.5 gives an amplitude of 0.17.
    voice.amplitude = std::min(1.0f, level) * fullLevelAmplitude;
}

void MetronomeClickVoices::trigger(MetronomeClickKind kind, const SequencerMetronomeSettings& settings,
                                   int startOffset, double sampleRate) noexcept
{
    const auto sound = metronomeClickSound(kind);
    trigger(metronomeClickLevel(settings, kind), sound.frequencyHz, sound.lengthSeconds, startOffset, sampleRate);
}

// The first free voice; when all sound, the one with the fewest samples left (the lower one
// on a tie).
std::size_t MetronomeClickVoices::voiceToUse() const noexcept
{
    for (std::size_t index = 0; index < voices.size(); ++index)
        if (! voices[index].active)
            return index;

    std::size_t chosen = 0;
    for (std::size_t index = 1; index < voices.size(); ++index)
        if (samplesLeft(voices[index]) < samplesLeft(voices[chosen]))
            chosen = index;
    return chosen;
}

void MetronomeClickVoices::render(juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    const int bufferLength = output.getNumSamples();
    if (numSamples <= 0 || startSample >= bufferLength)
        return;
    const int first = std::max(0, startSample);
    const int count = std::min(bufferLength - first, numSamples);
    const int channels = output.getNumChannels();

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        // The click starts after this block: a delay of 600 in a block of 512 leaves 88, so the
        // next block begins it at offset 88.
        if (voice.startDelay > 0 && voice.startDelay >= count)
        {
            voice.startDelay -= count;
            continue;
        }
        const int offset = voice.startDelay;
        voice.startDelay = 0;

        // Ends at whichever comes first, the end of the click or the end of the block after the
        // starting offset.
        const int produce = std::min(voice.lengthSamples - voice.renderedSamples, count - offset);
        if (produce <= 0)
        {
            voice = {};
            continue;
        }

        const double length = static_cast<double>(voice.lengthSamples);
        for (int index = 0; index < produce; ++index)
        {
            // Measured from the click's start, not the block's, so the decay runs on smoothly
            // across blocks. Halfway, at sample 1200 of 2400, it is e^-3.5, about 0.03.
            const double envelope = std::exp(-decayOverLength * (voice.renderedSamples + index) / length);
            const float value =
                static_cast<float>(std::sin(voice.phase + index * voice.phaseIncrement) * envelope) * voice.amplitude;
            for (int channel = 0; channel < channels; ++channel)
                output.getWritePointer(channel)[first + offset + index] += value;
        }

        voice.renderedSamples += produce;
        // Moves the phase past the samples just written, so the sine continues in the next block
        // without a jump.
        voice.phase += produce * voice.phaseIncrement;
        if (voice.renderedSamples >= voice.lengthSamples)
            voice = {};
    }
}

void MetronomeClickVoices::clear() noexcept
{
    voices.fill({});
}

bool MetronomeClickVoices::anyActive() const noexcept
{
    return std::any_of(voices.begin(), voices.end(), [](const MetronomeClickVoice& voice) { return voice.active; });
}

} // namespace nolk::audio
