// The metronome and count-in alone: the requests the control side posts, as the rendering
// side takes them block by block.
#include "audio/engine/MetronomeAndCountIn.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <optional>

namespace nolk::audio
{
namespace
{

constexpr double countInTestRate = 48000.0;
constexpr int countInTestBlock = 480;
constexpr std::int64_t countInTestBarTicks = 384;

// Runs blocks as the engine does until the count-in hands back a tick or maxBlocks pass;
// cancelAfter (>= 0) cancels from the control side after that many blocks.
struct CountInOutcome
{
    std::optional<std::int64_t> playFrom;
    int blocks { 0 };
};

CountInOutcome runCountIn(MetronomeAndCountIn& metronome, int maxBlocks, int cancelAfter = -1)
{
    CountInOutcome outcome;
    for (; outcome.blocks < maxBlocks; ++outcome.blocks)
    {
        if (outcome.blocks == cancelAfter)
            metronome.cancelCountIn();
        if (metronome.takeRequests())
            metronome.startCountIn();
        if (! metronome.isCountingIn())
            continue;
        if ((outcome.playFrom = metronome.advanceCountIn(countInTestBlock, 120.0, countInTestRate, countInTestBarTicks)))
            break;
    }
    return outcome;
}

TEST(MetronomeAndCountIn, ACountInHandsBackItsTargetAfterItsBeats)
{
    MetronomeAndCountIn metronome;
    metronome.setCountInBeats(2); // 1 s at 120 BPM: 100 blocks of 10 ms
    metronome.requestCountIn(768);
    EXPECT_TRUE(metronome.isCountInActive());
    EXPECT_EQ(metronome.countInRemainingTicks(), 192);
    EXPECT_EQ(metronome.countInTargetTick(), 768);

    const auto outcome = runCountIn(metronome, 1000);
    ASSERT_TRUE(outcome.playFrom.has_value());
    EXPECT_EQ(*outcome.playFrom, 768);
    EXPECT_EQ(outcome.blocks, 100); // the block after its 100 blocks of 10 ms
    EXPECT_FALSE(metronome.isCountInActive());
    EXPECT_EQ(metronome.countInRemainingTicks(), 0);
}

TEST(MetronomeAndCountIn, ACancelledCountInNeverHandsBackATick)
{
    MetronomeAndCountIn metronome;
    metronome.setCountInBeats(2);
    metronome.requestCountIn(0);
    const auto outcome = runCountIn(metronome, 300, 50);
    EXPECT_FALSE(outcome.playFrom.has_value());
    EXPECT_FALSE(metronome.isCountInActive());
    EXPECT_FALSE(metronome.isCountingIn());
    EXPECT_FALSE(metronome.anyClickActive());
}

TEST(MetronomeAndCountIn, SwitchingClicksOffSilencesThemAtTheNextBlock)
{
    MetronomeAndCountIn metronome;
    metronome.setRecordingClicksEnabled(true);
    metronome.requestCountIn(0);
    ASSERT_TRUE(metronome.takeRequests());
    metronome.startCountIn();
    ASSERT_FALSE(metronome.advanceCountIn(countInTestBlock, 120.0, countInTestRate, countInTestBarTicks).has_value());
    ASSERT_TRUE(metronome.anyClickActive()); // the first beat's click

    metronome.setRecordingClicksEnabled(false);
    EXPECT_TRUE(metronome.anyClickActive()); // the clicks belong to the rendering side
    EXPECT_FALSE(metronome.takeRequests());
    EXPECT_FALSE(metronome.anyClickActive());
    EXPECT_TRUE(metronome.isCountingIn());
}

} // namespace
} // namespace nolk::audio
