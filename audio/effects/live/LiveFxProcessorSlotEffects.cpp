// The per-slot dispatch and the effects that reshape the signal sample by sample: FILTER,
// COMPRESSOR, ISOLATOR and CRUSHER. Their ramped controls are mapped at the chunk's two ends
// and the results interpolated across it.

#include "audio/effects/live/LiveFxProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

namespace
{
// Where sample i lies between the chunk's first and last sample.
float chunkPosition(int i, int numSamples) noexcept
{
    // A one-sample chunk has no span, so the divisor is held at 1 and its only sample takes the
    // start value. With 5 samples, i = 0, 2 and 4 give 0, 0.5 and 1.
    return static_cast<float>(i) / static_cast<float>(std::max(numSamples - 1, 1));
}

float between(float start, float end, float t) noexcept
{
    return start + t * (end - start);
}
} // namespace

// X moves the cutoff by equal ratios, not equal steps in hertz: 0 gives 120 Hz, 0.5 gives 1200 Hz
// and 1 gives 12000 Hz. The cap keeps it under half the sample rate; at 22050 Hz, X = 1 yields
// 9922.5 Hz. The 60 Hz floor is applied last, so it wins over the cap.
float LiveFxProcessor::filterCutoffFor(float x, double rate) noexcept
{
    const double cutoff = 120.0 * std::pow(100.0, static_cast<double>(x));
    return static_cast<float>(std::max(std::min(cutoff, 0.45 * rate), 60.0));
}

float LiveFxProcessor::compressorTimeCoefficient(double milliseconds, double rate) noexcept
{
    const double samples = milliseconds * 0.001 * rate;
    // The smoothing factor leaves 1/e of a step after the given time: 0.5 ms at 44100 Hz is 22.05
    // samples, or about 0.956. At one sample or less it is exp(-1), which the formula also reaches
    // at exactly one sample, so the curve has no jump and nothing divides by zero.
    return samples > 1.0 ? static_cast<float>(std::exp(-1.0 / samples)) : 0.36787945f;
}

float LiveFxProcessor::isolatorLowPassCutoffFor(float x, double rate) noexcept
{
    // The lower half of X opens the low-pass from 800 Hz to 18000 Hz, and the two branches meet at
    // 0.5 (800 + 17200). The inner max below keeps the upper bound from falling under the lower
    // one, which std::clamp requires.
    const double cutoff = x <= 0.5f ? 800.0 + 34400.0 * x : 18000.0;
    return static_cast<float>(std::clamp(cutoff, 40.0, std::max(0.45 * rate, 40.0)));
}

float LiveFxProcessor::isolatorHighPassCutoffFor(float x, double rate) noexcept
{
    // The counterpart of the low-pass mapping: the high-pass rests at 20 Hz until X passes 0.5,
    // then climbs to 1200 Hz at X = 1. At most one of the two filters is therefore moved from its
    // widest setting.
    const double cutoff = x < 0.5f ? 20.0 : 20.0 + 2360.0 * (x - 0.5);
    return static_cast<float>(std::clamp(cutoff, 20.0, std::max(0.45 * rate, 20.0)));
}

float LiveFxProcessor::crusherLevelsFor(float x) noexcept
{
    // Quantising steps per unit of amplitude: 32768 at X = 0, 256 at 0.5 and 2 at 1. The floor of
    // 1 matters because applyCrusher divides by the result.
    return std::max(std::pow(2.0f, 16.0f - 14.0f * x) / 2.0f, 1.0f);
}

// Runs one chunk of one slot's effect in place on work. Effects that take the ramp follow the
// controls' glide within the chunk, while those given x and y see only its end values. A case that
// does nothing, or finds no memory, leaves the slot's input in work, which is how the slot passes
// it through.
void LiveFxProcessor::applySlotEffect(int slot, LiveEffectType type, juce::AudioBuffer<float>& work, int channels,
                                      int n, const SlotControlRamp& ramp, const LiveTransportInfo& info,
                                      RhythmicSyncState& sync, bool active)
{
    if (slot < 0 || slot >= slotCount)
        return;
    const auto s = static_cast<std::size_t>(slot);
    const float x = ramp.endX;
    const float y = ramp.endY;

    switch (sanitisedLiveEffectType(type))
    {
        case LiveEffectType::NoEffect:
            break;
        case LiveEffectType::TapeStop:
            if (auto* tapeStop = tapeStops[s].get())
            {
                tapeStop->setStopControls(x, y);
                tapeStop->process(work, channels, n);
            }
            break;
        case LiveEffectType::Filter:
            applyFilter(s, work, channels, n, ramp);
            break;
        case LiveEffectType::Compressor:
            applyCompressor(s, work, channels, n, ramp);
            break;
        case LiveEffectType::BeatRepeat:
            if (auto* beatRepeat = beatRepeats[s].get())
            {
                // Besides the controls, this effect gets the on flag, the transport and the slot's
                // sync state, so they must be handed over before process runs on the chunk.
                beatRepeat->setParameters(x, y, active, info, sync);
                beatRepeat->process(work, channels, n);
            }
            break;
        case LiveEffectType::Isolator:
            applyIsolator(s, work, channels, n, ramp);
            break;
        case LiveEffectType::GrainScatter:
            if (auto* grains = grainScatters[s].get())
            {
                grains->setControls(x, y);
                grains->render(work, channels, n);
            }
            break;
        case LiveEffectType::VinylWarp:
            if (auto* vinylWarp = vinylWarps[s].get())
            {
                // The last argument is a constant true, not active, so this call does not tell the
                // effect that its slot was switched off. The same holds for the resonator, ring
                // mod, pitch dive and stereo spin.
                vinylWarp->setParameters(x, y, true);
                vinylWarp->process(work, channels, n);
            }
            break;
        case LiveEffectType::Crusher:
            applyCrusher(s, work, channels, n, ramp);
            break;
        case LiveEffectType::DubDelay:
            applyDubDelay(s, work, channels, n, ramp, info, sync);
            break;
        case LiveEffectType::SpaceFreeze:
            applySpaceFreeze(s, work, channels, n, ramp);
            break;
        case LiveEffectType::TranceGate:
            applyTranceGate(s, work, channels, n, ramp, info, sync, active);
            break;
        case LiveEffectType::Phaser:
            applyPhaser(s, work, channels, n, ramp);
            break;
        case LiveEffectType::Resonator:
            if (auto* resonator = resonators[s].get())
            {
                resonator->setParameters(x, y, true);
                resonator->process(work, channels, n);
            }
            break;
        case LiveEffectType::RingMod:
            // Held by value in the slot, as is the stereo spin, so there is no memory to wait for
            // and no null check.
            ringMods[s].setParameters(x, y, true);
            ringMods[s].process(work, channels, n);
            break;
        case LiveEffectType::PitchDive:
            if (auto* pitchDive = pitchDives[s].get())
            {
                pitchDive->setParameters(x, y, true);
                pitchDive->process(work, channels, n);
            }
            break;
        case LiveEffectType::StereoSpin:
            stereoSpins[s].setParameters(x, y, true);
            stereoSpins[s].process(work, channels, n);
            break;
    }
}

void LiveFxProcessor::applyFilter(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                  const SlotControlRamp& ramp) noexcept
{
    auto& filter = filters[slot];
    const float cutoffStart = filterCutoffFor(ramp.startX, sampleRate);
    const float cutoffEnd = filterCutoffFor(ramp.endX, sampleRate);
    // Resonance runs from 0.5 to 6, with 3.25 at Y = 0.5; it has to stay above zero for the
    // filter.
    const float resonanceStart = 0.5f + 5.5f * ramp.startY;
    const float resonanceEnd = 0.5f + 5.5f * ramp.endY;
    for (int c = 0; c < std::min(channels, work.getNumChannels()); ++c)
    {
        float* data = work.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            const float t = chunkPosition(i, n);
            // One filter object serves all channels, with separate state per channel but shared
            // coefficients. Setting them for each sample makes every channel replay the same glide
            // from its start instead of inheriting the end values of the previous one.
            filter.setCutoffFrequency(between(cutoffStart, cutoffEnd, t));
            filter.setResonance(between(resonanceStart, resonanceEnd, t));
            data[i] = filter.processSample(c, data[i]);
        }
    }
}

void LiveFxProcessor::applyCompressor(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                      const SlotControlRamp& ramp) noexcept
{
    // X drives three things together: the threshold falls from 0.5 to 0.02, the ratio rises from 4
    // to 30 and the make-up gain from 1 to 5. Y only shortens the times, attack from 35 to 0.5 ms
    // and release from 450 to 30 ms.
    const auto threshold = [](float x) { return 0.5f - 0.48f * x; };
    const auto ratio = [](float x) { return 4.0f + 26.0f * x; };
    const auto makeUp = [](float x) { return 1.0f + 4.0f * x; };
    const auto attack = [this](float y) { return compressorTimeCoefficient(35.0 - 34.5 * y, sampleRate); };
    const auto release = [this](float y) { return compressorTimeCoefficient(450.0 - 420.0 * y, sampleRate); };

    const float attackStart = attack(ramp.startY), attackEnd = attack(ramp.endY);
    const float releaseStart = release(ramp.startY), releaseEnd = release(ramp.endY);
    for (int c = 0; c < std::min({ channels, work.getNumChannels(), 2 }); ++c)
    {
        // The envelope is a reference into the slot's state, so it carries on across chunks. Each
        // channel has its own, so a peak on the left does not turn down the right.
        float& envelope = builtIn[slot].compressorEnvelope[static_cast<std::size_t>(c)];
        float* data = work.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            const float t = chunkPosition(i, n);
            const float level = std::abs(data[i]);
            // A level above the envelope uses the attack factor, anything else the release factor.
            // A larger k keeps more of the old envelope and so reacts more slowly.
            const float k = envelope < level ? between(attackStart, attackEnd, t) : between(releaseStart, releaseEnd, t);
            envelope = k * envelope + (1.0f - k) * level;
            const float limit = between(threshold(ramp.startX), threshold(ramp.endX), t);
            const float r = between(ratio(ramp.startX), ratio(ramp.endX), t);
            // Above the limit, the level grows only with the power 1/r. With X = 0 and an envelope
            // of 1, the gain is 0.5 to the power 0.75, about 0.59; at or below the limit it is 1.
            const float g = envelope > limit && envelope > 0.000001f ? std::pow(limit / envelope, 1.0f - 1.0f / r) : 1.0f;
            data[i] = std::clamp(data[i] * g * between(makeUp(ramp.startX), makeUp(ramp.endX), t), -1.5f, 1.5f);
        }
    }
}

void LiveFxProcessor::applyIsolator(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                    const SlotControlRamp& ramp) noexcept
{
    auto& lowPass = isolatorLowPass[slot];
    auto& highPass = isolatorHighPass[slot];
    const float lowStart = isolatorLowPassCutoffFor(ramp.startX, sampleRate);
    const float lowEnd = isolatorLowPassCutoffFor(ramp.endX, sampleRate);
    const float highStart = isolatorHighPassCutoffFor(ramp.startX, sampleRate);
    const float highEnd = isolatorHighPassCutoffFor(ramp.endX, sampleRate);
    const float driveStart = std::clamp(ramp.startY, 0.0f, 1.0f);
    const float driveEnd = std::clamp(ramp.endY, 0.0f, 1.0f);
    for (int c = 0; c < std::min(channels, work.getNumChannels()); ++c)
    {
        float* data = work.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            const float t = chunkPosition(i, n);
            lowPass.setCutoffFrequency(between(lowStart, lowEnd, t));
            highPass.setCutoffFrequency(between(highStart, highEnd, t));
            const float drive = between(driveStart, driveEnd, t);
            // Low-pass and high-pass run in series, so what remains is the band between their
            // cutoffs.
            const float band = highPass.processSample(c, lowPass.processSample(c, data[i]));
            // Drive raises the level into tanh up to four times and trims the output down to 0.65
            // to offset part of the loudness. A band sample of 0.5 gives about 0.46 without drive
            // and 0.63 at full drive. The tanh still bends the signal at Y = 0.
            data[i] = std::tanh(band * (1.0f + 3.0f * drive)) * (1.0f - 0.35f * drive);
        }
    }
}

void LiveFxProcessor::applyCrusher(std::size_t slot, juce::AudioBuffer<float>& work, int channels, int n,
                                   const SlotControlRamp& ramp) noexcept
{
    const int processed = std::min({ channels, work.getNumChannels(), 2 });
    if (processed < 1)
        return;
    if (n < 1)
    {
        work.getWritePointer(0); // only the clear mark changes
        return;
    }
    const float levelsStart = crusherLevelsFor(ramp.startX);
    const float levelsEnd = crusherLevelsFor(ramp.endX);
    const float holdStart = 1.0f + 31.0f * ramp.startY;
    const float holdEnd = 1.0f + 31.0f * ramp.endY;
    auto& state = builtIn[slot];
    for (int c = 0; c < processed; ++c)
    {
        // The held value and its remaining count live in the slot's state, so a hold that spans a
        // chunk border goes on unbroken.
        float& held = state.crusherHeld[static_cast<std::size_t>(c)];
        auto& hold = state.crusherHold[static_cast<std::size_t>(c)];
        float* data = work.getWritePointer(c);
        for (int i = 0; i < n; ++i)
        {
            const float t = chunkPosition(i, n);
            if (hold <= 0)
            {
                const float levels = between(levelsStart, levelsEnd, t);
                // Rounds to the nearest step: with 2 levels, an input of 0.3 becomes 0.6, rounds
                // to 1 and is held as 0.5.
                held = std::round(data[i] * levels) / levels;
                // The length is fixed when a sample is taken, so a move of Y is heard from the
                // next hold on. Y = 0.5 gives 16.5, cut to 16 samples; Y = 0 gives 1, which
                // repeats nothing.
                hold = std::clamp(static_cast<int>(between(holdStart, holdEnd, t)), 1, 64);
            }
            data[i] = held;
            --hold;
        }
    }
}

} // namespace nolk::audio::live
