/*
 * Drives a sequencer count-in block by block at a fixed 120 BPM and 48 kHz, and checks where its
 * clicks start, which of them are bar clicks and when it hands over to playback. The timing tests
 * share one helper that advances the count-in, finds newly started click voices by comparing the
 * voices before and after, and then renders them so that the next block can tell old from new. The
 * other tests call the count-in directly for length limits, unusable input and cancelling.
 */
#include "audio/engine/SequencerCountIn.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio
{
namespace
{

constexpr double deviceRate = 48000.0;
// A beat is 96 ticks, so it lasts 96 / 0.004 = 24000 samples, and a block of 512 samples covers
// 2.048 ticks.
constexpr double ticksPerSampleAt120 = 120.0 * 96.0 / (deviceRate * 60.0); // 0.004

struct Click
{
    std::int64_t sample;
    int lengthSamples; // tells the kind: 2400 bar, 1680 beat at 48 kHz
};

// Runs a count-in in blocks of blockSize and records the clicks it starts (by the samples at
// which they begin) and the block in which it ends.
struct CountInRun
{
    std::vector<Click> clicks;
    // Stays -1, like playFromTick, if the run reaches its block limit before the count-in reports
    // its end.
    int endBlock { -1 };
    std::int64_t playFromTick { -1 };
    std::vector<std::int64_t> remainingAfterBlock;
};

CountInRun run(int beats, std::int64_t barTicks, bool clicksEnabled, int blockSize = 512, std::int64_t target = 1536)
{
    SequencerCountIn countIn;
    MetronomeClickVoices voices;
    SequencerCountIn::ClickContext context;
    context.clicksEnabled = clicksEnabled;
    context.barTicks = barTicks;
    context.sampleRate = deviceRate;
    countIn.start(target, beats);

    CountInRun result;
    juce::AudioBuffer<float> scratch(1, blockSize);
    // The block limit keeps a count-in that never ends from hanging the test.
    for (int block = 0; block < 100000 && countIn.isRunning(); ++block)
    {
        // Must be a copy, not a reference, because advance() changes the voices in place.
        const auto before = voices;
        const auto outcome = countIn.advance(blockSize, ticksPerSampleAt120, context, voices);
        for (int index = 0; index < MetronomeClickVoices::voiceCount; ++index)
        {
            const auto& voice = voices.voice(index);
            const auto& old = before.voice(index);
            // A voice counts as new if nothing of it has been rendered yet, unless it already
            // stood there unrendered with the same delay before advance(). A reused voice slot is
            // therefore still recorded as a new click.
            if (voice.active && voice.renderedSamples == 0
                && (! old.active || old.renderedSamples != 0 || old.startDelay != voice.startDelay))
                result.clicks.push_back({ std::int64_t { block } * blockSize + voice.startDelay, voice.lengthSamples });
        }
        scratch.clear();
        // Rendering comes after the comparison, since it moves renderedSamples off zero. Without
        // it, a click would still look unrendered in later blocks.
        voices.render(scratch, 0, blockSize);
        result.remainingAfterBlock.push_back(outcome.remainingTicks);
        if (outcome.ended)
        {
            result.endBlock = block;
            result.playFromTick = outcome.playFromTick;
        }
    }
    return result;
}

TEST(SequencerCountIn, FourBeatsAt120BpmClickEveryHalfSecondAndEndAfter384Ticks)
{
    const auto result = run(4, 384, true);
    ASSERT_EQ(result.clicks.size(), 4u);
    const std::int64_t expectedSamples[] = { 0, 24000, 48000, 72000 };
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(result.clicks[index].sample, expectedSamples[index]) << index;
    EXPECT_EQ(result.clicks[0].lengthSamples, 2400); // bar click
    for (std::size_t index = 1; index < 4; ++index)
        EXPECT_EQ(result.clicks[index].lengthSamples, 1680) << index; // beat clicks

    // 96000 samples: the block holding sample 95999 is the one that reaches 384 ticks.
    EXPECT_EQ(result.endBlock, 95999 / 512);
    EXPECT_EQ(result.playFromTick, 1536);
    EXPECT_EQ(result.remainingAfterBlock.front(), 382); // ceil(384 - 2.048)
    EXPECT_EQ(result.remainingAfterBlock.back(), 0);
}

// Beat n lies at tick n * 96 and is accented when that is a multiple of the bar length. In 7/8 the
// bar is 336 ticks, or 3.5 beats, so the second bar starts between two clicks and the next accent
// is beat 7, at 672 ticks.
TEST(SequencerCountIn, BarAccentsFollowTheBarLength)
{
    struct Case
    {
        const char* signature;
        std::int64_t barTicks;
        std::vector<int> accentedBeats;
    };
    const Case cases[] = {
        { "4/4", 384, { 0, 4 } },
        { "3/4", 288, { 0, 3, 6 } },
        { "6/8", 288, { 0, 3, 6 } },
        { "5/4", 480, { 0, 5 } },
        { "7/8", 336, { 0, 7 } },
    };
    for (const auto& testCase : cases)
    {
        const auto result = run(8, testCase.barTicks, true);
        ASSERT_EQ(result.clicks.size(), 8u) << testCase.signature;
        std::vector<int> accented;
        for (std::size_t beat = 0; beat < result.clicks.size(); ++beat)
            if (result.clicks[beat].lengthSamples == 2400)
                accented.push_back(static_cast<int>(beat));
        EXPECT_EQ(accented, testCase.accentedBeats) << testCase.signature;
    }
}

TEST(SequencerCountIn, WithoutClicksItHoldsJustAsLongSilently)
{
    const auto withClicks = run(4, 384, true);
    const auto silent = run(4, 384, false);
    EXPECT_TRUE(silent.clicks.empty());
    EXPECT_EQ(silent.endBlock, withClicks.endBlock);
    EXPECT_EQ(silent.playFromTick, 1536);
}

TEST(SequencerCountIn, LengthIsClampedToOneToSixtyFourBeats)
{
    SequencerCountIn countIn;
    // The return value is the length in ticks after clamping: 0 beats become 1 (96 ticks) and 500
    // become 64 (6144 ticks).
    EXPECT_EQ(countIn.start(0, 1), 96);
    EXPECT_EQ(countIn.start(0, 64), 6144);
    EXPECT_EQ(countIn.start(0, 0), 96);
    EXPECT_EQ(countIn.start(0, 500), 6144);
    // The target tick has no influence on the length, even when it is negative.
    EXPECT_EQ(countIn.start(-20, 4), 384);
}

TEST(SequencerCountIn, DoesNotAdvanceWithoutTempoSampleRateOrSamples)
{
    SequencerCountIn countIn;
    MetronomeClickVoices voices;
    // Clicks and bar length keep their defaults here, and the last check needs these to give a bar
    // click on the first beat.
    SequencerCountIn::ClickContext context;
    context.sampleRate = deviceRate;
    countIn.start(0, 4);

    EXPECT_EQ(countIn.advance(512, 0.0, context, voices).remainingTicks, 384);
    EXPECT_EQ(countIn.advance(0, ticksPerSampleAt120, context, voices).remainingTicks, 384);
    context.sampleRate = 0.0;
    EXPECT_EQ(countIn.advance(512, ticksPerSampleAt120, context, voices).remainingTicks, 384);
    EXPECT_FALSE(voices.anyActive());
    EXPECT_TRUE(countIn.isRunning());

    // Then it starts from its first beat as if nothing had happened.
    context.sampleRate = deviceRate;
    countIn.advance(512, ticksPerSampleAt120, context, voices);
    EXPECT_EQ(voices.voice(0).startDelay, 0);
    EXPECT_EQ(voices.voice(0).lengthSamples, 2400);
}

TEST(SequencerCountIn, CancelStopsItWithoutAnotherClick)
{
    SequencerCountIn countIn;
    MetronomeClickVoices voices;
    SequencerCountIn::ClickContext context;
    context.sampleRate = deviceRate;
    countIn.start(0, 4);
    countIn.advance(512, ticksPerSampleAt120, context, voices);
    // Drops the click started on the first beat, which has not been rendered, so that a voice
    // active at the end could only come from the advance after cancelling.
    voices.clear();
    countIn.cancel();
    EXPECT_FALSE(countIn.isRunning());
    // These 48000 samples would have covered the beats at samples 24000 and 48000, had the
    // count-in still been running.
    const auto outcome = countIn.advance(48000, ticksPerSampleAt120, context, voices);
    EXPECT_FALSE(outcome.ended);
    EXPECT_FALSE(voices.anyActive());
}

} // namespace
} // namespace nolk::audio
