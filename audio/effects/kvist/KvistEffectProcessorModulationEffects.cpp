// Flanger, phaser, ring modulator and vinyl simulation of the Kvist insert processor.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

using dsp::mapRange;

namespace
{
// The framework chorus and phaser hold at most two channels; further channels stay dry.
int modulatedChannelCount(const juce::AudioBuffer<float>& buffer)
{
    return std::min(buffer.getNumChannels(), 2);
}

// Runs a framework processor over the first channels in pieces no longer than it was
// prepared for, since its scratch buffers hold one prepared block.
template <typename Processor>
void processInPieces(Processor& processor, juce::AudioBuffer<float>& buffer, int maxPieceLength)
{
    // An empty block would change nothing, and the framework's block views reject it.
    const int channels = modulatedChannelCount(buffer);
    if (channels == 0 || buffer.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<float> block(buffer.getArrayOfWritePointers(), static_cast<std::size_t>(channels),
                                       static_cast<std::size_t>(buffer.getNumSamples()));
    const auto total = block.getNumSamples();
    const auto pieceLength = static_cast<std::size_t>(maxPieceLength);
    // Cuts the block without gaps: 1000 samples at a prepared 512 run as 512 and 488. The
    // processor keeps its state between pieces, so they sound as one run. maxPieceLength must be
    // above zero or the loop would not advance.
    for (std::size_t start = 0; start < total; start += pieceLength)
    {
        auto piece = block.getSubBlock(start, std::min(pieceLength, total - start));
        processor.process(juce::dsp::ProcessContextReplacing<float>(piece));
    }
}
} // namespace

// Call this before the update and run methods, since chorus() and phaser() go by numChannels. Zero
// channels count as one and more than two as two, so going from 2 to 6 channels changes nothing.
void KvistEffectProcessor::ensureModulationProcessorChannels(int channels)
{
    const int count = std::clamp(channels, 1, 2);
    if (count == numChannels)
        return;

    // Each count has its own prepared instance; switching starts it clean, as re-preparing would.
    numChannels = count;
    chorus().reset();
    phaser().reset();
    // The caches describe what the previous instances were told, so the new ones must be sent
    // every setting again.
    invalidateModulationParameterCache();
}

void KvistEffectProcessor::invalidateModulationParameterCache() noexcept
{
    chorusCache.invalidate();
    phaserCache.invalidate();
}

// Sends the chorus just the settings that differ from the cache, which must mirror what the
// instance was last given. The comparisons are exact, so steady parameters cause no setter calls.
void KvistEffectProcessor::updateFlangerParameters(float rate, float depth, float centreDelayMs, float feedback, float mix)
{
    auto& cache = chorusCache;
    auto& target = chorus();
    const bool all = cache.needsUpdate;

    if (all || rate != cache.rate)
        target.setRate(cache.rate = rate);
    if (all || depth != cache.depth)
        target.setDepth(cache.depth = depth);
    if (all || centreDelayMs != cache.centreDelayMs)
        target.setCentreDelay(cache.centreDelayMs = centreDelayMs);
    if (all || feedback != cache.feedback)
        target.setFeedback(cache.feedback = feedback);
    if (all || mix != cache.mix)
        target.setMix(cache.mix = mix);
    cache.needsUpdate = false;
}

void KvistEffectProcessor::updatePhaserParameters(float rate, float depth, float centreFrequencyHz, float feedback, float mix)
{
    auto& cache = phaserCache;
    auto& target = phaser();
    const bool all = cache.needsUpdate;

    if (all || rate != cache.rate)
        target.setRate(cache.rate = rate);
    if (all || depth != cache.depth)
        target.setDepth(cache.depth = depth);
    // The cache keeps the frequency asked for, while the setter gets the result of belowNyquist.
    // Caching that result instead would make the comparison fail every block whenever the two
    // differ.
    if (all || centreFrequencyHz != cache.centreFrequencyHz)
        target.setCentreFrequency(belowNyquist(cache.centreFrequencyHz = centreFrequencyHz));
    if (all || feedback != cache.feedback)
        target.setFeedback(cache.feedback = feedback);
    if (all || mix != cache.mix)
        target.setMix(cache.mix = mix);
    cache.needsUpdate = false;
}

void KvistEffectProcessor::runChorus(juce::AudioBuffer<float>& buffer)
{
    processInPieces(chorus(), buffer, maxBlockSize);
}

void KvistEffectProcessor::runPhaser(juce::AudioBuffer<float>& buffer)
{
    processInPieces(phaser(), buffer, maxBlockSize);
}

void KvistEffectProcessor::processFlanger(juce::AudioBuffer<float>& buffer)
{
    ensureModulationProcessorChannels(buffer.getNumChannels());
    const float amount = currentParams[0];
    // One amount moves rate, depth, delay and feedback together; only the mix has its own
    // parameter. The short centre delay, 1.4 to 4.9 ms, and the strong feedback make the
    // framework's chorus sound as a flanger.
    updateFlangerParameters(mapRange(0.08f, 0.55f, amount), mapRange(0.08f, 0.92f, amount),
                            mapRange(1.4f, 4.9f, amount), mapRange(0.08f, 0.72f, amount),
                            dsp::clamp01(currentParams[1]));
    runChorus(buffer);
}

void KvistEffectProcessor::processPhaser(juce::AudioBuffer<float>& buffer)
{
    ensureModulationProcessorChannels(buffer.getNumChannels());
    const float amount = currentParams[0];
    updatePhaserParameters(mapRange(0.08f, 1.2f, amount), mapRange(0.18f, 0.95f, amount),
                           mapRange(320.0f, 3200.0f, amount), mapRange(0.12f, 0.74f, amount),
                           dsp::clamp01(currentParams[1]));
    runPhaser(buffer);
}

// Moves the oscillator on by a whole block without touching audio. At 48 kHz and parameter 0, 480
// samples of 18 Hz add 0.18 of a turn, about 1.13 radians.
void KvistEffectProcessor::advanceRingModPhase(int numSamples) noexcept
{
    const float frequency = 18.0f + 1582.0f * currentParams[0];
    const double phaseStep = dsp::twoPi * static_cast<double>(frequency) / sampleRate;
    ringModPhase = std::fmod(ringModPhase + phaseStep * numSamples, dsp::twoPi);
}

void KvistEffectProcessor::processRingMod(juce::AudioBuffer<float>& buffer)
{
    // Must stay the same formula as in advanceRingModPhase, or the phase would jump at block
    // boundaries.
    const float frequency = 18.0f + 1582.0f * currentParams[0];
    const double phaseStep = dsp::twoPi * static_cast<double>(frequency) / sampleRate;
    const float mix = dsp::clamp01(currentParams[1]);
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (numSamples == 0)
        return;

    float* const* channelData = buffer.getArrayOfWritePointers();

    // One oscillator for all channels, running on across blocks: started from its phase once a
    // block and turned by a rotation per sample.
    double sine = std::sin(ringModPhase), cosine = std::cos(ringModPhase);
    const double stepSine = std::sin(phaseStep), stepCosine = std::cos(phaseStep);
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            float& sample = channelData[channel][i];
            const auto modulated = static_cast<float>(static_cast<double>(sample) * sine);
            // Mix 0 leaves the sample dry and 1 leaves the bare product: 0.8 at a sine of 0.5 and
            // mix 0.6 gives 0.32 + 0.24 = 0.56.
            sample = sample * (1.0f - mix) + modulated * mix;
        }
        // Turns the pair by one step with the angle-sum formulas. The new sine waits in its own
        // variable because the cosine still needs the old one.
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }
    // Rounding from the per-sample rotation is dropped here: the next block starts from the phase,
    // not from the last sine and cosine.
    advanceRingModPhase(numSamples);
}

// Saturation, high-pass and low-pass, then hiss and crackle, then the whole mix through chorus and
// phaser. It uses the same chorus and phaser instances and caches as the flanger and phaser
// effects.
void KvistEffectProcessor::processVinylSim(juce::AudioBuffer<float>& buffer)
{
    ensureModulationProcessorChannels(buffer.getNumChannels());

    const float amount = dsp::clamp01(currentParams[0]);
    const float noise = dsp::clamp01(currentParams[1]);
    const float wow = dsp::clamp01(currentParams[2]);
    const float tone = dsp::clamp01(currentParams[3]);

    const float highPassCutoff = mapRange(18.0f, 72.0f, amount);
    const float lowPassCutoff = 14500.0f - 8400.0f * tone;
    if (vinylFiltersDirty || dsp::differsBeyondRounding(highPassCutoff, lastVinylHighPassCutoff)
        || dsp::differsBeyondRounding(lowPassCutoff, lastVinylLowPassCutoff))
    {
        vinylHighPassCoefficients = StateVariableCoefficients::make(sampleRate, belowNyquist(highPassCutoff), 0.62f);
        vinylLowPassCoefficients = StateVariableCoefficients::make(sampleRate, belowNyquist(lowPassCutoff), 0.74f);
        lastVinylHighPassCutoff = highPassCutoff;
        lastVinylLowPassCutoff = lowPassCutoff;
        vinylFiltersDirty = false;
    }

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const float drive = 1.0f + 0.75f * amount;
    const float hissLevel = 0.00042f * noise;
    // At full noise a draw beats the threshold about once in 950 samples, some 50 times a second
    // per channel at 48 kHz.
    const float crackleThreshold = 1.0f - 0.00105f * noise;
    const float crackleLevel = 0.022f * noise;

    float* const* channelData = buffer.getArrayOfWritePointers();

    // Sample by sample across the channels, so the noise draws keep one fixed order.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto stateIndex = static_cast<std::size_t>(channelStateIndex(channel));
            float& sample = channelData[channel][i];

            float y = dsp::fastTanh(sample * drive);
            auto& highPass = vinylHighPass[stateIndex];
            y = stepStateVariable(vinylHighPassCoefficients, highPass.s1, highPass.s2, y).highPass;
            auto& lowPass = vinylLowPass[stateIndex];
            y = stepStateVariable(vinylLowPassCoefficients, lowPass.s1, lowPass.s2, y).lowPass;

            const float hiss = (2.0f * noiseGenerator.nextFloat() - 1.0f) * hissLevel;

            auto& state = channelStates[stateIndex];
            // A click replaces what is left of the previous one, then shrinks to 76% per sample:
            // 0.022, 0.0167, 0.0127. The amplitude draw happens only when a click starts, so the
            // number of draws per sample varies.
            const float crackle = noiseGenerator.nextFloat() > crackleThreshold ? (2.0f * noiseGenerator.nextFloat() - 1.0f) * crackleLevel
                                                                        : state.crackleState * 0.76f;
            state.crackleState = crackle;

            // Hiss and crackle join after the filters, so the tone setting does not dull them.
            sample = y + hiss + crackle;
        }
    }

    // With wow 0 the mix is 0, but the chorus still runs and its delay line keeps receiving audio.
    updateFlangerParameters(mapRange(0.08f, 0.55f, wow), mapRange(0.08f, 0.92f, wow), mapRange(1.4f, 4.9f, wow),
                            mapRange(0.08f, 0.72f, wow), 0.62f * wow);
    runChorus(buffer);

    // The phaser stays faint, with a mix of at most 0.20, and at amount 0 it is still mixed in at
    // 0.06.
    updatePhaserParameters(mapRange(0.05f, 0.18f, amount), mapRange(0.08f, 0.34f, amount),
                           mapRange(480.0f, 1600.0f, amount), mapRange(0.04f, 0.22f, amount),
                           mapRange(0.06f, 0.20f, amount));
    runPhaser(buffer);
}

} // namespace nolk::audio::kvist
