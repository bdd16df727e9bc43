// The live rack on the master meets a NaN or an infinity in the mix: it hears it as silence in
// that one sample, and a slot whose effect goes wrong starts again from silence.
#include "tests/audio/LiveFxProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace nolk::audio::live
{
namespace
{

constexpr double rackRate = 48000.0;
constexpr int rackBlock = 256;

// The slot gets its type, values and memory before it is switched on, so the first processed block
// already meets a complete slot.
std::unique_ptr<LiveFxProcessor> rackWithOneSlot(LiveEffectType type)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    rack->prepare(rackRate, rackBlock, 2);
    rack->setSlotType(0, type);
    rack->setSlotValues(0, 0.7f, 0.6f);
    rack->provideMemory(0, type);
    rack->setSlotActive(0, true);
    return rack;
}

// The phase counts samples from block 0, so consecutive blocks join without a jump: block 1 starts
// at sample 256 of the sine.
juce::AudioBuffer<float> sineBlock(int blockIndex)
{
    juce::AudioBuffer<float> block(2, rackBlock);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < rackBlock; ++i)
            block.setSample(channel, i,
                            0.4f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 330.0
                                                               * (blockIndex * rackBlock + i) / rackRate)));
    return block;
}

LiveTransportInfo playingAt(int blockIndex)
{
    LiveTransportInfo info;
    info.bpm = 120.0;
    info.synced = true;
    // 120 BPM is 2 beats per second, so block 100 starts at 100 * 256 * 2 / 48000 = 1.067 beats.
    info.beatPosition = blockIndex * rackBlock * 2.0 / rackRate;
    return info;
}

// Two racks of each effect hear the same music, one with a bad sample where the other has
// silence: from then on both play exactly alike.
TEST(LiveFxNonFinite, ABadSampleInTheMixIsHeardAsSilenceInThatSampleAlone)
{
    for (int value = 1; value < liveEffectTypeCount; ++value)
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            const auto type = static_cast<LiveEffectType>(value);
            const auto label = std::string(getLiveEffectDescriptors()[static_cast<std::size_t>(value)].name);
            auto faulty = rackWithOneSlot(type);
            auto clean = rackWithOneSlot(type);
            for (int index = 0; index < 200; ++index)
            {
                auto heard = sineBlock(index);
                auto reference = sineBlock(index);
                // A hundred equal blocks come first, so effects with memory already hold audio,
                // and the 99 blocks after this one would reveal a trace left in that memory. Only
                // channel 0 is hit. A NaN that reached the output would fail the comparison below,
                // because NaN equals nothing, itself included.
                if (index == 100)
                {
                    heard.setSample(0, 37, bad);
                    reference.setSample(0, 37, 0.0f);
                }
                faulty->process(heard, rackBlock, 2, playingAt(index));
                clean->process(reference, rackBlock, 2, playingAt(index));
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < rackBlock; ++i)
                        ASSERT_EQ(heard.getSample(channel, i), reference.getSample(channel, i))
                            << label << " block " << index << " channel " << channel << " sample " << i;
            }
            EXPECT_EQ(faulty->takeNonFiniteCounts().samplesReplaced, 1u) << label;
            // Taking the counts also clears them, so a second read right after the first must give
            // 0.
            EXPECT_EQ(faulty->takeNonFiniteCounts().samplesReplaced, 0u) << label;
        }
}

TEST(LiveFxNonFinite, ASlotWhoseEffectGoesWrongStartsAgainFromSilence)
{
    auto rack = rackWithOneSlot(LiveEffectType::Phaser);
    for (int index = 0; index < 40; ++index)
    {
        auto block = sineBlock(index);
        rack->process(block, rackBlock, 2, playingAt(index));
    }
    // The 40 blocks before this let the phaser settle. The damage is done inside the effect, not
    // in the mix, so it has to be caught as a slot reset and not as a replaced sample.
    LiveFxProcessorTestAccess::poisonPhaserFeedback(*rack, 0);
    auto faulty = sineBlock(40);
    rack->process(faulty, rackBlock, 2, playingAt(40));
    EXPECT_EQ(rack->takeNonFiniteCounts().slotResets, 1u);

    // A block of 256 samples holds 1.76 cycles of the 330 Hz sine, so each one contains a full
    // peak of 0.4 at the input. A slot that stayed silent after its reset would fall below 0.05.
    for (int index = 41; index < 60; ++index)
    {
        auto block = sineBlock(index);
        rack->process(block, rackBlock, 2, playingAt(index));
        EXPECT_GT(block.getMagnitude(0, 0, rackBlock), 0.05f) << "block " << index;
    }
    // The count was cleared after block 40, so this covers blocks 41 to 59: one fault causes one
    // reset, not a reset per block.
    EXPECT_EQ(rack->takeNonFiniteCounts().slotResets, 0u);
}

} // namespace
} // namespace nolk::audio::live
