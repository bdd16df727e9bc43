/*
 * Tests a single pad voice without the engine: what it agrees to start, how it reads and shapes
 * its sample, how it loops and stops, and whether its render paths agree. A test fills a start
 * description, prepares a voice from it, renders frames and compares them with values worked out
 * by hand. Ramp samples hold their own frame index, so an output value shows the read position,
 * while constant samples show the gain alone. A stop or a settings change takes effect between two
 * renders, so the frames rendered before it fix the position at which it happens.
 */
#include "tests/audio/PadVoiceTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace nolk::audio::test
{
namespace
{

const domain::PadTrackId pad("pad-track-1-1");

// The voice is returned by value and owns its whole playing state, so tests can also copy one and
// render both copies side by side. A refused start is reported, and the voice comes back idle.
PadAuditionVoice preparedVoice(const SharedSampleBuffer& sample, const PadVoiceStart& start)
{
    PadAuditionVoice voice;
    EXPECT_TRUE(voice.prepare(pad, sample, start));
    return voice;
}

// Loop points are fractions of the whole sample, not of the region, while the crossfade is in
// seconds. The default release of 1.0 puts the release point at the very end.
domain::LoopSettings loopOf(double start, double end, double crossfadeSeconds = 0.0, double release = 1.0)
{
    domain::LoopSettings loop;
    loop.loopActive = true;
    loop.loopStartNormalized = start;
    loop.loopEndNormalized = end;
    loop.crossfadeSeconds = crossfadeSeconds;
    loop.loopReleaseNormalized = release;
    return loop;
}

// --- Starting ----------------------------------------------------------------------------

TEST(PadAuditionVoice, PrepareRefusesWhatCannotPlayAndLeavesTheVoiceAsItWas)
{
    struct Case
    {
        const char* what;
        SharedSampleBuffer sample;
        double sourceRate;
        double hostRate;
        std::string padId;
    };
    const auto sample = constantSample(100);
    // Each row has one fault and is otherwise playable, so a refusal can be traced to that one
    // check. NaN and infinity are listed because a simple test for rates above 0 would let
    // infinity through.
    const Case cases[] = {
        { "no audio", nullptr, 48000.0, 48000.0, "pad-track-1-1" },
        { "no samples", std::make_shared<juce::AudioBuffer<float>>(2, 0), 48000.0, 48000.0, "pad-track-1-1" },
        { "source rate 0", sample, 0.0, 48000.0, "pad-track-1-1" },
        { "negative host rate", sample, 48000.0, -1.0, "pad-track-1-1" },
        { "rate not a number", sample, std::nan(""), 48000.0, "pad-track-1-1" },
        { "infinite rate", sample, 48000.0, INFINITY, "pad-track-1-1" },
        { "id longer than the reserved room",
          sample,
          48000.0,
          48000.0,
          std::string(PadAuditionVoice::padTrackIdCapacity + 1, 'x') },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PadAuditionVoice idle;
        auto start = oneShot(100);
        start.sourceSampleRate = c.sourceRate;
        start.hostSampleRate = c.hostRate;
        EXPECT_FALSE(idle.prepare(domain::PadTrackId(c.padId), c.sample, start));
        EXPECT_FALSE(idle.isActive());

        // The same start is tried on a voice that is already playing. It must keep its pad and
        // stay active, so the checks have to come before the first member is changed.
        auto sounding = preparedVoice(constantSample(50), oneShot(50));
        EXPECT_FALSE(sounding.prepare(domain::PadTrackId(c.padId), c.sample, start));
        EXPECT_TRUE(sounding.isActive());
        EXPECT_EQ(sounding.padTrackId(), pad);
    }
}

// A length of 0 is raised to 1: frame 10 of the ramp is heard once, then the voice falls silent
// and ends.
TEST(PadAuditionVoice, RegionLengthZeroPlaysOneSample)
{
    auto start = oneShot(0);
    start.regionStartSample = 10;
    auto voice = preparedVoice(rampSample(100), start);
    const auto out = renderVoice(voice, 8);
    EXPECT_EQ(out.getSample(0, 0), 10.0f);
    for (int n = 1; n < 8; ++n)
        EXPECT_EQ(out.getSample(0, n), 0.0f);
    EXPECT_FALSE(voice.isActive());
}

TEST(PadAuditionVoice, ReadStepFollowsRatesAndPitch)
{
    struct Case
    {
        double sourceRate;
        double hostRate;
        double pitchRatio;
        double increment;
    };
    // The step is sourceRate / hostRate * pitchRatio, so 96000 / 48000 * 0.5 gives 1. A ratio of 0
    // or below is held at a step of 0.001, which keeps the voice moving forward, and NaN counts as
    // a ratio of 1.
    const Case cases[] = {
        { 48000.0, 48000.0, 1.0, 1.0 },         { 48000.0, 48000.0, 2.0, 2.0 },
        { 44100.0, 48000.0, 1.0, 0.91875 },     { 96000.0, 48000.0, 0.5, 1.0 },
        { 48000.0, 48000.0, 0.0, 0.001 },       { 48000.0, 48000.0, -3.0, 0.001 },
        { 48000.0, 48000.0, std::nan(""), 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceRate << " / " << c.hostRate << " x " << c.pitchRatio);
        auto start = oneShot(1000);
        start.sourceSampleRate = c.sourceRate;
        start.hostSampleRate = c.hostRate;
        start.pitchRatio = c.pitchRatio;
        auto voice = preparedVoice(rampSample(1000), start);
        EXPECT_DOUBLE_EQ(voice.sampleIncrement(), c.increment);
        renderVoice(voice, 10);
        // After 10 frames the position is 10 steps on, for example 9.1875 at 44.1 kHz. This ties
        // the reported step to the one rendering really uses.
        EXPECT_NEAR(voice.readPosition(), 10 * c.increment, 1e-9);
    }
}

// --- Shaping -----------------------------------------------------------------------------

// Fractions summing to more than 1 are scaled down together: 0.25, 0.25 and 0.75 become 0.2,
// 0.2 and 0.6 of the region, so the release segment starts where the decay ends.
TEST(PadAuditionVoice, EnvelopeFractionsAboveOneAreScaledTogether)
{
    auto start = oneShot(1000);
    // Attack, decay and release add up to 1.25, so each is divided by that sum. The sustain level
    // of 0.5 is a level, not a length, and stays as it is.
    start.adsr = { 0.25, 1.0, 0.25, 0.5, 0.75 };
    auto voice = preparedVoice(constantSample(1000), start);
    const auto out = renderVoice(voice, 1000, 1);

    struct Point
    {
        int sample;
        float gain;
    };
    // Attack rises over samples 0 to 200, decay falls to 0.5 by 400 and release reaches 0 at 1000.
    // At 300 the gain is 1 - 0.5 * 100 / 200 = 0.75, and at 999 one of 600 release steps is left.
    const Point points[] = {
        { 0, 0.0f },     { 100, 0.5f },  { 199, 0.995f }, { 200, 1.0f },   { 300, 0.75f },
        { 399, 0.5025f }, { 400, 0.5f }, { 700, 0.25f },  { 999, 0.5f / 600.0f },
    };
    for (const auto& point : points)
    {
        SCOPED_TRACE(point.sample);
        EXPECT_NEAR(out.getSample(0, point.sample), point.gain, 1e-6f);
    }
}

// Without a release segment, stop() fades over 2 ms of the output rate; with one, over the
// release's length in output samples whatever the read step.
TEST(PadAuditionVoice, StopFadesOverTheReleaseOrTwoMilliseconds)
{
    struct Case
    {
        const char* what;
        double sourceRate;
        double hostRate;
        double releaseFraction;
        int regionLength;
        int fadeSamples;
    };
    // 2 ms at 44.1 kHz is 88.2 samples and is rounded up to 89. A release fraction of 0.24 of
    // 20000 samples is 4800. In the last row the voice reads two frames per output sample, yet the
    // fade still takes 4800 output samples.
    const Case cases[] = {
        { "no release at 48 kHz", 48000.0, 48000.0, 0.0, 20000, 96 },
        { "no release at 96 kHz", 48000.0, 96000.0, 0.0, 20000, 192 },
        { "no release at 44.1 kHz", 44100.0, 44100.0, 0.0, 20000, 89 },
        { "release of 4800", 48000.0, 48000.0, 0.24, 20000, 4800 },
        { "release of 4800 read twice as fast", 96000.0, 48000.0, 0.24, 20000, 4800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto start = oneShot(c.regionLength);
        start.sourceSampleRate = c.sourceRate;
        start.hostSampleRate = c.hostRate;
        start.adsr.releaseFraction = c.releaseFraction;
        auto voice = preparedVoice(constantSample(c.regionLength), start);
        // A hundred frames are rendered first, so the stop falls in the middle of the sound, far
        // from the region's own end and release.
        renderVoice(voice, 100);
        voice.stop();
        const auto out = renderVoice(voice, c.fadeSamples + 10, 1, 37);
        // The first faded sample still has full level and the last one is a single step above 0,
        // so the fade starts without a jump and the silence begins exactly at fadeSamples.
        for (const int p : { 0, 1, c.fadeSamples / 2, c.fadeSamples - 1 })
            EXPECT_NEAR(out.getSample(0, p), 1.0f - static_cast<float>(p) / c.fadeSamples, 1e-6f) << p;
        for (int p = c.fadeSamples; p < c.fadeSamples + 10; ++p)
            ASSERT_EQ(out.getSample(0, p), 0.0f) << p;
        EXPECT_FALSE(voice.isActive());
    }
}

TEST(PadAuditionVoice, ChopSliceFadesInAndOutWithRaisedCosines)
{
    auto start = oneShot(1000);
    start.chopSliceVoice = true;
    auto voice = preparedVoice(constantSample(1000), start);
    // One frame more than the slice is rendered, so the end is passed and the voice can turn
    // inactive.
    const auto out = renderVoice(voice, 1001, 1);

    // The rise takes 144 samples, 3 ms at 48 kHz, and the fall takes the last 48, from 952 on.
    // Halfway, at 72 and at 976, the gain is 0.5. Between the two fades it has to be exactly 1.
    for (int k = 0; k < 144; k += 13)
        EXPECT_NEAR(out.getSample(0, k), (1.0 - std::cos(testPi * k / 144.0)) / 2.0, 1e-6) << k;
    for (int k = 144; k < 952; k += 101)
        EXPECT_EQ(out.getSample(0, k), 1.0f) << k;
    for (int k = 952; k < 1000; k += 7)
        EXPECT_NEAR(out.getSample(0, k), (1.0 + std::cos(testPi * (k - 952) / 48.0)) / 2.0, 1e-6) << k;
    EXPECT_FALSE(voice.isActive());

    // A slice stops with the 2 ms force-kill fade, never with a release.
    auto stopped = preparedVoice(constantSample(1000), start);
    stopped.stop();
    EXPECT_TRUE(stopped.isForceKilling());
}

TEST(PadAuditionVoice, ChannelModesPickOrMixTheSampleChannels)
{
    const auto stereo = makeSample(2, 100, [](int channel, int) { return channel == 0 ? 0.8f : 0.2f; });
    const auto mono = constantSample(100, 0.6f);
    struct Case
    {
        const char* what;
        SharedSampleBuffer sample;
        domain::AudioChannelMode mode;
        int outputs;
        float left;
        float right;
    };
    // A single side sent to both outputs is scaled by about 0.7071, so 0.8 becomes 0.566, while
    // mono takes the average, 0.5. A sample with one channel plays at full level in monoRight.
    // With one output, stereo writes the left channel and drops the right.
    const Case cases[] = {
        { "stereo", stereo, domain::AudioChannelMode::stereo, 2, 0.8f, 0.2f },
        { "mono left", stereo, domain::AudioChannelMode::monoLeft, 2, 0.8f * 0.70710677f, 0.8f * 0.70710677f },
        { "mono right", stereo, domain::AudioChannelMode::monoRight, 2, 0.2f * 0.70710677f, 0.2f * 0.70710677f },
        { "mono", stereo, domain::AudioChannelMode::mono, 2, (0.8f + 0.2f) * 0.5f, (0.8f + 0.2f) * 0.5f },
        { "mono sample, mono right", mono, domain::AudioChannelMode::monoRight, 2, 0.6f, 0.6f },
        { "stereo into one output", stereo, domain::AudioChannelMode::stereo, 1, 0.8f, 0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto start = oneShot(100);
        start.channelMode = c.mode;
        auto voice = preparedVoice(c.sample, start);
        const auto out = renderVoice(voice, 10, c.outputs);
        // The comparison is exact, so the expected values are written as the same float products
        // the voice is meant to form.
        EXPECT_EQ(out.getSample(0, 5), c.left);
        EXPECT_EQ(out.getSample(c.outputs - 1, 5), c.outputs == 1 ? c.left : c.right);
    }
}

TEST(PadAuditionVoice, PanScalesTheFarSide)
{
    struct Case
    {
        int pan;
        float left;
        float right;
    };
    // Only the side away from the pan is lowered, by 1 - |pan| / 100: a pan of 50 leaves the right
    // at 1 and halves the left. Values beyond 100 are limited, so -250 equals -100.
    const Case cases[] = { { 50, 0.5f, 1.0f }, { -50, 1.0f, 0.5f }, { 100, 0.0f, 1.0f }, { -250, 1.0f, 0.0f },
                           { 0, 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pan);
        auto start = oneShot(100);
        start.pan = c.pan;
        auto voice = preparedVoice(constantSample(100), start);
        const auto out = renderVoice(voice, 10);
        EXPECT_EQ(out.getSample(0, 3), c.left);
        EXPECT_EQ(out.getSample(1, 3), c.right);
    }
}

TEST(PadAuditionVoice, ReverseReadsTheRegionBackwards)
{
    auto start = oneShot(100);
    start.reverse = true;
    // The region covers frames 50 to 149 of 200. Read backwards, it starts at frame 149 and its
    // normalized position at 0.75, the upper end.
    start.regionStartSample = 50;
    start.region = { 0.25, 0.75 };
    auto voice = preparedVoice(rampSample(200), start);
    EXPECT_DOUBLE_EQ(voice.normalizedSourcePosition(), 0.75);

    const auto out = renderVoice(voice, 40);
    for (int n = 0; n < 40; ++n)
        ASSERT_EQ(out.getSample(0, n), static_cast<float>(149 - n));
    // Forty of 100 frames use up 0.4 of a region that is 0.5 wide, so the position falls from 0.75
    // to 0.55.
    EXPECT_NEAR(voice.normalizedSourcePosition(), 0.75 - 0.5 * 40.0 / 100.0, 1e-12);

    const auto snapshot = voice.playheadSnapshot(10.0, 0.08);
    EXPECT_LT(snapshot.rate, 0.0);
    // The rate is in normalized positions per second and is negative in reverse: 0.5 * 48000 / 100
    // = 240, with a minus sign.
    EXPECT_NEAR(snapshot.rate, -0.5 * 48000.0 / 100.0, 1e-9);
    EXPECT_NEAR(snapshot.position, 0.55, 1e-12);
}

// --- Loops -------------------------------------------------------------------------------

TEST(PadAuditionVoice, LoopWrapsBetweenItsPointsThroughTheCrossfade)
{
    struct Case
    {
        const char* what;
        double crossfadeSamples;
        std::vector<std::pair<int, float>> expected; // output sample, value read
    };
    // The loop covers frames 20 to 60. Without a crossfade it repeats every 40 frames, at outputs
    // 60 and 100. With one it re-enters at 30 and repeats every 30. At output 89 the main head is
    // at 59 and weighs 0.1, the second is at 29 and weighs 0.9, which gives 32.
    const Case cases[] = {
        { "hard loop", 0.0, { { 59, 59.0f }, { 60, 20.0f }, { 99, 59.0f }, { 100, 20.0f } } },
        // Within the last 10 samples before the end the second head reads from the start:
        // at 55 both weigh 0.5 (55 and 25); the wrap lands after the crossfade, at 30.
        { "crossfade of 10", 10.0, { { 49, 49.0f }, { 55, 40.0f }, { 60, 30.0f }, { 79, 49.0f }, { 89, 59.0f * 0.1f + 29.0f * 0.9f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto start = oneShot(100);
        // The crossfade is set in seconds, so the wanted number of samples is divided by the rate
        // of 48 kHz.
        start.loopSettings = loopOf(0.2, 0.6, c.crossfadeSamples / 48000.0);
        auto voice = preparedVoice(rampSample(100), start);
        const auto out = renderVoice(voice, 200, 1);
        for (const auto& [sample, value] : c.expected)
            EXPECT_NEAR(out.getSample(0, sample), value, 1e-4f) << sample;
        EXPECT_TRUE(voice.isActive());
        EXPECT_TRUE(voice.isLooping());
    }
}

TEST(PadAuditionVoice, LoopEndingAtOrBeforeItsStartPlaysThrough)
{
    // An end equal to the start would leave a loop of length 0, and one before it a negative
    // length. Both are treated as no loop, so the voice plays its 100 frames once and ends.
    for (const double end : { 0.5, 0.3 })
    {
        SCOPED_TRACE(end);
        auto start = oneShot(100);
        start.loopSettings = loopOf(0.5, end);
        auto voice = preparedVoice(rampSample(100), start);
        const auto out = renderVoice(voice, 120, 1);
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ(out.getSample(0, n), static_cast<float>(n));
        EXPECT_EQ(out.getSample(0, 100), 0.0f);
        EXPECT_FALSE(voice.isActive());
    }
}

// A looping voice stopped without a release plays on from where it is to its release point
// and fades out over 2 ms of the sample's rate before it.
TEST(PadAuditionVoice, StoppedLoopPlaysOnToItsReleasePoint)
{
    auto start = oneShot(2000);
    // The loop covers frames 200 to 600 and the release point is 0.5 of 2000, frame 1000, well
    // behind the loop end.
    start.loopSettings = loopOf(0.1, 0.3, 0.0, 0.5);
    auto voice = preparedVoice(constantSample(2000), start);
    renderVoice(voice, 700); // wrapped once: read position 300
    ASSERT_NEAR(voice.readPosition(), 300.0, 1e-9);
    voice.stop();
    // A stop only leaves the loop here: the voice counts as released and no longer loops, but it
    // has not begun to fade.
    EXPECT_TRUE(voice.isReleased());
    EXPECT_FALSE(voice.isLooping());

    const auto out = renderVoice(voice, 800, 1);
    EXPECT_EQ(out.getSample(0, 0), 1.0f);     // position 300
    EXPECT_EQ(out.getSample(0, 603), 1.0f);   // 903, before the fade
    // Output sample n reads frame 300 + n, so the fade starts at 604. At 652 the voice is at frame
    // 952 with 48 of 96 steps left, and at 700 it has reached the release point and is silent.
    EXPECT_NEAR(out.getSample(0, 604), 1.0f, 1e-6f); // 904: (1000 - 904) / 96
    EXPECT_NEAR(out.getSample(0, 652), 48.0f / 96.0f, 1e-6f);
    EXPECT_NEAR(out.getSample(0, 699), 1.0f / 96.0f, 1e-6f);
    EXPECT_EQ(out.getSample(0, 700), 0.0f); // 1000: the release point
    EXPECT_FALSE(voice.isActive());
}

// Stopped inside the crossfade, the second head's weight at that moment fades to 0 over 2 ms.
TEST(PadAuditionVoice, StopInsideTheCrossfadeFadesTheSecondHeadOut)
{
    auto start = oneShot(1000);
    start.loopSettings = loopOf(0.2, 0.6, 40.0 / 48000.0, 1.0); // crossfade 560..600 from 200
    auto voice = preparedVoice(rampSample(1000), start);
    // Here the second head reads frame 220, which is 200 plus the 20 frames already spent in the
    // crossfade. Dropping that head at the stop would make the output jump from 400 to 580.
    renderVoice(voice, 580); // position 580: weight 0.5
    voice.stop();
    const auto out = renderVoice(voice, 200, 1);
    // At the stop both heads weigh 0.5: 580 and 220.
    EXPECT_NEAR(out.getSample(0, 0), 400.0f, 1e-3f);
    // Halfway through the 96-sample exit the second head weighs 0.25: 628 and 268.
    EXPECT_NEAR(out.getSample(0, 48), 628.0f * 0.75f + 268.0f * 0.25f, 1e-2f);
    // Once the exit is over only the main head is left, at 580 + 96 = 676. The voice plays on,
    // because its release point at 1000 has not been reached.
    EXPECT_EQ(out.getSample(0, 96), 676.0f);
    EXPECT_TRUE(voice.isActive());
}

// A released loop voice whose stop fade completes ends there; it never returns to its sustain
// level on the way to its release point.
TEST(PadAuditionVoice, ReleasedLoopVoiceEndsWhenItsStopFadeCompletes)
{
    auto start = oneShot(4000);
    start.adsr.releaseFraction = 0.025; // 100 samples
    // The loop runs from 200 to 600, so after 700 frames the voice stands at 300, and its release
    // point at 4000 is 3700 frames away. The fade of 100 samples ends long before that.
    start.loopSettings = loopOf(0.05, 0.15, 0.0, 1.0);
    auto voice = preparedVoice(constantSample(4000), start);
    renderVoice(voice, 700);
    voice.stop();
    // Both states hold at once: the voice has left its loop and is also fading. The end of the
    // fade has to win over the way to the release point.
    ASSERT_TRUE(voice.isReleased());
    ASSERT_TRUE(voice.isStopping());

    const auto out = renderVoice(voice, 4000, 1);
    for (int p = 0; p < 100; ++p)
        ASSERT_NEAR(out.getSample(0, p), 1.0f - p / 100.0f, 1e-6f) << p;
    // The silence is checked over the whole remaining way, as a gain that returned to sustain
    // after the fade would show up here.
    for (int p = 100; p < 4000; ++p)
        ASSERT_EQ(out.getSample(0, p), 0.0f) << p;
    EXPECT_FALSE(voice.isActive());
}

TEST(PadAuditionVoice, NewLoopSettingsOnASoundingVoice)
{
    // The read position is already past the new loop end: the loop is off, the voice plays on.
    auto start = oneShot(1000);
    start.loopSettings = loopOf(0.1, 0.9);
    auto voice = preparedVoice(rampSample(1000), start);
    renderVoice(voice, 500);
    // At position 500 a loop ending at 400 cannot be entered any more. Wrapping back from there
    // would be an audible jump, so the voice leaves looping and plays to its end.
    voice.applyLoopSettings(loopOf(0.1, 0.4));
    EXPECT_FALSE(voice.isLooping());

    // A loop switched on while playing before its end wraps.
    auto plain = preparedVoice(rampSample(1000), oneShot(1000));
    renderVoice(plain, 100);
    plain.applyLoopSettings(loopOf(0.1, 0.4));
    EXPECT_TRUE(plain.isLooping());
    renderVoice(plain, 400);
    // From position 100 another 400 frames reach 400, wrap to 100 and stop at 200. Without the
    // loop the position would be 500.
    EXPECT_LT(plain.readPosition(), 400.0);

    // A released voice keeps its loop state and only moves its release point.
    auto released = preparedVoice(constantSample(1000), [] {
        auto s = oneShot(1000);
        s.loopSettings = loopOf(0.1, 0.4, 0.0, 1.0);
        return s;
    }());
    renderVoice(released, 100);
    released.stop();
    // The new release point, frame 200, lies before the new loop end at 300, so it is raised to
    // 300. From position 100 that is output 200, and output 150 is still inside the fade.
    released.applyLoopSettings(loopOf(0.1, 0.3, 0.0, 0.2));
    EXPECT_FALSE(released.isLooping());
    const auto out = renderVoice(released, 400, 1);
    EXPECT_EQ(out.getSample(0, 200), 0.0f); // ended at 300: the release point is the loop end
    EXPECT_NE(out.getSample(0, 150), 0.0f);
}

// --- Paths and character -----------------------------------------------------------------

// The fast one-shot path gives what the general path gives, bit for bit.
TEST(PadAuditionVoice, FastOneShotPathMatchesTheGeneralPathBitForBit)
{
    struct Rates
    {
        double source;
        double host;
        double pitch;
    };
    // The steps range from about 0.23 to 3.26 frames. The slowest voice is still playing after
    // 8000 outputs while the others have ended, so both outcomes are compared.
    const Rates rates[] = { { 48000.0, 48000.0, 1.0 }, { 44100.0, 48000.0, 1.0 }, { 96000.0, 44100.0, 1.4983 },
                            { 22050.0, 48000.0, 0.5 } };
    const int pans[] = { -70, 0, 35 };
    const domain::AudioChannelMode modes[] = { domain::AudioChannelMode::stereo, domain::AudioChannelMode::monoLeft,
                                               domain::AudioChannelMode::monoRight, domain::AudioChannelMode::mono };
    const auto stereo = makeSample(2, 3000, [](int channel, int frame) {
        return static_cast<float>(std::sin(0.01 * frame * (channel + 1)) * 0.7);
    });
    const auto mono = makeSample(1, 3000, [](int, int frame) { return static_cast<float>(std::cos(0.02 * frame)); });

    MixerChannelRoute route;
    // A gain and a pan that are not neutral make each factor matter. Multiplying floats in another
    // order could change the last bit and fail the comparison.
    route.gain = 0.8f;
    route.pan = 0.3f;
    for (const auto& rate : rates)
        for (const int pan : pans)
            for (const auto mode : modes)
                for (const auto& sample : { stereo, mono })
                    for (const int outputs : { 1, 2, 3 })
                    {
                        SCOPED_TRACE(testing::Message() << rate.source << "/" << rate.host << " x" << rate.pitch
                                                        << " pan " << pan << " mode " << static_cast<int>(mode)
                                                        << " channels " << sample->getNumChannels() << " outputs "
                                                        << outputs);
                        auto start = oneShot(3000);
                        start.sourceSampleRate = rate.source;
                        start.hostSampleRate = rate.host;
                        start.pitchRatio = rate.pitch;
                        start.pan = pan;
                        start.channelMode = mode;
                        start.velocityGain = 0.73f;
                        // A sustain level below 1 without other envelope segments is just a
                        // constant gain, so the fast path must accept it and apply it.
                        start.adsr.sustainLevel = 0.9;
                        auto fast = preparedVoice(sample, start);
                        // The copy is made before anything is rendered, so both voices start from
                        // the same state.
                        auto general = fast;
                        // The comparison means nothing for a voice the fast path would not be used
                        // for, so this is required first.
                        ASSERT_TRUE(fast.canUseFastOneShotRenderPath());

                        juce::AudioBuffer<float> fastOut(outputs, 8000);
                        juce::AudioBuffer<float> generalOut(outputs, 8000);
                        fastOut.clear();
                        generalOut.clear();
                        MixerStereoPeak fastPeak;
                        MixerStereoPeak generalPeak;
                        // Sixteen blocks of 500 make both paths carry their position from one call
                        // to the next, and the voices that end do so partway through a block.
                        for (int at = 0; at < 8000; at += 500)
                        {
                            fast.renderFastOneShot(fastOut, at, 500, route, false, &fastPeak);
                            general.renderGeneralPath(generalOut, at, 500, route, false, &generalPeak);
                        }
                        for (int channel = 0; channel < outputs; ++channel)
                            for (int n = 0; n < 8000; ++n)
                                ASSERT_EQ(fastOut.getSample(channel, n), generalOut.getSample(channel, n))
                                    << channel << ":" << n;
                        // Peak, activity and position are compared as well, since a later block
                        // and the meters build on them even where the samples agree.
                        EXPECT_EQ(fastPeak, generalPeak);
                        EXPECT_EQ(fast.isActive(), general.isActive());
                        EXPECT_EQ(fast.readPosition(), general.readPosition());
                    }
}

// A voice renders, at every block size, the samples and peaks the general path gives one
// frame at a time, through every fade, ramp, loop point, crossfade, stop and end at any rate:
// its block-wise runs stop at each and pick up after it exactly where frame by frame would, and
// give the same samples when no peak is measured.
TEST(PadAuditionVoice, EveryBlockSizeRendersWhatFrameByFrameRenders)
{
    struct Case
    {
        const char* what;
        std::function<void(PadVoiceStart&)> set;
        int stopAt; // output frame of a stop, or -1
        int outputs;
    };
    const auto sample = makeSample(2, 6000, [](int channel, int frame) {
        return static_cast<float>(std::sin(0.013 * frame * (channel + 1)) * 0.8 + 0.1 * std::cos(0.31 * frame));
    });
    // Each row adds one such change. In the stopped crossfade row at pitch 1, output frame 3300 is
    // about source frame 3032, inside the crossfade that leads up to frame 3300, so the stop
    // really meets two heads.
    const Case cases[] = {
        { "one-shot", [](PadVoiceStart&) {}, -1, 2 },
        { "three outputs", [](PadVoiceStart&) {}, -1, 3 },
        { "envelope", [](PadVoiceStart& s) { s.adsr.attackFraction = 0.1; s.adsr.decayFraction = 0.2; s.adsr.sustainLevel = 0.6; s.adsr.releaseFraction = 0.3; }, -1, 2 },
        { "edge fades", [](PadVoiceStart& s) { s.fadeInSamples = 300; s.fadeOutSamples = 700; }, -1, 2 },
        { "hard loop", [](PadVoiceStart& s) { s.loopSettings = loopOf(0.2, 0.55); }, -1, 2 },
        { "crossfaded loop", [](PadVoiceStart& s) { s.loopSettings = loopOf(0.2, 0.55, 0.004); }, -1, 2 },
        { "loop stopped in its crossfade", [](PadVoiceStart& s) { s.loopSettings = loopOf(0.2, 0.55, 0.02, 0.8); s.adsr.releaseFraction = 0.1; }, 3300, 2 },
        { "loop stopped", [](PadVoiceStart& s) { s.loopSettings = loopOf(0.1, 0.3, 0.002, 0.7); }, 2500, 2 },
        { "reversed loop", [](PadVoiceStart& s) { s.reverse = true; s.loopSettings = loopOf(0.3, 0.6, 0.003); }, -1, 2 },
        { "chop slice", [](PadVoiceStart& s) { s.chopSliceVoice = true; }, -1, 2 },
        { "released one-shot", [](PadVoiceStart& s) { s.adsr.releaseFraction = 0.2; }, 1800, 2 },
        { "mono mix", [](PadVoiceStart& s) { s.channelMode = domain::AudioChannelMode::mono; s.fadeOutSamples = 400; }, -1, 2 },
        { "left at -3 dB", [](PadVoiceStart& s) { s.channelMode = domain::AudioChannelMode::monoLeft; s.loopSettings = loopOf(0.2, 0.4); }, -1, 1 },
    };
    // The rates alone give a step of 0.91875, so even pitch 1 reads between frames. The ratios put
    // fade and loop borders at many different fractions of a frame.
    const double pitches[] = { 1.0, 0.7, 1.6, 2.7, 0.5, 2.0, 1.2599210498948732, 0.79370052598409979 };
    for (const auto& c : cases)
        for (const double pitch : pitches)
        {
            SCOPED_TRACE(testing::Message() << c.what << " x" << pitch);
            auto start = oneShot(6000);
            start.sourceSampleRate = 44100.0;
            start.pitchRatio = pitch;
            start.pan = 30;
            start.velocityGain = 0.8f;
            // Runs after the shared settings, so a row can add to them or replace them.
            c.set(start);
            // The slowest one-shot needs about 13062 output frames for its 6000 source frames, so
            // 14000 is enough for it to end as well.
            constexpr int frames = 14000;
            // A null peak renders as the engine does, measuring none.
            const auto renderIn = [&](int blockSize, MixerStereoPeak* peak, bool frameByFrame) {
                auto voice = preparedVoice(sample, start);
                juce::AudioBuffer<float> out(c.outputs, frames);
                out.clear();
                MixerChannelRoute route;
                route.gain = 0.9f;
                for (int at = 0; at < frames;)
                {
                    // Cuts the block that would run past the stop, so the stop falls on the same
                    // output frame at each block size. With blocks of 500 and a stop at 3300, the
                    // seventh block has 300 frames. A value of -1 is never ahead of `at` and cuts
                    // nothing.
                    const int end = c.stopAt > at ? std::min(at + blockSize, c.stopAt) : at + blockSize;
                    const int count = std::min(end, frames) - at;
                    if (frameByFrame)
                        voice.renderFrameByFrame(out, at, count, route, false, peak);
                    else if (peak != nullptr)
                        voice.render(out, at, count, route, false, *peak);
                    else
                        voice.render(out, at, count, route, false);
                    at += count;
                    if (at == c.stopAt)
                        voice.stop();
                }
                return out;
            };
            MixerStereoPeak expectedPeak;
            const auto expected = renderIn(4096, &expectedPeak, true);
            // A size of 1 puts a block border after every frame, while 7 and 500 place borders at
            // odd points inside fades and loops.
            for (const int blockSize : { 1, 7, 64, 500, 4096 })
                for (const bool metered : { true, false })
                {
                    SCOPED_TRACE(testing::Message() << blockSize << (metered ? "" : " unmetered"));
                    MixerStereoPeak peak;
                    const auto rendered = renderIn(blockSize, metered ? &peak : nullptr, false);
                    for (int channel = 0; channel < c.outputs; ++channel)
                        for (int n = 0; n < frames; ++n)
                            ASSERT_EQ(rendered.getSample(channel, n), expected.getSample(channel, n)) << channel << ":" << n;
                    // One peak object is passed through all blocks of a run, so it covers the
                    // whole run and does not depend on how it was cut.
                    if (metered)
                        EXPECT_EQ(peak, expectedPeak);
                }
        }
}

// A settings change keeps the Tessik processors' state; the voice's output is exactly what
// one processor gives when its settings change at the same sample.
TEST(PadAuditionVoice, CharacterSettingsChangeKeepsTheProcessorState)
{
    domain::CharacterEngineState tessik;
    tessik.activeEngine = domain::CharacterEngine::tessik;
    tessik.tessik = { 80, 70, 60, 50, 90 };
    auto changed = tessik;
    changed.tessik = { 150, 20, 99, 10, 99 };

    auto start = oneShot(2000);
    start.characterEngineState = tessik;
    // Both channels carry the same wave, so a single reference processor can stand for the left
    // and the right one.
    const auto sample = makeSample(2, 2000, [](int, int frame) { return static_cast<float>(std::sin(0.05 * frame)); });
    auto voice = preparedVoice(sample, start);

    TessikCharacterProcessor reference;
    reference.reset(48000.0);
    reference.setSettings(tessik.tessik);
    // The reference needs the same pitch ratio of 1 and key of 60 as the voice, as its output is
    // compared bit for bit.
    reference.setPitchContext(1.0, 60);

    const auto first = renderVoice(voice, 500);
    voice.applyCharacterEngineState(changed);
    const auto second = renderVoice(voice, 500);
    for (int n = 0; n < 1000; ++n)
    {
        // The reference changes its settings before it processes sample 500, the first one the
        // voice renders after its own change. Its inner state is not reset, so a reset in the
        // voice would show as a difference.
        if (n == 500)
            reference.setSettings(changed.tessik);
        const float expected = reference.processSample(sample->getSample(0, n));
        const auto& out = n < 500 ? first : second;
        ASSERT_EQ(out.getSample(0, n % 500), expected) << n;
        ASSERT_EQ(out.getSample(1, n % 500), expected) << n; // both channels' processors agree, noise included
    }
}

TEST(PadAuditionVoice, SwitchingEnginesResetsTheProcessorsItLeavesAndEnters)
{
    domain::CharacterEngineState tessik;
    tessik.activeEngine = domain::CharacterEngine::tessik;
    domain::CharacterEngineState pallo;
    pallo.activeEngine = domain::CharacterEngine::pallo;
    pallo.palloRateMode = domain::PalloRateMode::lofi;

    auto start = oneShot(3000);
    start.characterEngineState = tessik;
    const auto sample = makeSample(1, 3000, [](int, int frame) { return static_cast<float>(std::sin(0.03 * frame)); });
    auto voice = preparedVoice(sample, start);
    renderVoice(voice, 500);
    // Visiting another engine for 500 frames separates this from a mere settings change: here the
    // old processor state has to be given up.
    voice.applyCharacterEngineState(pallo);
    renderVoice(voice, 500);
    voice.applyCharacterEngineState(tessik);
    const auto out = renderVoice(voice, 300, 1);

    // Back on Tessik from a fresh processor, not from where it was left.
    TessikCharacterProcessor fresh;
    fresh.reset(48000.0);
    fresh.setSettings(tessik.tessik);
    // Only the processor starts afresh, the voice does not: it has played 1000 frames by now, so
    // the comparison reads the sample from frame 1000 on.
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(out.getSample(0, n), fresh.processSample(sample->getSample(0, 1000 + n))) << n;
}

// --- Queries ------------------------------------------------------------------------------

TEST(PadAuditionVoice, SequencerOccurrencesAreMatchedAndReleasedOnlyWithGateRelease)
{
    auto start = oneShot(1000);
    start.source = PadTriggerSource::sequencer;
    start.eventId = 7;
    start.tick = 96;
    start.gateRelease = false;
    auto oneShotVoice = preparedVoice(constantSample(1000), start);
    // An occurrence is an event id together with a tick, and both have to match: the same event
    // one tick later is another note.
    EXPECT_TRUE(oneShotVoice.matchesSequencerOccurrence(7, 96));
    EXPECT_FALSE(oneShotVoice.matchesSequencerOccurrence(7, 97));
    // Without gateRelease the note plays to its own end, so the release call must leave the voice
    // untouched even though the occurrence matches.
    oneShotVoice.releaseSequencerOccurrence(7, 96);
    EXPECT_FALSE(oneShotVoice.isForceKilling());

    start.gateRelease = true;
    auto gated = preparedVoice(constantSample(1000), start);
    gated.releaseSequencerOccurrence(7, 96);
    EXPECT_TRUE(gated.isForceKilling());

    // The same id and tick on a manual voice must not match, or the sequencer could release a pad
    // played by hand.
    start.source = PadTriggerSource::manual;
    auto manual = preparedVoice(constantSample(1000), start);
    EXPECT_FALSE(manual.matchesSequencerOccurrence(7, 96));
}

TEST(PadAuditionVoice, PlayheadOfALoopingVoiceWrapsIntoItsLoop)
{
    auto start = oneShot(100);
    start.regionStartSample = 100;
    // The region is the second half of the sample, so loop points 0.6 and 0.8 are region samples
    // 20 and 60: (0.6 - 0.5) / 0.5 * 100 = 20.
    start.region = { 0.5, 1.0 };
    start.loopSettings = loopOf(0.6, 0.8);
    auto voice = preparedVoice(constantSample(200), start);
    renderVoice(voice, 70); // past the loop end at region sample 60: wrapped to 30
    const auto snapshot = voice.playheadSnapshot(5.0, std::nan(""));
    EXPECT_TRUE(snapshot.active);
    EXPECT_TRUE(snapshot.loopActive);
    // The snapshot gives the loop points and the position on the scale of the whole sample. Region
    // sample 30 is therefore shown as 0.65, between 0.6 and 0.8.
    EXPECT_DOUBLE_EQ(snapshot.loopStart, 0.6);
    EXPECT_DOUBLE_EQ(snapshot.loopEnd, 0.8);
    EXPECT_DOUBLE_EQ(snapshot.position, 0.5 + 0.5 * 30.0 / 100.0);
    EXPECT_DOUBLE_EQ(snapshot.rate, 0.5 * 48000.0 / 100.0);
    EXPECT_EQ(snapshot.time, 5.0);
    // A horizon that is not a number is replaced by 0.1, while the time is passed through as
    // given.
    EXPECT_EQ(snapshot.horizon, 0.1);
}

} // namespace
} // namespace nolk::audio::test
