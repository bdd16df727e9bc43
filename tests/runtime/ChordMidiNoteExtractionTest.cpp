// The chord detector: window layout, chord naming from a chroma, segments and their notes.
#include "MidiExtractionAudioFixtures.h"
#include "runtime/ChordEstimation.h"
#include "runtime/ChordMidiNoteExtraction.h"
#include "runtime/ChordSegments.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using Keys = std::vector<std::int32_t>;

// Pitch classes count from C as 0. Those not listed stay at zero, and the weights are used as
// given, without scaling them to a sum of 1.
Chroma chromaOf(std::initializer_list<std::pair<int, double>> weights)
{
    Chroma chroma {};
    for (const auto& [pitchClass, weight] : weights)
        chroma[static_cast<std::size_t>(pitchClass)] = weight;
    return chroma;
}

// Spells a chord upward from its root in the octave of key 60 without folding the upper notes
// back. Root 9 with intervals 0, 3, 7 and 10 gives 69, 72, 76 and 79.
Keys chordKeysOf(const ChordEstimate& chord)
{
    Keys keys;
    for (const auto interval : chord.intervals)
        keys.push_back(60 + chord.root + interval);
    return keys;
}

ChordEstimate chord(std::int32_t root, std::vector<std::int32_t> intervals, double score = 0.8, double margin = 0.2)
{
    return ChordEstimate { std::move(intervals), root, score, margin };
}

// A bar is 384 ticks, so the segment is the part of the source that falls on 192 ticks, held
// between 0.32 and 1.25 s. The window is at most 8192 samples and the hop a third of it, rounded
// down.
TEST(ChordWindowLayoutTest, SegmentIsHalfABarOfTheClipWithinLimits)
{
    struct Case
    {
        const char* name;
        double duration;
        std::int64_t lengthTicks;
        double segment;
        std::int32_t window;
        std::int32_t hop;
    };
    // First row: 4 s × 192 / 768 = 1 s, which is 11025 samples and is cut to 8192. Second row: 50
    // s is cut to 1.25. The last two both come to 0.05 s and are raised to 0.32 s, or 3528 samples
    // with a hop of 1176.
    const Case cases[] = {
        { "two bars at 120 BPM", 4.0, 768, 1.0, 8192, 2730 },
        { "long source on a short span", 100.0, 384, 1.25, 8192, 2730 },
        { "short source on a long span", 1.0, 3840, 0.32, 3528, 1176 },
        { "0.1 s half bar: at least 1024 samples", 0.1, 384, 0.32, 3528, 1176 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto layout = chordWindowLayout(c.duration, c.lengthTicks, 11025.0);
        EXPECT_DOUBLE_EQ(layout.segmentSeconds, c.segment);
        EXPECT_EQ(layout.windowLength, c.window);
        EXPECT_EQ(layout.hop, c.hop);
    }
    // At 2000 Hz the shortest segment has only 640 samples, so the window is raised to 1024. A
    // third of that would be 341, and the hop is raised to 384.
    EXPECT_EQ(chordWindowLayout(0.32, 384, 2000.0).windowLength, 1024);
    EXPECT_EQ(chordWindowLayout(0.32, 384, 2000.0).hop, 384);
}

TEST(ChordEstimationTest, NamesChordsFromTheirPitchClasses)
{
    struct Case
    {
        const char* name;
        Chroma chroma;
        Keys keys;
    };
    // A minor seventh has the same four pitch classes as C major sixth, and D minor seventh the
    // same as F major sixth. The double weight on A and on D is what marks the root.
    const Case cases[] = {
        // The first four-note shape on C scores 1.198 with no margin: the dominant seventh.
        { "all on C", chromaOf({ { 0, 1.0 } }), { 60, 64, 67, 70 } },
        { "A minor seventh", chromaOf({ { 9, 0.4 }, { 0, 0.2 }, { 4, 0.2 }, { 7, 0.2 } }), { 69, 72, 76, 79 } },
        { "D minor seventh", chromaOf({ { 2, 0.4 }, { 5, 0.2 }, { 9, 0.2 }, { 0, 0.2 } }), { 62, 65, 69, 72 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto found = estimateChordFromChroma(c.chroma);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(chordKeysOf(*found), c.keys);
    }

    const auto allOnC = estimateChordFromChroma(chromaOf({ { 0, 1.0 } }));
    EXPECT_NEAR(allOnC->score, 1.198, 1e-12);
    EXPECT_EQ(allOnC->margin, 0.0);
}

// With equal weights no root stands out, and even the more lenient peak search must give up
// instead of naming some arbitrary chord.
TEST(ChordEstimationTest, FindsNoChordInAFlatOrEmptyChroma)
{
    Chroma flat;
    flat.fill(1.0 / 12.0);
    EXPECT_FALSE(estimateChordFromChroma(flat).has_value());
    EXPECT_FALSE(estimateChordFromChromaPeaks(flat).has_value());
    EXPECT_FALSE(estimateChordFromChroma(Chroma {}).has_value());
}

TEST(ChordEstimationTest, PeakFallbackBuildsAChordAroundTheLikeliestRoot)
{
    // Weak everywhere but for E, G and B standing out a little: E minor.
    Chroma chroma;
    chroma.fill(0.05);
    chroma[4] = 0.11;
    chroma[7] = 0.1;
    chroma[11] = 0.09;
    const auto found = estimateChordFromChromaPeaks(chroma);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->root, 4);
    // Counted from E as 4, G is 3 and B is 7 semitones up, which makes the minor triad.
    EXPECT_EQ(found->intervals, (std::vector<std::int32_t> { 0, 3, 7 }));
    // Only bounds are checked here, so the exact score and margin of the fallback may change
    // without breaking the test.
    EXPECT_GE(found->score, 0.12);
    EXPECT_LE(found->margin, 0.28);
}

// The windows without a chord end at 1.0, 1.25 and 1.5 s. The first two carry the segment's end
// along with them, and the third leaves it at 1.25.
TEST(ChordSegmentTrackerTest, TwoWindowsWithoutAChordExtendTheSegmentAThirdDoesNot)
{
    ChordSegmentTracker tracker(1.0);
    tracker.analysedWindow(0.0, 0.75, chord(0, { 0, 4, 7 }));
    tracker.analysedWindow(0.25, 1.0, std::nullopt);
    tracker.analysedWindow(0.5, 1.25, std::nullopt);
    tracker.analysedWindow(0.75, 1.5, std::nullopt);

    ASSERT_EQ(tracker.segments().size(), 1u);
    EXPECT_DOUBLE_EQ(tracker.segments()[0].endSeconds, 1.25);
}

TEST(ChordSegmentTrackerTest, EqualChordsCloseTogetherJoinAndOthersStartNewSegments)
{
    ChordSegmentTracker tracker(1.0);
    // A first chord after windows without one starts where they started.
    tracker.analysedWindow(0.0, 0.75, std::nullopt);
    tracker.analysedWindow(0.25, 1.0, std::nullopt);
    tracker.analysedWindow(0.5, 1.25, chord(0, { 0, 4, 7 }, 0.5));
    // The same chord in an overlapping window lengthens the segment to 1.5 s. The higher score
    // replaces the lower one, giving a strength of 0.7 + 0.01 = 0.71.
    tracker.analysedWindow(0.75, 1.5, chord(0, { 0, 4, 7 }, 0.7));
    tracker.quietWindow();
    // The segment starts with this window at 3.0 s and does not reach back over the quiet, unlike
    // the first chord, which took in the undecided windows before it.
    tracker.analysedWindow(3.0, 3.75, chord(7, { 0, 4, 7 }));
    tracker.quietWindow();
    // The same chord again after 1.25 s of quiet (at least 0.82 S): a segment of its own.
    tracker.analysedWindow(5.0, 5.75, chord(7, { 0, 4, 7 }));
    tracker.analysedWindow(5.25, 6.0, chord(7, { 0, 4, 7 }));

    const auto& segments = tracker.segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments[0].startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(segments[0].endSeconds, 1.5);
    EXPECT_DOUBLE_EQ(segments[0].strength, 0.7 + 0.05 * 0.2);
    EXPECT_DOUBLE_EQ(segments[1].startSeconds, 3.0);
    EXPECT_EQ(segments[1].root, 7);
    EXPECT_DOUBLE_EQ(segments[2].startSeconds, 5.0);
    EXPECT_DOUBLE_EQ(segments[2].endSeconds, 6.0);
}

TEST(ChordSegmentTrackerTest, StopsAt512Segments)
{
    ChordSegmentTracker tracker(0.32);
    // The roots alternate between 0 and 1, so neighbours never join and each window adds a
    // segment. The loop ends only when the tracker reports that it is full.
    for (int i = 0; ! tracker.isFull(); ++i)
        tracker.analysedWindow(i, i + 0.5, chord(i % 2, { 0, 4, 7 }));
    EXPECT_EQ(tracker.segments().size(), ChordSegmentTracker::maximumSegments);
}

TEST(ChordSegmentsTest, AShortWeakChordBetweenEqualOnesIsSmoothedAwayAndMerged)
{
    std::vector<ChordSegment> segments {
        { 0.0, 1.0, { 0, 4, 7 }, 0, 0.8, 0.2, 0.8 },
        { 1.0, 1.5, { 0, 4, 7 }, 7, 0.5, 0.1, 0.5 },
        { 1.5, 3.0, { 0, 4, 7 }, 0, 0.9, 0.2, 0.9 },
    };
    // Smoothing works in place and keeps the number of segments: the weak half-second chord takes
    // over its neighbours' root. Joining equal neighbours is left to the merge, which returns a
    // new list.
    smoothChordSegments(segments, 1.0);
    EXPECT_EQ(segments[1].root, 0);
    EXPECT_DOUBLE_EQ(segments[1].strength, 0.9);

    const auto merged = mergeChordSegments(segments, 1.0);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_DOUBLE_EQ(merged[0].endSeconds, 3.0);

    // A strong short chord stays.
    std::vector<ChordSegment> strong = segments;
    // The middle segment gets its different root back and is still half a second long, but at
    // strength 0.85 it is no longer weak enough to be replaced.
    strong[1].root = 7;
    strong[1].strength = 0.85;
    smoothChordSegments(strong, 1.0);
    EXPECT_EQ(strong[1].root, 7);
    EXPECT_EQ(mergeChordSegments(strong, 1.0).size(), 3u);
}

TEST(ChordSegmentsTest, NotesStartAndEndOnEighthNotesOfTheClip)
{
    // 4 s over 768 ticks: 1 s is 192 ticks.
    const std::vector<ChordSegment> segments {
        { 0.13, 1.1, { 0, 4, 7 }, 0, 0.8, 0.2, 0.6 },    // ticks 25..211 -> 48..192
        { 2.0, 2.0, { 0, 3, 7 }, 9, 0.8, 0.2, 1.4 },     // nothing between: one eighth note
        { 3.95, 4.0, { 0, 7 }, 2, 0.8, 0.2, 0.5 },       // rounds onto the clip's end: no notes
    };
    const auto notes = chordSegmentNotes(segments, 4.0, 768);
    // Two triads make six notes; the third segment starts at tick 758, which rounds to 768, and so
    // adds none.
    ASSERT_EQ(notes.size(), 6u);
    for (const auto& note : notes)
    {
        EXPECT_EQ(note.startTick % 48, 0);
        EXPECT_EQ(note.lengthTicks % 48, 0);
    }
    EXPECT_EQ(notes[0].startTick, 48);
    EXPECT_EQ(notes[0].lengthTicks, 144);
    EXPECT_EQ((Keys { notes[0].key, notes[1].key, notes[2].key }), (Keys { 60, 64, 67 }));
    EXPECT_EQ(notes[0].velocity, 94); // 45 + 82 × 0.6
    EXPECT_EQ(notes[3].startTick, 384);
    EXPECT_EQ(notes[3].lengthTicks, 48);
    EXPECT_EQ((Keys { notes[3].key, notes[4].key, notes[5].key }), (Keys { 69, 72, 76 }));
    // The velocity would be 45 + 82 × 1.4 = 159.8 and is held at the MIDI maximum, while the
    // confidence keeps the strength of 1.4 unlimited.
    EXPECT_EQ(notes[3].velocity, 127);
    EXPECT_DOUBLE_EQ(notes[3].confidence, 1.4);
}

TEST(ChordMidiNoteExtractionTest, HearsAHeldTriadAsThatChord)
{
    const auto sound = test::chordTone({ test::midiFrequency(60), test::midiFrequency(64), test::midiFrequency(67) }, 0.6);
    const auto notes = extractChordMidiNotes(test::analysisAudioOf(sound, 4.0), 768, nullptr);

    ASSERT_FALSE(notes.empty());
    Keys firstChord;
    // All notes of a chord share its start tick, so the first chord is gathered by that. The
    // checks below ask for the root first and the other two anywhere, which leaves room for a
    // detected seventh.
    for (const auto& note : notes)
        if (note.startTick == notes.front().startTick)
            firstChord.push_back(note.key);
    EXPECT_EQ(firstChord.front(), 60);
    EXPECT_NE(std::find(firstChord.begin(), firstChord.end(), 64), firstChord.end());
    EXPECT_NE(std::find(firstChord.begin(), firstChord.end(), 67), firstChord.end());
    for (const auto& note : notes)
    {
        EXPECT_EQ(note.startTick % 48, 0);
        EXPECT_LE(note.startTick + note.lengthTicks, 768);
    }
}

TEST(ChordMidiNoteExtractionTest, GivesNothingForSilenceShortAudioOrACancel)
{
    EXPECT_TRUE(extractChordMidiNotes(test::analysisAudioOf({}, 4.0), 768, nullptr).empty());
    const auto sound = test::chordTone({ 261.6, 329.6, 392.0 }, 0.6);
    // This is 2047 samples, about 0.19 s. The next call uses the same sound at 4 s, so there the
    // cancel flag, set before the start, is what stops it.
    EXPECT_TRUE(extractChordMidiNotes(test::analysisAudioOf(sound, 2047.0 / 11025.0), 768, nullptr).empty());
    std::atomic<bool> cancelled { true };
    EXPECT_TRUE(extractChordMidiNotes(test::analysisAudioOf(sound, 4.0), 768, &cancelled).empty());
}

} // namespace
} // namespace nolk::runtime
