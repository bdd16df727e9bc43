// Cost of one audio block through the audio library's processors.

#include "audio/effects/kvist/KvistEffectProcessor.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"

#include <benchmark/benchmark.h>

namespace
{

using nolk::audio::kvist::KvistEffectProcessor;
using nolk::domain::InsertEffectType;

constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 512;
constexpr int warmUpBlocks = 200;

juce::AudioBuffer<float> benchInput()
{
    juce::Random random(42);
    juce::AudioBuffer<float> buffer(2, benchBlockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < benchBlockSize; ++i)
            buffer.setSample(channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// One 512-frame stereo block at 48 kHz, parameters at their defaults with the control moved
// off its neutral value, after the processor and its smoothing have settled. Each iteration
// copies fresh input in first, so the signal stays the same from block to block.
void kvistBlock(benchmark::State& state, InsertEffectType type)
{
    KvistEffectProcessor processor;
    processor.setType(type);
    auto params = nolk::domain::defaultInsertEffectParams(type);
    params[0] = 0.7f;
    for (int index = 0; index < 5; ++index)
        processor.setParam(index, params[static_cast<std::size_t>(index)]);
    processor.prepare(benchSampleRate, benchBlockSize, 2);

    const auto input = benchInput();
    juce::AudioBuffer<float> block(2, benchBlockSize);
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        block.makeCopyOf(input, true);
        processor.process(block);
    }

    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        processor.process(block);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * benchBlockSize);
}

// The copy that every block benchmark includes, to subtract from them.
void kvistBlockCopyOnly(benchmark::State& state)
{
    const auto input = benchInput();
    juce::AudioBuffer<float> block(2, benchBlockSize);
    for (auto _ : state)
    {
        block.makeCopyOf(input, true);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(kvistBlockCopyOnly);
BENCHMARK_CAPTURE(kvistBlock, reverb, InsertEffectType::reverb);
BENCHMARK_CAPTURE(kvistBlock, delay, InsertEffectType::delay);
BENCHMARK_CAPTURE(kvistBlock, tapeDelay, InsertEffectType::tapeDelay);
BENCHMARK_CAPTURE(kvistBlock, flanger, InsertEffectType::flanger);
BENCHMARK_CAPTURE(kvistBlock, phaser, InsertEffectType::phaser);
BENCHMARK_CAPTURE(kvistBlock, ringMod, InsertEffectType::ringMod);
BENCHMARK_CAPTURE(kvistBlock, vinylSim, InsertEffectType::vinylSim);
BENCHMARK_CAPTURE(kvistBlock, filterLowPass, InsertEffectType::filterLowPass);
BENCHMARK_CAPTURE(kvistBlock, filterBandPass, InsertEffectType::filterBandPass);
BENCHMARK_CAPTURE(kvistBlock, filterHighPass, InsertEffectType::filterHighPass);
BENCHMARK_CAPTURE(kvistBlock, eqLow, InsertEffectType::eqLow);
BENCHMARK_CAPTURE(kvistBlock, eqMid, InsertEffectType::eqMid);
BENCHMARK_CAPTURE(kvistBlock, eqHigh, InsertEffectType::eqHigh);
BENCHMARK_CAPTURE(kvistBlock, comp, InsertEffectType::comp);
BENCHMARK_CAPTURE(kvistBlock, limit, InsertEffectType::limit);
BENCHMARK_CAPTURE(kvistBlock, drumCompressor, InsertEffectType::drumCompressor);

} // namespace
