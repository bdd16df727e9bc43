// The inserts' block loops against the framework processors they replace, and the skipping of
// a silent bus's rung-out inserts against running them.

#include "audio/effects/kvist/KvistReverb.h"
#include "audio/effects/kvist/KvistReverbKernels.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "tests/support/BusyProjectScenario.h"
#include "tests/audio/KvistEffectProcessorTestAccess.h"
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::audio::kvist::test
{
namespace
{

// The framework's reverb and ours from the same settings, a burst, a tail, a change of every
// setting mid-tail (the ramps) and a second burst, in blocks that are not a multiple of anything.
TEST(KvistReverbBlocks, MatchesTheFrameworkReverbWithinTheEffectTestsTolerance)
{
    for (const int channels : { 1, 2 })
    {
        juce::Reverb framework;
        KvistReverb ours;
        juce::Reverb::Parameters frameworkParameters;
        KvistReverb::Parameters parameters;
        const auto apply = [&](float room, float damping, float wet, float width) {
            frameworkParameters.roomSize = parameters.roomSize = room;
            frameworkParameters.damping = parameters.damping = damping;
            frameworkParameters.wetLevel = parameters.wetLevel = wet;
            frameworkParameters.dryLevel = parameters.dryLevel = 0.5f;
            frameworkParameters.width = parameters.width = width;
            framework.setParameters(frameworkParameters);
            ours.setParameters(parameters);
        };
        apply(0.6f, 0.4f, 0.5f, 0.8f);
        framework.setSampleRate(testSampleRate);
        ours.setSampleRate(testSampleRate);

        auto signal = noise(channels, 96000, 0.5f);
        for (int channel = 0; channel < channels; ++channel)
        {
            signal.clear(channel, 9600, 38400);
            signal.clear(channel, 57600, 38400);
        }
        auto expected = signal;
        constexpr int block = 437;
        for (int start = 0; start < signal.getNumSamples(); start += block)
        {
            const int length = std::min(block, signal.getNumSamples() - start);
            if (start <= 24000 && 24000 < start + length)
                apply(0.85f, 0.7f, 0.3f, 0.2f);
            if (channels == 1)
            {
                framework.processMono(expected.getWritePointer(0, start), length);
                ours.processMono(signal.getWritePointer(0, start), length);
            }
            else
            {
                framework.processStereo(expected.getWritePointer(0, start), expected.getWritePointer(1, start), length);
                ours.processStereo(signal.getWritePointer(0, start), signal.getWritePointer(1, start), length);
            }
        }
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_LE(maxAbsDifference(signal, expected, channel), 1.0e-5f) << channels << " channels";
    }
}

// One sample and one comb at a time, in the combs' order: the sums and products every comb
// kernel must give bit for bit.
void runCombsOneByOne(const CombStretch& channel, const float* in, int count, const CombCoefficients& c)
{
    for (int i = 0; i < count; ++i)
    {
        const float damp = c.dampings != nullptr ? c.dampings[i] : c.damp;
        const float gain = c.dampings != nullptr ? c.feedbacks[i] : c.gain;
        float sum = 0.0f;
        for (int k = 0; k < CombStretch::combs; ++k)
        {
            float& cell = channel.cells[k][i];
            float& last = channel.last[k];
            const float output = cell;
            last = output * (1.0f - damp) + last * damp;
            cell = in[i] + last * gain;
            sum += output;
        }
        channel.out[i] = sum;
    }
}

struct CombKernel
{
    const char* name;
    void (*run)(const CombStretch& left, const CombStretch& right, const float* in, int count,
                const CombCoefficients& coefficients);
};

// The comb kernels of one channel and of two side by side (eight-wide where the processor offers
// it, and the four-wide ones processors without eight-wide vectors take), with steady and
// ramping coefficients, over stretches that are not a multiple of four: each channel gets
// exactly what one sample and one comb at a time give.
TEST(KvistReverbCombs, EveryKernelGivesExactlyTheOneAtATimeSteps)
{
    constexpr int length = 301;
    juce::Random random(9);
    const auto fill = [&random](std::vector<float>& values, float scale) {
        for (auto& value : values)
            value = scale * (2.0f * random.nextFloat() - 1.0f);
    };
    std::vector<float> input(length), dampings(length), feedbacks(length);
    fill(input, 0.5f);
    for (int i = 0; i < length; ++i)
    {
        dampings[static_cast<std::size_t>(i)] = 0.2f + 0.1f * random.nextFloat();
        feedbacks[static_cast<std::size_t>(i)] = 0.8f + 0.1f * random.nextFloat();
    }
    const CombCoefficients steady { nullptr, nullptr, 0.25f, 0.84f };
    const CombCoefficients ramping { dampings.data(), feedbacks.data(), 0.0f, 0.0f };
    const CombKernel kernels[] = {
        { "pair", [](const CombStretch& l, const CombStretch& r, const float* in, int n, const CombCoefficients& c) {
             runCombStretchPair(l, r, in, n, c);
         } },
        { "pair, four wide",
          [](const CombStretch& l, const CombStretch& r, const float* in, int n, const CombCoefficients& c) {
              runCombStretchPairFourWide(l, r, in, n, c);
          } },
        { "each alone", [](const CombStretch& l, const CombStretch& r, const float* in, int n, const CombCoefficients& c) {
             runCombStretch(l, in, n, c);
             runCombStretch(r, in, n, c);
         } },
    };

    // Each channel's lines, last values and output.
    struct Side
    {
        std::array<std::vector<float>, CombStretch::combs> lines;
        std::array<float, CombStretch::combs> last {};
        std::vector<float> out = std::vector<float>(length);
        std::array<float*, CombStretch::combs> cells {};

        CombStretch stretch()
        {
            for (std::size_t k = 0; k < lines.size(); ++k)
                cells[k] = lines[k].data();
            return { cells.data(), last.data(), out.data() };
        }
    };
    for (const auto& kernel : kernels)
        for (const auto& coefficients : { steady, ramping })
            for (const int count : { length, 7, 2 })
            {
                SCOPED_TRACE(testing::Message() << kernel.name << " count " << count
                                                << (coefficients.dampings != nullptr ? " ramping" : " steady"));
                std::array<Side, 2> pair;
                for (auto& side : pair)
                {
                    for (auto& line : side.lines)
                    {
                        line.resize(length);
                        fill(line, 0.3f);
                    }
                    for (auto& last : side.last)
                        last = 0.1f * (2.0f * random.nextFloat() - 1.0f);
                }
                auto expected = pair;
                kernel.run(pair[0].stretch(), pair[1].stretch(), input.data(), count, coefficients);
                for (auto& side : expected)
                    runCombsOneByOne(side.stretch(), input.data(), count, coefficients);
                for (std::size_t side = 0; side < 2; ++side)
                {
                    EXPECT_EQ(pair[side].out, expected[side].out) << "side " << side;
                    EXPECT_EQ(pair[side].last, expected[side].last) << "side " << side;
                    EXPECT_EQ(pair[side].lines, expected[side].lines) << "side " << side;
                }
            }
}

// The all-pass kernels (eight-wide where the processor offers it, and four-wide) over every
// length around the vector widths: exactly one cell at a time.
TEST(KvistReverbAllPasses, EveryKernelGivesExactlyTheOneAtATimeSteps)
{
    juce::Random random(4);
    for (const auto run : { &runAllPassStretch, &runAllPassStretchFourWide })
        for (int count = 0; count <= 19; ++count)
        {
            SCOPED_TRACE(testing::Message() << count << (run == &runAllPassStretch ? "" : " four wide"));
            std::vector<float> cells(20), wet(20);
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                cells[i] = random.nextFloat() - 0.5f;
                wet[i] = random.nextFloat() - 0.5f;
            }
            auto expectedCells = cells;
            auto expectedWet = wet;
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
            {
                const float buffered = expectedCells[i];
                expectedCells[i] = expectedWet[i] + buffered * 0.5f;
                expectedWet[i] = buffered - expectedWet[i];
            }
            run(cells.data(), wet.data(), count);
            EXPECT_EQ(cells, expectedCells);
            EXPECT_EQ(wet, expectedWet);
        }
}

// With their settings at rest, the compressors, limiter, reverb, delay and equalisers give the
// same samples whatever the block size: blocks of one and three take the one-at-a-time steps
// only, larger ones the vector loops (eight or four wide) and their tails, and odd sizes start
// the equaliser's blocks on either sample of its pairs. The signal crosses the compressor's
// threshold, goes silent and comes back far above full scale.
TEST(KvistBlockSizes, TheInsertsGiveTheSameSamplesWhateverTheBlockSize)
{
    const InsertEffectType types[] = { InsertEffectType::comp, InsertEffectType::limit,
                                       InsertEffectType::drumCompressor, InsertEffectType::reverb,
                                       InsertEffectType::delay, InsertEffectType::eqLow,
                                       InsertEffectType::eqMid, InsertEffectType::eqHigh };
    constexpr int length = 24000;
    auto signal = noise(2, length, 0.3f, 13);
    for (int channel = 0; channel < 2; ++channel)
    {
        signal.applyGainRamp(channel, 0, 6000, 0.0f, 1.0f);
        signal.clear(channel, 9000, 3000);
        signal.applyGain(channel, 16000, 2000, 12.0f);
    }
    for (const auto type : types)
    {
        std::vector<juce::AudioBuffer<float>> outputs;
        for (const int blockSize : { 3, 512, 437, 1, 64 })
        {
            KvistEffectProcessor processor;
            processor.setType(type);
            setParams(processor, { 0.6f, 0.4f, 0.5f, 0.5f, 0.5f });
            processor.prepare(testSampleRate, 512, 2);
            auto output = signal;
            processInBlocks(processor, output, blockSize);
            outputs.push_back(std::move(output));
        }
        for (std::size_t run = 1; run < outputs.size(); ++run)
            for (int channel = 0; channel < 2; ++channel)
                for (int index = 0; index < length; ++index)
                    ASSERT_EQ(outputs[run].getSample(channel, index), outputs[0].getSample(channel, index))
                        << static_cast<int>(type) << " run " << run << " channel " << channel << " sample " << index;
    }
}

struct ReadAheadCase
{
    const char* name;
    InsertEffectType type;
    std::array<float, 5> params;
    int channels;
    int length;
    double readFirstShare; // of the samples, at least
};

// Where a delay no longer glides, it reads a piece's delayed samples before writing any: the
// same samples as reading and writing one at a time. A short delay reads ahead for almost the
// whole signal; the longest delay with the tape's full flutter wraps its reads and writes round
// the history's ends (after 2.5 s) with the wobble at its widest.
TEST(KvistDelayReadAhead, ReadingAPieceAheadGivesExactlyTheSampleBySampleLoop)
{
    constexpr int seconds = static_cast<int>(testSampleRate);
    const ReadAheadCase cases[] = {
        { "tape, 5 ms", InsertEffectType::tapeDelay, { 0.6f, 0.005f, 0.6f, 0.5f, 0.5f }, 2, seconds, 0.95 },
        { "tape, longest, full flutter", InsertEffectType::tapeDelay, { 0.6f, 1.0f, 0.7f, 0.3f, 1.0f }, 2,
          4 * seconds, 0.7 },
        { "tape, longest, full flutter, one channel", InsertEffectType::tapeDelay, { 0.6f, 1.0f, 0.7f, 0.3f, 1.0f },
          1, 4 * seconds, 0.7 },
        { "delay, 5 ms", InsertEffectType::delay, { 0.6f, 0.005f, 0.6f, 0.5f, 0.5f }, 2, seconds, 0.95 },
        { "delay, longest", InsertEffectType::delay, { 0.6f, 1.0f, 0.7f, 0.5f, 0.5f }, 1, 4 * seconds, 0.7 },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto signal = noise(testCase.channels, testCase.length, 0.5f, 21);
        auto ahead = signal;
        auto oneByOne = signal;
        KvistEffectProcessor reading, stepping;
        for (auto* processor : { &reading, &stepping })
        {
            processor->setType(testCase.type);
            setParams(*processor, testCase.params);
            processor->prepare(testSampleRate, testBlockSize, testCase.channels);
        }
        KvistEffectProcessorTestAccess::readDelaysSampleBySample(stepping);
        processInBlocks(reading, ahead, 437);
        processInBlocks(stepping, oneByOne, 437);

        EXPECT_GE(static_cast<double>(KvistEffectProcessorTestAccess::delaySamplesReadFirst(reading)),
                  testCase.readFirstShare * testCase.length);
        EXPECT_EQ(KvistEffectProcessorTestAccess::delaySamplesReadFirst(stepping), 0);
        for (int channel = 0; channel < testCase.channels; ++channel)
            for (int index = 0; index < testCase.length; ++index)
                ASSERT_EQ(ahead.getSample(channel, index), oneByOne.getSample(channel, index))
                    << "channel " << channel << " sample " << index;
    }
}

struct RingOutCase
{
    InsertEffectType type;
    std::array<float, 5> params;
    bool ringsOut; // skipped at some point of the long silence
};

// Runs a burst, long silence, a second burst and silence again through one processor as the
// insert chain runs it on a silent bus (rung out: skipped, clocks moved on) and through another
// that always processes: the outputs are bit-identical.
TEST(KvistRingOut, SkippingARungOutInsertOnSilenceIsExactlyRunningIt)
{
    const RingOutCase cases[] = {
        { InsertEffectType::reverb, { 0.5f, 0.6f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::delay, { 0.5f, 0.3f, 0.3f, 0.5f, 0.5f }, true },
        { InsertEffectType::tapeDelay, { 0.4f, 0.3f, 0.3f, 0.5f, 0.5f }, true },
        { InsertEffectType::eqMid, { 0.6f, 0.5f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::eqLow, { 0.6f, 0.5f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::comp, { 0.6f, 0.4f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::limit, { 0.6f, 0.4f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::drumCompressor, { 0.6f, 0.4f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::filterLowPass, { 0.4f, 0.6f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::filterHighPass, { 0.4f, 0.6f, 0.5f, 0.5f, 0.5f }, true },
        { InsertEffectType::ringMod, { 0.4f, 0.6f, 0.5f, 0.5f, 0.5f }, true },
    };
    constexpr int seconds = 24; // each half long enough for echoes to fall 180 dB
    constexpr int length = static_cast<int>(testSampleRate) * seconds;
    for (const auto& testCase : cases)
    {
        auto signal = noise(2, length, 0.5f);
        for (int channel = 0; channel < 2; ++channel)
        {
            signal.clear(channel, 4800, length / 2 - 4800);
            signal.clear(channel, length / 2 + 4800, length / 2 - 4800);
        }
        auto skipped = signal;

        KvistEffectProcessor running, skipping;
        for (auto* processor : { &running, &skipping })
        {
            processor->setType(testCase.type);
            setParams(*processor, testCase.params);
            processor->prepare(testSampleRate, testBlockSize, 2);
        }
        bool everSkipped = false;
        for (int start = 0; start < length; start += testBlockSize)
        {
            const int count = std::min(testBlockSize, length - start);
            juce::AudioBuffer<float> ran(signal.getArrayOfWritePointers(), 2, start, count);
            running.process(ran);
            juce::AudioBuffer<float> block(skipped.getArrayOfWritePointers(), 2, start, count);
            if (dsp::isSilent(block.getArrayOfReadPointers(), 2, count) && skipping.isRungOut(count))
            {
                skipping.skipSilence(count);
                everSkipped = true;
            }
            else
            {
                skipping.process(block);
            }
        }
        const auto type = static_cast<int>(testCase.type);
        EXPECT_EQ(everSkipped, testCase.ringsOut) << type;
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < length; ++index)
                ASSERT_EQ(skipped.getSample(channel, index), signal.getSample(channel, index))
                    << type << " channel " << channel << " sample " << index;
    }
}

// Inserts whose channels do not mix run the first two side by side: a stereo processor gives
// each channel exactly what a one-channel processor gives it alone.
TEST(KvistChannelPairs, TwoChannelsSideBySideGiveExactlyWhatEachGivesAlone)
{
    const InsertEffectType types[] = { InsertEffectType::comp, InsertEffectType::limit, InsertEffectType::eqLow,
                                       InsertEffectType::eqMid, InsertEffectType::eqHigh,
                                       InsertEffectType::filterLowPass, InsertEffectType::filterBandPass,
                                       InsertEffectType::filterHighPass };
    constexpr int length = 48000;
    for (const auto type : types)
    {
        SCOPED_TRACE(static_cast<int>(type));
        auto stereo = noise(2, length, 0.8f, 3);
        const auto right = noise(1, length, 0.3f, 11);
        stereo.copyFrom(1, 0, right, 0, 0, length);
        std::array<juce::AudioBuffer<float>, 2> alone { juce::AudioBuffer<float>(1, length), juce::AudioBuffer<float>(1, length) };
        for (int channel = 0; channel < 2; ++channel)
            alone[static_cast<std::size_t>(channel)].copyFrom(0, 0, stereo, channel, 0, length);

        KvistEffectProcessor pair, left, rightAlone;
        for (auto* processor : { &pair, &left, &rightAlone })
        {
            processor->setType(type);
            setParams(*processor, { 0.7f, 0.6f, 0.4f, 0.5f, 0.5f });
        }
        pair.prepare(testSampleRate, testBlockSize, 2);
        left.prepare(testSampleRate, testBlockSize, 1);
        rightAlone.prepare(testSampleRate, testBlockSize, 1);
        for (int start = 0; start < length; start += testBlockSize)
        {
            const int count = std::min(testBlockSize, length - start);
            juce::AudioBuffer<float> both(stereo.getArrayOfWritePointers(), 2, start, count);
            pair.process(both);
            juce::AudioBuffer<float> first(alone[0].getArrayOfWritePointers(), 1, start, count);
            left.process(first);
            juce::AudioBuffer<float> second(alone[1].getArrayOfWritePointers(), 1, start, count);
            rightAlone.process(second);
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < length; ++index)
                ASSERT_EQ(stereo.getSample(channel, index), alone[static_cast<std::size_t>(channel)].getSample(0, index))
                    << "channel " << channel << " sample " << index;
    }
}

// A bank prepared for a chain gives each insert's processor only what its type needs: no
// delay history for a compressor, no reverb lines for a delay.
TEST(KvistEffectMemory, EachInsertsProcessorHoldsOnlyWhatItsTypeNeeds)
{
    MixerChannelRoute route;
    int processorIndex = 0;
    const std::array<float, 5> params { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    nolk::test::BusyProjectScenario::addInsert(route, processorIndex, InsertEffectType::comp, params);
    nolk::test::BusyProjectScenario::addInsert(route, processorIndex, InsertEffectType::tapeDelay, params);
    nolk::test::BusyProjectScenario::addInsert(route, processorIndex, InsertEffectType::reverb, params);
    MixerInsertProcessorBank bank;
    bank.prepareProcessors(testSampleRate, testBlockSize, 2, MixerInsertProcessorBank::processorsNeeded(route.inserts));

    auto* compressor = bank.processor(0);
    auto* tapeDelay = bank.processor(1);
    auto* reverb = bank.processor(2);
    ASSERT_TRUE(compressor != nullptr && tapeDelay != nullptr && reverb != nullptr);
    EXPECT_EQ(compressor->getAllocatedDelayHistorySamples(0), 0);
    EXPECT_FALSE(compressor->hasMemoryFor(InsertEffectType::reverb));
    EXPECT_TRUE(compressor->hasMemoryFor(InsertEffectType::comp));
    EXPECT_GT(tapeDelay->getAllocatedDelayHistorySamples(0), 0);
    EXPECT_FALSE(tapeDelay->hasMemoryFor(InsertEffectType::reverb));
    EXPECT_TRUE(reverb->hasMemoryFor(InsertEffectType::reverb));
    EXPECT_EQ(reverb->getAllocatedDelayHistorySamples(0), 0);
}

} // namespace
} // namespace nolk::audio::kvist::test
