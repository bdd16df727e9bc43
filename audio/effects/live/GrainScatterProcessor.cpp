/*
 * Records the incoming audio into a ring and replaces the signal with short overlapping grains
 * read back from it. Each block goes through captureInput, then setControls, then render, which
 * smooths the controls, starts a grain whenever the countdown runs out and sums the sounding ones.
 * Positions are absolute sample counts that are wrapped only when the ring is read. The first
 * setControls after a reset pins the anchor from which grain starts are measured back.
 */
#include "audio/effects/live/GrainScatterProcessor.h"

#include "audio/effects/live/LiveRamp.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

namespace
{
// The capture index of an absolute position, wrapped into 0..length-1 (also when negative).
int wrappedIndex(double position, int length) noexcept
{
    // floor, not truncation: -0.5 has to become -1, so that index and fraction belong to the same
    // pair of samples. With length 10, position -3.0 gives -3 % 10 = -3, and adding 10 gives 7.
    const auto whole = static_cast<std::int64_t>(std::floor(position));
    auto index = whole % length;
    if (index < 0)
        index += length;
    return static_cast<int>(index);
}
} // namespace

void GrainScatterProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    prepareLiveLine(capture, static_cast<int>(std::ceil(1.2 * sampleRate)) + 4);
    // The limits stay ordered, with the maximum at least one above the minimum. At 48 kHz they are
    // about 720 and 16800 samples, inside a ring of 57604.
    minGrainLength = std::max(samplesIn(0.015, sampleRate), 8);
    maxGrainLength = std::max(samplesIn(0.35, sampleRate), minGrainLength + 1);
    fadeSamples = static_cast<float>(std::max(0.015 * sampleRate, 1.0));
    fastReset();
}

void GrainScatterProcessor::fastReset() noexcept
{
    // randomState is left alone, so the random sequence runs on across resets.
    for (auto& grain : grains)
        grain.active = false;
    writePosition = 0;
    anchorPosition = 0;
    fillCount = 0;
    ready = false;
    spawnCountdown = 0;
    size = sizeTarget;
    scatterTarget = 0.0f;
    scatter = 0.0f;
    wetMix = 0.0f;
    engaged = false;
    newestGrain = -1;
}

void GrainScatterProcessor::captureInput(const juce::AudioBuffer<float>& input, int channelsToCapture,
                                         int numSamples) noexcept
{
    const int length = capture.getNumSamples();
    if (length <= 0)
        return;
    const int channels = std::min({ channelsToCapture, numChannels, input.getNumChannels() });
    const int samples = std::min(numSamples, input.getNumSamples());
    float* const* memory = capture.getArrayOfWritePointers();
    for (int i = 0; i < samples; ++i)
    {
        // The write position itself keeps growing; only the index wraps, which keeps it comparable
        // with the anchor.
        const auto index = static_cast<int>(writePosition % length);
        for (int c = 0; c < channels; ++c)
            memory[c][index] = input.getSample(c, i);
        ++writePosition;
        // Stops at the ring's length, from where new samples overwrite the oldest.
        fillCount = std::min(fillCount + 1, length);
    }
    ready = fillCount >= minGrainLength + 4;
}

void GrainScatterProcessor::setControls(float x, float y) noexcept
{
    sizeTarget = std::clamp(x, 0.0f, 1.0f);
    scatterTarget = std::clamp(y, 0.0f, 1.0f);
    // Only the first call after a reset snaps the controls and drops old grains. Later calls move
    // the targets and leave the anchor in place.
    if (! engaged)
    {
        anchorPosition = writePosition;
        for (auto& grain : grains)
            grain.active = false;
        spawnCountdown = 0;
        size = sizeTarget;
        scatter = scatterTarget;
    }
    engaged = true;
}

int GrainScatterProcessor::activeGrainCount() const noexcept
{
    return static_cast<int>(std::count_if(grains.begin(), grains.end(), [](const Grain& g) { return g.active; }));
}

float GrainScatterProcessor::nextRandom() noexcept
{
    // A 32-bit xorshift step; a non-zero state never turns into zero. The low 24 bits fit a float
    // exactly, so the result is at least 0 and below 1.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return static_cast<float>(randomState & 0xFFFFFFu) / 16777216.0f;
}

void GrainScatterProcessor::spawnGrain(int memoryLength) noexcept
{
    // Exponential in size: 0 gives 15 ms, 1 gives 350 ms and 0.5 gives about 72.5 ms, which is
    // 3477 samples at 48 kHz.
    const double durationMs = size < 0.0f ? 15.0 : 15.0 * std::pow(23.333334, std::min(size, 1.0f));
    int length = static_cast<int>(std::floor(durationMs * 0.001 * sampleRate));
    length = std::max(std::min(length, std::min(maxGrainLength, memoryLength - 8)), minGrainLength);

    // Set before the early returns, so a failed spawn waits half a grain instead of trying again
    // on the next sample.
    spawnCountdown = std::max(length / 2, 1); // every half grain, so two overlap

    const auto freeGrain = std::find_if(grains.begin(), grains.end(), [](const Grain& g) { return ! g.active; });
    if (freeGrain == grains.end())
        return;
    // Too little has been recorded for this length. Clearing ready stops further spawns until
    // captureInput sets it again.
    if (fillCount < length + 4)
    {
        ready = false;
        return;
    }
    ready = true;

    const float spread = std::clamp(scatter, 0.0f, 1.0f);
    const float r1 = nextRandom();
    const float r2 = nextRandom();
    const float r3 = nextRandom();
    const double maxBack = std::max(memoryLength - length - 4, length + 1);
    // With no spread, back equals length and a forward grain ends at the anchor. With length 3477,
    // ring 57604, spread 0.5 and r1 0.5, it is 3477 + 50646 * 0.25 = 16138.5. The start may be
    // negative, which wrappedIndex handles.
    const double back = std::max(std::min(length + (maxBack - length) * r1 * spread, maxBack), static_cast<double>(length));
    const double start = static_cast<double>(anchorPosition) - back;

    Grain& grain = *freeGrain;
    // Reverses no grain at spread 0 and about 60 percent at spread 1. A reversed grain starts at
    // the far end and walks down.
    if (0.6f * spread > r2)
    {
        grain.position = start + length;
        grain.increment = -1.0;
    }
    else
    {
        grain.position = start;
        grain.increment = 1.0;
    }
    grain.gain = 1.0f - 0.4f * spread * r3;
    grain.length = length;
    grain.age = 0;
    grain.active = true;
    newestGrain = static_cast<int>(freeGrain - grains.begin());
}

void GrainScatterProcessor::render(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = capture.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 9 || channels < 1 || samples < 1)
        return;

    const auto smoothing = static_cast<float>(1.0 / std::max(0.03 * sampleRate, 1.0));
    float* const* data = buffer.getArrayOfWritePointers();
    const float* const* memory = capture.getArrayOfReadPointers();
    const float fadeStep = 1.0f / fadeSamples;

    for (int i = 0; i < samples; ++i)
    {
        // Only spawnGrain reads these two, so a change shapes the grains still to come, not those
        // sounding.
        size += (sizeTarget - size) * smoothing;
        scatter += (scatterTarget - scatter) * smoothing;
        if (ready && spawnCountdown <= 0)
            spawnGrain(length);
        --spawnCountdown;

        std::array<float, 2> sums {};
        for (int c = 0; c < channels; ++c)
        {
            const float* source = memory[std::min(c, numChannels - 1)];
            float sum = 0.0f;
            for (const auto& grain : grains)
            {
                if (! grain.active)
                    continue;
                // The Hann window is 0 at age 0 and 1 halfway, so a grain enters without a click.
                const double window =
                    0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * grain.age / std::max(grain.length, 1));
                const int i0 = wrappedIndex(grain.position, length);
                const int i1 = i0 + 1 < length ? i0 + 1 : 0;
                const auto fraction = static_cast<float>(grain.position - std::floor(grain.position));
                const float value = source[i0] + (source[i1] - source[i0]) * fraction;
                sum += value * static_cast<float>(window) * grain.gain;
            }
            sums[static_cast<std::size_t>(c)] = sum;
        }
        // Ages advance after the channel loop, so both channels read the same positions.
        for (auto& grain : grains)
        {
            if (! grain.active)
                continue;
            grain.position += grain.increment;
            if (++grain.age >= grain.length)
                grain.active = false;
        }

        // Rises from 0 after a reset to 1 in about 15 ms, taking the input out as the grains come
        // in.
        wetMix = std::min(wetMix + fadeStep, 1.0f);
        for (int c = 0; c < channels; ++c)
        {
            const float input = data[c][i];
            const float wet = std::clamp(0.9f * sums[static_cast<std::size_t>(c)], -1.5f, 1.5f);
            data[c][i] = input + (wet - input) * wetMix;
        }
    }
}

} // namespace nolk::audio::live
