/*
 * Makes test signals, measures buffers, and pushes signals through a KvistEffectProcessor in
 * blocks. Tests derive from the fixture, call makeProcessor to get a configured and prepared
 * processor, then pass signals to run and compare what comes back. The signal and measuring
 * helpers are free functions without shared state. The processor member is the one thing that
 * lives on between calls, so a second run continues with whatever delay lines or tails the first
 * one left.
 */
#pragma once

#include "audio/effects/kvist/KvistEffectProcessor.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace nolk::audio::kvist::test
{

using domain::InsertEffectType;

inline constexpr double testSampleRate = 48000.0;
inline constexpr int testBlockSize = 512;

// Test signals: every channel of a buffer gets the same signal.
inline juce::AudioBuffer<float> silence(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    // A buffer built from sizes alone holds indeterminate samples, so the clear is what makes it
    // silent.
    buffer.clear();
    return buffer;
}

inline juce::AudioBuffer<float> impulse(int channels, int samples, float amplitude = 1.0f)
{
    auto buffer = silence(channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        buffer.setSample(channel, 0, amplitude);
    return buffer;
}

inline juce::AudioBuffer<float> constant(int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), value, samples);
    return buffer;
}

inline juce::AudioBuffer<float> sine(int channels, int samples, double frequencyHz, float amplitude = 0.5f,
                                     double sampleRate = testSampleRate)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(channel, i,
                             amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate)));
    return buffer;
}

inline juce::AudioBuffer<float> noise(int channels, int samples, float amplitude = 0.5f, juce::int64 seed = 7)
{
    // A fixed seed makes every call repeat the same noise. One generator runs through the channels
    // in turn, so the second channel continues the sequence and differs from the first. Values lie
    // from -amplitude up to, but not including, +amplitude.
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

inline float maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                              int start = 0, int length = -1)
{
    // A negative length means everything from start to the end of the shorter buffer.
    if (length < 0)
        length = std::min(a.getNumSamples(), b.getNumSamples()) - start;
    float largest = 0.0f;
    for (int i = start; i < start + length; ++i)
        largest = std::max(largest, std::fabs(a.getSample(channel, i) - b.getSample(channel, i)));
    return largest;
}

inline float peak(const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    return buffer.getMagnitude(channel, start, length);
}

inline float rms(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel(channel, start, length);
}

// Processes a whole signal through a processor in blocks of the given size.
inline void processInBlocks(KvistEffectProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize = testBlockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block is cut to what remains: 9700 samples in blocks of 512 give 18 full blocks
        // and one of 484.
        const int length = std::min(blockSize, signal.getNumSamples() - start);
        // This buffer refers to the signal's own memory, so processing a block changes the signal
        // in place.
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.process(block);
    }
}

inline void setParams(KvistEffectProcessor& processor, const std::array<float, 5>& params)
{
    for (int index = 0; index < 5; ++index)
        processor.setParam(index, params[static_cast<std::size_t>(index)]);
}

// A processor of one type with the given parameters (unlisted ones keep the type's defaults),
// prepared at 48 kHz for 512-sample blocks.
class KvistProcessorTest : public ::testing::Test
{
protected:
    void makeProcessor(InsertEffectType type, std::initializer_list<float> params, double sampleRate = testSampleRate,
                       int maxBlockSize = testBlockSize, int channels = 2)
    {
        // A fresh object each time: the framework chorus and phaser remember their last mix.
        processor = std::make_unique<KvistEffectProcessor>();
        configure(*processor, type, params);
        processor->prepare(sampleRate, maxBlockSize, channels);
    }

    static void configure(KvistEffectProcessor& target, InsertEffectType type, std::initializer_list<float> params)
    {
        target.setType(type);
        auto values = domain::defaultInsertEffectParams(type);
        // The list replaces the leading slots only: { 0.5f } sets slot 0 and leaves slots 1 to 4
        // at their defaults. It must not hold more values than the array has slots, since the copy
        // does not check.
        std::copy(params.begin(), params.end(), values.begin());
        setParams(target, values);
    }

    // Taking the signal by value leaves the caller's input untouched, so a test can compare input
    // and output afterwards.
    juce::AudioBuffer<float> run(juce::AudioBuffer<float> signal, int blockSize = testBlockSize)
    {
        processInBlocks(*processor, signal, blockSize);
        return signal;
    }

    std::unique_ptr<KvistEffectProcessor> processor = std::make_unique<KvistEffectProcessor>();
};

} // namespace nolk::audio::kvist::test
