// One NaN or infinity fed to a built-in insert costs at most the block it came in: the insert
// resets itself, and from the next block on it plays again, finite, and rings out as usual.
#include "audio/effects/NonFiniteSamples.h"
#include "tests/audio/KvistEffectProcessorTestFixture.h"

#include <limits>
#include <string>

namespace nolk::audio::kvist::test
{
namespace
{

struct BadValue
{
    const char* name;
    float value;
};

constexpr BadValue badValues[] = { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                   { "+Inf", std::numeric_limits<float>::infinity() },
                                   { "-Inf", -std::numeric_limits<float>::infinity() } };

bool isFinite(const juce::AudioBuffer<float>& block)
{
    return allSamplesFinite(block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples());
}

class NonFiniteRecovery : public KvistProcessorTest
{
protected:
    // The type at its defaults with the control moved off its neutral value, so it processes.
    void makeWorkingProcessor(InsertEffectType type, int channels)
    {
        auto params = domain::defaultInsertEffectParams(type);
        params[0] = 0.7f;
        processor = std::make_unique<KvistEffectProcessor>();
        processor->setType(type);
        setParams(*processor, params);
        processor->prepare(testSampleRate, testBlockSize, channels);
    }

    juce::AudioBuffer<float> music(int channels) { return noise(channels, testBlockSize, 0.5f, ++seed); }

    juce::int64 seed { 11 };
};

TEST_F(NonFiniteRecovery, EveryBuiltInInsertFedOneBadSampleIsFiniteAgainInTheNextBlock)
{
    for (const auto type : domain::assignableInsertEffectTypes())
        for (const auto& bad : badValues)
            for (const int channels : { 1, 2 })
            {
                const auto label = std::string(domain::insertEffectTypeId(type)) + " " + bad.name + " "
                                   + std::to_string(channels) + "ch";
                makeWorkingProcessor(type, channels);
                for (int warmUp = 0; warmUp < 20; ++warmUp)
                {
                    auto block = music(channels);
                    processor->process(block);
                }

                auto faulty = music(channels);
                faulty.setSample(0, 300, bad.value);
                processor->process(faulty);

                for (int after = 0; after < 8; ++after)
                {
                    auto block = music(channels);
                    EXPECT_TRUE(processor->process(block)) << label << " block " << after;
                    ASSERT_TRUE(isFinite(block)) << label << " block " << after;
                }
                // Through silence it rings out as ever, and never while holding the fault.
                for (int quiet = 0; quiet < 600; ++quiet)
                {
                    auto block = silence(channels, testBlockSize);
                    if (processor->isRungOut(testBlockSize))
                        break;
                    processor->process(block);
                    ASSERT_TRUE(isFinite(block)) << label << " silent block " << quiet;
                }
                auto last = music(channels);
                processor->process(last);
                EXPECT_TRUE(isFinite(last)) << label;
                EXPECT_GT(last.getMagnitude(0, testBlockSize), 0.0f) << label << " plays again";
            }
}

// The types whose filters, lines or detectors a NaN reaches report the faulty block and
// silence it, rather than pass on whatever the fault left there. (The ring modulator keeps
// nothing but its oscillator, the compressor's and limiter's gains follow a curve that a NaN
// does not move, and the vinyl's saturator turns it into a full-scale value first: for them a
// NaN passes like any sample and leaves nothing behind.)
TEST_F(NonFiniteRecovery, AnInsertThatHeldTheFaultSilencesThatBlockAndSaysSo)
{
    for (const auto type :
         { InsertEffectType::reverb, InsertEffectType::delay, InsertEffectType::tapeDelay, InsertEffectType::flanger,
           InsertEffectType::phaser, InsertEffectType::filterLowPass, InsertEffectType::filterBandPass,
           InsertEffectType::filterHighPass, InsertEffectType::eqLow, InsertEffectType::eqMid, InsertEffectType::eqHigh,
           InsertEffectType::drumCompressor })
    {
        const auto label = std::string(domain::insertEffectTypeId(type));
        makeWorkingProcessor(type, 2);
        for (int warmUp = 0; warmUp < 4; ++warmUp)
        {
            auto block = music(2);
            processor->process(block);
        }
        auto faulty = music(2);
        faulty.setSample(1, 17, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FALSE(processor->process(faulty)) << label;
        EXPECT_EQ(faulty.getMagnitude(0, testBlockSize), 0.0f) << label;
        EXPECT_EQ(faulty.getMagnitude(1, testBlockSize), 0.0f) << label;
    }
}

// An equaliser section holding a NaN is neither clear nor inaudible, so an equaliser never
// reports itself rung out while it holds one.
TEST(BiquadStateTest, AHistoryHoldingANaNIsNeitherClearNorInaudibleNorFinite)
{
    for (int field = 0; field < 8; ++field)
    {
        BiquadState state;
        double* values[] = { &state.history.x1, &state.history.x2, &state.history.y1, &state.history.y2,
                             &state.history.y3, &state.history.f1, &state.history.s1, &state.history.s2 };
        *values[field] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_FALSE(state.isClear()) << field;
        EXPECT_FALSE(state.isInaudible()) << field;
        EXPECT_FALSE(state.isFinite()) << field;
        *values[field] = 0.0;
        EXPECT_TRUE(state.isClear()) << field;
        EXPECT_TRUE(state.isFinite()) << field;
    }
}

} // namespace
} // namespace nolk::audio::kvist::test
