/*
 * Pins down the small calculations behind the sample edits: regions to frames, beats to ticks,
 * ticks to frames at a tempo, the pad label used for resampling, and equality of two sample
 * sources. Most checks are tables of inputs and results that concentrate on limits, rounding and
 * refused values. The two conversions for stretching follow one another, beats to ticks and then
 * ticks to frames, and both use 0 to say that the input is unusable.
 */
#include "runtime/PadSampleEditRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace nolk::runtime
{
namespace
{

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
const double nan = std::nan("");
const double inf = std::numeric_limits<double>::infinity();

TEST(PadSampleRangeTest, RegionsBecomeFrameRanges)
{
    struct Case
    {
        std::int64_t length;
        double start;
        double end;
        std::int64_t expectedStart;
        std::int64_t expectedEnd;
    };
    // The end is exclusive, so 0..44100 is the whole sample. Start is kept between 0 and the last
    // frame, and end is raised to at least 1, but not to start + 1. A very narrow region can
    // therefore still give an empty range, as 22050..22050 shows, and callers have to expect that.
    for (const auto& c : std::vector<Case> {
             { 44100, 0.25, 0.75, 11025, 33075 },
             { 44100, 0.0, 1.0, 0, 44100 },
             { 3, 0.5, 1.0, 2, 3 },               // 1.5 rounds away from zero
             { 44100, 0.5, 0.5000001, 22050, 22050 }, // empty
             { 100, 1.0, 1.0, 99, 100 },          // start kept inside
             { 0, 0.2, 0.8, 0, 1 },               // no frames: end raised to 1
             { 100, -0.5, 0.0, 0, 1 },
         })
    {
        domain::AudioSampleSource source;
        source.metadata.lengthInSamples = c.length;
        source.playback.region = { c.start, c.end };
        const auto range = padSampleRangeFor(source);
        EXPECT_EQ(range.start, c.expectedStart) << c.length << " " << c.start << ".." << c.end;
        EXPECT_EQ(range.end, c.expectedEnd) << c.length << " " << c.start << ".." << c.end;
    }
}

TEST(PadSampleEditRulesTest, BeatsBecomeTicks)
{
    // One beat is 96 ticks, so 4 beats give 384.
    EXPECT_EQ(stretchTicksForBeats(4.0), 384);
    EXPECT_EQ(stretchTicksForBeats(0.25), 24);
    // 0.001 beats would be 0.096 ticks; a positive length never shrinks to 0, because 0 means
    // refused.
    EXPECT_EQ(stretchTicksForBeats(0.001), 1);
    // A finite length that is too large is capped at the highest count, while infinity is refused
    // below.
    EXPECT_EQ(stretchTicksForBeats(1.0e300), int64Max);
    for (const double refused : { 0.0, -1.0, nan, inf, -inf })
        EXPECT_EQ(stretchTicksForBeats(refused), 0) << refused;
}

TEST(PadSampleEditRulesTest, TicksBecomeFramesAtTheTempo)
{
    struct Case
    {
        std::int64_t ticks;
        double rate;
        double tempo;
        std::int64_t expected;
    };
    // Frames are ticks / 96 * 60 / tempo * rate: 96 ticks at 120 BPM last 0.5 s, or 22050 frames
    // at 44100 Hz. Tempos from 20 to 320 are accepted with both ends included, so 19.9 and 320.1
    // give 0. A result too large for the count also gives 0, unlike the beat conversion, which
    // caps it.
    for (const auto& c : std::vector<Case> {
             { 96, 44100.0, 120.0, 22050 },
             { 384, 48000.0, 60.0, 192000 },
             { 96, 44100.0, 20.0, 132300 },
             { 96, 44100.0, 320.0, 8269 },   // 8268.75 rounds up
             { 1, 1.0, 320.0, 1 },           // below one frame: one frame
             { 96, 44100.0, 19.9, 0 },
             { 96, 44100.0, 320.1, 0 },
             { 96, 44100.0, nan, 0 },
             { 0, 44100.0, 120.0, 0 },
             { -96, 44100.0, 120.0, 0 },
             { 96, 0.0, 120.0, 0 },
             { 96, nan, 120.0, 0 },
             { int64Max, 1.0e9, 20.0, 0 },   // more frames than a count can hold
         })
        EXPECT_EQ(timelineAudioTargetSamples(c.ticks, c.rate, c.tempo), c.expected)
            << c.ticks << " ticks " << c.rate << " Hz " << c.tempo << " BPM";
}

TEST(PadSampleEditRulesTest, ResampleLabelNamesGroupAndPad)
{
    EXPECT_EQ(padResampleLabel(domain::PadTrackId { domain::GroupId { 2 }, 11 }), "G2P11");
    // An id made from free text has no group or pad number, so both parts of the label fall back
    // to 0.
    EXPECT_EQ(padResampleLabel(domain::PadTrackId { std::string("odd") }), "G0P0");
}

// The optional choke group and analysis are filled in so that the tests can also take them away.
domain::AudioSampleSource fullSource()
{
    domain::AudioSampleSource source;
    source.asset = { "id", "assets/id.wav", "Kick", "wav", "hash" };
    source.metadata = { 44100.0, 2, 44100, 1.0 };
    source.playback.region = { 0.1, 0.9 };
    source.playback.loop.loopActive = true;
    source.playback.voice.chokeGroup = 3;
    source.analysis = domain::AudioSampleAnalysis {};
    source.analysis->bpm = 120.0;
    source.chop.cueCount = 2;
    source.chop.cuePositionsNormalized[1] = 0.5;
    return source;
}

TEST(AudioSampleSourceEqualsTest, EveryPlayedFieldCounts)
{
    const auto base = fullSource();
    EXPECT_TRUE(audioSampleSourceEquals(base, base));

    const std::vector<std::pair<const char*, std::function<void(domain::AudioSampleSource&)>>> changes {
        { "asset id", [](auto& s) { s.asset.assetId = "other"; } },
        { "content hash", [](auto& s) { s.asset.contentHash = "other"; } },
        { "length", [](auto& s) { s.metadata.lengthInSamples = 1; } },
        { "region end", [](auto& s) { s.playback.region.endNormalized = 0.8; } },
        { "pitch", [](auto& s) { s.playback.pitchSemitones = 2; } },
        { "attack", [](auto& s) { s.playback.adsr.attackFraction = 0.1; } },
        { "loop active", [](auto& s) { s.playback.loop.loopActive = false; } },
        { "loop release", [](auto& s) { s.playback.loop.loopReleaseNormalized = 0.9; } },
        { "reverse", [](auto& s) { s.playback.reverse = true; } },
        { "choke group", [](auto& s) { s.playback.voice.chokeGroup.reset(); } },
        { "mute group", [](auto& s) { s.playback.muteGroup = 4; } },
        { "analysis gone", [](auto& s) { s.analysis.reset(); } },
        { "analysis bpm", [](auto& s) { s.analysis->bpm = 121.0; } },
        { "cue count", [](auto& s) { s.chop.cueCount = 1; } },
        { "cue position", [](auto& s) { s.chop.cuePositionsNormalized[1] = 0.6; } },
    };
    // Every entry changes a single field, so a failure names the one that the comparison misses.
    // Both orders are tried because an optional value may be absent on either side.
    for (const auto& [name, change] : changes)
    {
        auto changed = base;
        change(changed);
        EXPECT_FALSE(audioSampleSourceEquals(base, changed)) << name;
        EXPECT_FALSE(audioSampleSourceEquals(changed, base)) << name;
    }
}

TEST(AudioSampleSourceEqualsTest, CuesBeyondTheCountAreIgnoredAndNaNNeverMatches)
{
    const auto base = fullSource();
    auto unusedCue = base;
    // Only two cues are valid, so slot 5 is leftover storage and must not make two sources differ.
    unusedCue.chop.cuePositionsNormalized[5] = 0.75;
    EXPECT_TRUE(audioSampleSourceEquals(base, unusedCue));

    auto withNaN = base;
    withNaN.playback.region.startNormalized = nan;
    // NaN is unequal even to itself, so a source that holds one does not match its own copy; a
    // shortcut for identical objects would break this.
    EXPECT_FALSE(audioSampleSourceEquals(withNaN, withNaN));
    // Starting again from base leaves the duration as the only NaN.
    withNaN = base;
    withNaN.metadata.durationSeconds = nan;
    EXPECT_FALSE(audioSampleSourceEquals(withNaN, withNaN));
}

} // namespace
} // namespace nolk::runtime
