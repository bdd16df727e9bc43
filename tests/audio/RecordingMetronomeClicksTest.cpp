/*
 * Checks how metronome clicks are classified on a grid and queued into voices for one transport
 * block. Positions are in ticks, 96 to a beat, and a click's index times the grid step gives its
 * tick. Classification is tested on bare indices, and queueing on hand-made blocks whose tick
 * range decides which clicks fall inside and at what sample delay.
 */
#include "audio/engine/RecordingMetronomeClicks.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio
{
namespace
{

constexpr double clickRate = 48000.0;
// 120 beats of 96 ticks a minute over 2,880,000 samples a minute gives 0.004 ticks a sample.
constexpr double clickTicksPerSampleAt120 = 120.0 * 96.0 / (clickRate * 60.0);

// The end tick follows from the length: 512 samples from tick 96 end at 98.048. Passing a rate of
// 0 gives a block that covers no ticks.
sequencer::TransportBlockInfo playingBlock(double startTick, int numSamples, double ticksPerSample = clickTicksPerSampleAt120)
{
    sequencer::TransportBlockInfo block;
    block.playing = true;
    block.startTickExact = startTick;
    block.endTickExact = startTick + numSamples * ticksPerSample;
    block.ticksPerSample = ticksPerSample;
    block.bpm = 120.0;
    block.numSamples = numSamples;
    return block;
}

TEST(RecordingMetronomeClicks, SixteenthGridGivesBarSixteenthEighthSixteenthBeat)
{
    using Kind = MetronomeClickKind;
    // Four clicks a beat lie 24 ticks apart, so index 2 is tick 48, an eighth, and index 4 is tick
    // 96, a beat. A position that is both bar and beat counts as a bar.
    const Kind expected[] = { Kind::bar, Kind::sixteenth, Kind::eighth, Kind::sixteenth, Kind::beat,
                              Kind::sixteenth, Kind::eighth, Kind::sixteenth, Kind::beat };
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(RecordingMetronomeClicks::kindOfClick(index, 4, 384), expected[index]) << index;
    EXPECT_EQ(RecordingMetronomeClicks::kindOfClick(16, 4, 384), Kind::bar); // tick 384

    // The 1/8 grid: beats and eighths; the quarter grid: beats only.
    EXPECT_EQ(RecordingMetronomeClicks::kindOfClick(1, 2, 384), Kind::eighth);
    // Two clicks a beat are 48 ticks apart, so the same index 2 is now tick 96.
    EXPECT_EQ(RecordingMetronomeClicks::kindOfClick(2, 2, 384), Kind::beat);
    EXPECT_EQ(RecordingMetronomeClicks::kindOfClick(3, 1, 384), Kind::beat);
    EXPECT_EQ(RecordingMetronomeClicks::clicksPerBeat(16), 4);
    EXPECT_EQ(RecordingMetronomeClicks::clicksPerBeat(8), 2);
    EXPECT_EQ(RecordingMetronomeClicks::clicksPerBeat(4), 1);
    // A division of 12 falls back to one click a beat.
    EXPECT_EQ(RecordingMetronomeClicks::clicksPerBeat(12), 1);
}

TEST(RecordingMetronomeClicks, BarAccentsFallOnTheSignaturesBars)
{
    struct Case
    {
        const char* signature;
        std::int64_t barTicks;
        std::vector<std::int64_t> barClickTicks; // quarter grid over the first 1200 ticks
    };
    const Case cases[] = {
        { "4/4", 384, { 0, 384, 768, 1152 } },
        { "6/8", 288, { 0, 288, 576, 864, 1152 } },
        { "3/4", 288, { 0, 288, 576, 864, 1152 } },
        // A 7/8 bar starts on an off-beat every other bar, where the quarter grid has no click.
        { "7/8", 336, { 0, 672 } },
    };
    for (const auto& testCase : cases)
    {
        std::vector<std::int64_t> bars;
        // Indices 0 to 12 are visited, the last at tick 1152. For 7/8 the bar is 3.5 beats, so of
        // the bar starts 336, 672 and 1008 only 672, which is 7 times 96, is on the grid.
        for (std::int64_t index = 0; index * 96 < 1200; ++index)
            if (RecordingMetronomeClicks::kindOfClick(index, 1, testCase.barTicks) == MetronomeClickKind::bar)
                bars.push_back(index * 96);
        EXPECT_EQ(bars, testCase.barClickTicks) << testCase.signature;
    }
}

TEST(RecordingMetronomeClicks, QueuesEveryTwentyFourTicksAtTheirSampleOffsets)
{
    SequencerMetronomeSettings settings;
    settings.division = 16;
    MetronomeClickVoices voices;
    // Ticks 20..40.48 at 0.004 ticks a sample: the click at 24 lands 1000 samples in.
    RecordingMetronomeClicks::queue(playingBlock(20.0, 5120), settings, 384, clickRate, voices);
    EXPECT_TRUE(voices.voice(0).active);
    EXPECT_EQ(voices.voice(0).startDelay, 1000);
    EXPECT_EQ(voices.voice(0).lengthSamples, 1248); // a sixteenth click
    // The next click, at tick 48, lies beyond the block's end at 40.48, so one voice is used.
    EXPECT_FALSE(voices.voice(1).active);

    // A block that starts on a click clicks at its first sample.
    MetronomeClickVoices onTheBeat;
    RecordingMetronomeClicks::queue(playingBlock(96.0, 512), settings, 384, clickRate, onTheBeat);
    EXPECT_EQ(onTheBeat.voice(0).startDelay, 0);
    // Tick 96 is a beat inside the 384-tick bar. Its click lasts 35 ms at this rate, against 26 ms
    // for the sixteenth above.
    EXPECT_EQ(onTheBeat.voice(0).lengthSamples, 1680);
}

TEST(RecordingMetronomeClicks, QuietWhenNotPlayingOrAtLevelZero)
{
    SequencerMetronomeSettings settings;
    MetronomeClickVoices voices;
    auto stopped = playingBlock(0.0, 512);
    // The block still covers tick 0, where a click is due, so only this flag keeps it quiet.
    stopped.playing = false;
    RecordingMetronomeClicks::queue(stopped, settings, 384, clickRate, voices);
    // With a tick rate of 0 the position does not advance, and no sample offset could be derived
    // by dividing by it.
    RecordingMetronomeClicks::queue(playingBlock(0.0, 512, 0.0), settings, 384, clickRate, voices);
    EXPECT_FALSE(voices.anyActive());

    // Tick 0 is a bar start, so silencing the bar level alone is enough. The voices can be reused
    // because the check above found them idle.
    settings.barAccent = 0.0f;
    RecordingMetronomeClicks::queue(playingBlock(0.0, 512), settings, 384, clickRate, voices);
    EXPECT_FALSE(voices.anyActive());
}

} // namespace
} // namespace nolk::audio
