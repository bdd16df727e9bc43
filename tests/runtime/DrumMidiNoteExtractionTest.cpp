// The drum detector: onsets, candidates and the four classes.
#include "MidiExtractionAudioFixtures.h"
#include "runtime/DrumMidiNoteExtraction.h"

#include <gtest/gtest.h>

#include <set>

namespace nolk::runtime
{
namespace
{

using test::analysisAudioOf;
using test::kicksAt;

// One hit can give several notes at the same tick, one for each class it fits. The set counts them
// as one, so its size is the number of separate hits.
std::set<std::int64_t> startTicksOf(const std::vector<TimelineAudioMidiExtractionNote>& notes)
{
    std::set<std::int64_t> ticks;
    for (const auto& note : notes)
        ticks.insert(note.startTick);
    return ticks;
}

TEST(DrumMidiNoteExtractionTest, FourKicksHalfASecondApartGiveFourKickNotes)
{
    const auto audio = analysisAudioOf(kicksAt({ 0.0, 0.5, 1.0, 1.5 }), 2.0);
    // With 384 ticks for 2 s there are 192 to the second, so half a second is 96 ticks.
    const auto notes = extractDrumMidiNotes(audio, 384, nullptr);

    ASSERT_EQ(notes.size(), 4u);
    const std::int64_t expectedTicks[] = { 0, 96, 192, 288 };
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].key, 60);
        // Two ticks are about 10 ms, the room left for where the detector places an onset.
        EXPECT_NEAR(static_cast<double>(notes[i].startTick), static_cast<double>(expectedTicks[i]), 2.0);
        EXPECT_EQ(notes[i].lengthTicks, 24); // 0.125 s of 2 s over 384 ticks
        EXPECT_GE(notes[i].velocity, 45);
        EXPECT_LE(notes[i].velocity, 127);
        EXPECT_GE(notes[i].confidence, 0.66);
    }
}

TEST(DrumMidiNoteExtractionTest, GivesNothingForTooLittleAudioOrNearSilence)
{
    auto tooShort = analysisAudioOf(kicksAt({ 0.0 }), 255.0 / 11025.0);
    // Confirms the length first, so that an empty result can be put down to the 255 samples.
    ASSERT_EQ(tooShort.samples.size(), 255u);
    EXPECT_TRUE(extractDrumMidiNotes(tooShort, 384, nullptr).empty());

    auto quiet = analysisAudioOf([](double t) { return 0.0001 * test::kickBurst(t) / 0.8; }, 2.0);
    // The stored peak is set by hand to the scaled level of the signal.
    quiet.peak = 0.0001f;
    EXPECT_TRUE(extractDrumMidiNotes(quiet, 384, nullptr).empty());

    // One audio clip serves three calls. The last one finds notes, which shows that the empty
    // results before it come from the zero length and from the cancel flag, not from the sound.
    const auto loud = analysisAudioOf(kicksAt({ 0.0 }), 2.0);
    EXPECT_TRUE(extractDrumMidiNotes(loud, 0, nullptr).empty());
    std::atomic<bool> cancelled { true };
    EXPECT_TRUE(extractDrumMidiNotes(loud, 384, &cancelled).empty());
    EXPECT_FALSE(extractDrumMidiNotes(loud, 384, nullptr).empty());
}

TEST(DrumMidiNoteExtractionTest, OnsetsCloserThan45MillisecondsGiveOneCandidate)
{
    // 30 ms apart: one hit. 60 ms apart: two.
    const auto close = extractDrumMidiNotes(analysisAudioOf(kicksAt({ 0.5, 0.53 }), 2.0), 3840, nullptr);
    // With 1920 ticks to the second, 30 ms is about 58 ticks and 60 ms about 115. Two separate
    // hits therefore could not fall on one tick by rounding, and a single tick means that they
    // were joined.
    EXPECT_EQ(startTicksOf(close).size(), 1u);

    const auto apart = extractDrumMidiNotes(analysisAudioOf(kicksAt({ 0.5, 0.56 }), 2.0), 3840, nullptr);
    EXPECT_EQ(startTicksOf(apart).size(), 2u);
}

TEST(DrumMidiNoteExtractionTest, NotesAreSortedByTickThenKeyAndEndWithTheClip)
{
    // A hit 60 ms before the end of a 2 s clip: its 0.125 s note is cut at the clip's end.
    const auto notes = extractDrumMidiNotes(analysisAudioOf(kicksAt({ 0.2, 1.94 }), 2.0), 384, nullptr);
    ASSERT_FALSE(notes.empty());
    // Both comparisons are strict, so this also rules out two notes with the same tick and key.
    for (std::size_t i = 1; i < notes.size(); ++i)
        EXPECT_TRUE(notes[i - 1].startTick < notes[i].startTick
                    || (notes[i - 1].startTick == notes[i].startTick && notes[i - 1].key < notes[i].key));
    const auto& last = notes.back();
    // The hit at 1.94 s falls near tick 372, which leaves about 12 of the usual 24 ticks.
    EXPECT_EQ(last.startTick + last.lengthTicks, 384);
    EXPECT_LT(last.lengthTicks, 24);
}

TEST(DrumHitClassificationTest, EachHitGetsItsClassesAndAtLeastTheOtherNote)
{
    DrumHitFeatures nothingFits; // no low end, no brightness, no transient
    DrumHitFeatures kick;
    kick.low85 = 0.3;
    kick.low170 = 0.5;
    kick.lowRatio = 1.0;
    kick.lowLevel = 1.0;
    kick.transient = 1.0;
    kick.relativePeak = 1.0;
    kick.zeroCrossingRate = 0.01;
    kick.brightness = 0.05;
    DrumHitFeatures hat;
    hat.brightness = 1.0;
    hat.transient = 1.0;
    hat.shortness = 1.0;
    hat.relativePeak = 0.5;
    // Keeps the kick's features and adds body and decay, with less weight in the low end, so that
    // both classes fit the same hit.
    DrumHitFeatures kickAndSnare = kick;
    kickAndSnare.lowRatio = 0.7;
    kickAndSnare.bodyLevel = 1.0;
    kickAndSnare.brightness = 0.3;
    kickAndSnare.decay = 1.0;

    struct Case
    {
        const char* name;
        DrumHitFeatures features;
        std::vector<std::int32_t> keys;
    };
    // The keys stand for the classes: 60 kick, 61 snare, 62 hi-hat and 63 other. Comparing whole
    // lists also checks their order and that no extra class was added; the other note comes only
    // when nothing else fits.
    for (const auto& c : { Case { "nothing fits", nothingFits, { 63 } }, Case { "kick", kick, { 60 } },
                           Case { "hi-hat", hat, { 62 } }, Case { "kick and snare", kickAndSnare, { 60, 61 } } })
    {
        SCOPED_TRACE(c.name);
        const auto notes = classifyDrumHit(c.features, 1.0);
        std::vector<std::int32_t> keys;
        for (const auto& note : notes)
            keys.push_back(note.key);
        EXPECT_EQ(keys, c.keys);
    }

    // A hit that fits nothing carries the other score: 0.16 × (1 − lowRatio) here.
    const auto other = classifyDrumHit(nothingFits, 1.0);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NEAR(other[0].strength, 0.16, 1e-12);
    EXPECT_DOUBLE_EQ(other[0].durationSeconds, 0.095);
}

} // namespace
} // namespace nolk::runtime
