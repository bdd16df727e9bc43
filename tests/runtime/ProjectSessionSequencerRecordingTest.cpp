/*
 * Tests how a session turns live pad hits into pattern events, with a test engine whose playhead
 * is set by hand. A hit is matched to a pattern at the engine's current place, its tick is
 * quantised and an event is stored. If release tracking was asked for, a held entry stays behind,
 * and the release with the same trigger id uses it to set the event's final length. The marks are
 * counted from a log, so tests clear it just before the step they measure. The last tests cover
 * tempo changes and the audio clips that follow them.
 */
#include "ProjectSessionTestAccess.h"
#include "SequencerCommandFixture.h"
#include "runtime/RecordingQuantization.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using namespace test;
using sequencer::TimingDivision;

// Session transport recording, engine transport playing, one 1-bar (384-tick) 1/16 pattern in
// group A that the engine has as its current pattern.
struct RecordingFixture : SequencerCommandFixture
{
    // Arming before playing is what puts the session into recording. The engine's own transport is
    // set separately, because a hit needs both the session to record and the engine to play or
    // count in. The log is cleared last so that the setup's own entries are not counted.
    RecordingFixture()
    {
        pattern = patterns().createPattern(0, "PATTERN 1");
        patterns().setPatternBars(pattern, 1);
        engine.currentPatternId = pattern;
        engine.transportPlaying = true;
        session.toggleRecordArm();
        session.playTransport();
        log.clear();
    }

    // Returns null both for a missing phrase and for one with two or more events, so a non-null
    // result proves that the pad has exactly one. The pointer leads into the phrase's own event
    // list, so fetch it again after a further edit.
    const sequencer::PadEvent* onlyEventOf(std::uint64_t patternId, int globalPadIndex)
    {
        const auto* phrase = patterns().findPadPhrase(patternId, globalPadIndex);
        return phrase != nullptr && phrase->events.size() == 1 ? &phrase->events.front() : nullptr;
    }

    // Pad 3 of group 1 is global pad index 2, the index the tests look up afterwards. The playhead
    // is an absolute tick: it may lie several passes past the pattern's end, or below zero during
    // a count-in.
    bool hitAt(std::int64_t playhead, int triggerId = 1, int key = 60, bool trackRelease = true)
    {
        engine.playheadTick = playhead;
        return session.recordSequencerPadHit(engine, padId(1, 3), key, 100, triggerId, 0, trackRelease);
    }

    // The trigger id must be the one given to the hit, since a release finds its held notes by it
    // and passes no key.
    bool releaseAt(std::int64_t playhead, int triggerId = 1)
    {
        engine.playheadTick = playhead;
        return session.recordSequencerPadRelease(engine, padId(1, 3), triggerId);
    }

    std::uint64_t pattern { 0 };
};

// --- Quantisation ------------------------------------------------------------------------------

TEST(RecordingQuantizationTest, LookaheadByGrid)
{
    // The values fit a third of the grid, rounded up and capped at 12 ticks: 16 / 3 = 5.33 gives
    // 6, 24 / 3 gives 8, and 48 / 3 = 16 is cut to 12.
    const struct
    {
        std::int64_t grid;
        std::int64_t lookahead;
    } cases[] = { { 96, 12 }, { 64, 12 }, { 48, 12 }, { 32, 11 }, { 24, 8 }, { 16, 6 }, { 12, 4 }, { 8, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(recordingLookaheadTicks(c.grid), c.lookahead) << c.grid;
}

TEST(RecordingQuantizationTest, HitsLandOnTheGrid)
{
    // A hit moves forward to the next line only within the lookahead, otherwise back to the line
    // before. On grid 24 the lookahead is 8, so tick 16 goes to 24 but tick 15 falls to 0. A line
    // at the pattern's end wraps: 379 goes to 384, which is 0. Grid 0 skips the snapping but still
    // wraps, so 400 becomes 16.
    const struct
    {
        std::int64_t tick;
        std::int64_t grid;
        std::int64_t length;
        std::int64_t expected;
    } cases[] = {
        { 16, 24, 384, 24 }, { 15, 24, 384, 0 },   { 379, 24, 384, 0 }, { 30, 24, 384, 24 },
        { 40, 24, 384, 48 }, { 100, 0, 384, 100 }, { 400, 0, 384, 16 }, { 372, 48, 384, 0 }, { 371, 48, 384, 336 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quantizeRecordingTick(c.tick, c.grid, c.length), c.expected) << c.tick << " on " << c.grid;
}

// --- Recording hits ---------------------------------------------------------------------------

TEST(RecordingTest, NothingIsRecordedUnlessRecording)
{
    RecordingFixture f;
    // One fixture serves all the states, so each begins with a stop to leave the one before it.
    // The engine's transport stays on throughout, which makes the session's state the sole reason
    // for the refusal.
    const struct
    {
        const char* name;
        std::function<void(ProjectSession&)> transport;
    } states[] = {
        { "stopped", [](ProjectSession& s) { s.stopTransport(); } },
        { "playing", [](ProjectSession& s) { s.stopTransport(); s.playTransport(); } },
        { "record armed", [](ProjectSession& s) { s.stopTransport(); s.toggleRecordArm(); } },
    };
    for (const auto& state : states)
    {
        SCOPED_TRACE(state.name);
        state.transport(f.session);
        EXPECT_FALSE(f.hitAt(30));
        // A refused hit must not leave even an empty phrase behind.
        EXPECT_EQ(f.patterns().findPadPhrase(f.pattern, 2), nullptr);
        EXPECT_EQ(f.sequencerMarks(), 0);
    }
}

TEST(RecordingTest, AHitIsQuantisedSuppressedForThisPassAndMarked)
{
    RecordingFixture f;
    // The playhead is 16 ticks into the third pass, 8 before the line at 24, so the event is
    // stored at 24. That is absolute tick 792, still ahead of the playhead at 784, which is why
    // the new event has to be suppressed for the rest of the pass.
    ASSERT_TRUE(f.hitAt(384 * 2 + 16));

    const auto* event = f.onlyEventOf(f.pattern, 2);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->startTick, 24);
    EXPECT_EQ(event->lengthTicks, 24);
    EXPECT_EQ(event->velocity, 100);
    EXPECT_EQ(f.engine.lastSuppressedEventId, event->eventId);
    EXPECT_EQ(f.engine.lastSuppressUntilTick, 384 * 3) << "the start of the next pass";
    EXPECT_EQ(f.sequencerMarks(), 1);
}

TEST(RecordingTest, EventValuesAreClamped)
{
    RecordingFixture f;
    f.engine.playheadTick = 0;
    // Key, velocity and slice number are all out of range here: 200 comes down to 127, 0 goes up
    // to 1 and 99 comes down to 64. The hit is still accepted.
    ASSERT_TRUE(f.session.recordSequencerPadHit(f.engine, padId(1, 3), 200, 0, 1, 99, false));

    const auto* event = f.onlyEventOf(f.pattern, 2);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->key, 127);
    EXPECT_EQ(event->velocity, 1);
    EXPECT_EQ(event->sliceNumber, 64);
    EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 0u) << "no release tracking asked for";
}

TEST(RecordingTest, OffTheGridTheExactTickIsKept)
{
    RecordingFixture f;
    f.patterns().setPatternTiming(f.pattern, TimingDivision::NoGrid);
    // Without a grid the tick is only wrapped into the pattern: 397 - 384 = 13, and a pass later
    // 781 - 768 = 13 again. The second hit has another key, and both events stay on the same tick.
    ASSERT_TRUE(f.hitAt(397));
    ASSERT_TRUE(f.hitAt(397 + 384, 2, 61));

    const auto* phrase = f.patterns().findPadPhrase(f.pattern, 2);
    ASSERT_NE(phrase, nullptr);
    ASSERT_EQ(phrase->events.size(), 2u);
    EXPECT_EQ(phrase->events[0].startTick, 13);
    EXPECT_EQ(phrase->events[1].startTick, 13);
    // Even without a grid, a new event starts with a length of 24 ticks.
    EXPECT_EQ(phrase->events[0].lengthTicks, 24);
}

TEST(RecordingTest, CountInAcceptsOnlyItsLastGridStep)
{
    // The window is one grid step, kept between 24 and 48 ticks: a 1/4 step of 96 is cut to 48, so
    // 49 remaining is too early, and a 1/32 step of 12 is raised to 24.
    const struct
    {
        const char* name;
        TimingDivision timing;
        std::int64_t remaining;
        bool accepted;
    } cases[] = {
        { "1/16, more than a step left", TimingDivision::Sixteenth, 25, false },
        { "1/16, a step left", TimingDivision::Sixteenth, 24, true },
        { "1/8 is a 48-tick window", TimingDivision::Eighth, 48, true },
        { "1/4 is held to 48", TimingDivision::Quarter, 49, false },
        { "1/32 is raised to 24", TimingDivision::ThirtySecond, 24, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        f.patterns().setPatternTiming(f.pattern, c.timing);
        f.engine.transportPlaying = false;
        f.engine.countInActive = true;
        f.engine.countInRemainingTicks = c.remaining;

        // During the count-in the playhead counts up to zero, hence the negative tick. An accepted
        // hit is early by up to a whole window and still lands on tick 0, far beyond the usual
        // lookahead.
        EXPECT_EQ(f.hitAt(-c.remaining), c.accepted);
        if (c.accepted)
        {
            ASSERT_NE(f.onlyEventOf(f.pattern, 2), nullptr);
            EXPECT_EQ(f.onlyEventOf(f.pattern, 2)->startTick, 0);
        }
    }

    // The session is recording, but the engine neither plays nor counts in, so there is no
    // position to record at.
    RecordingFixture noCountIn;
    noCountIn.engine.transportPlaying = false;
    EXPECT_FALSE(noCountIn.hitAt(0));
}

TEST(RecordingTest, AHitInAnotherGroupCreatesPatternsAtTheCurrentPlace)
{
    RecordingFixture f;
    // The engine now plays the second pattern of group A, so a hit in another group belongs in
    // that group's second pattern too.
    const auto second = f.patterns().createPattern(0, "PATTERN 2");
    f.engine.currentPatternId = second;
    f.engine.playheadTick = 0;

    ASSERT_TRUE(f.session.recordSequencerPadHit(f.engine, padId(3, 1), 60, 100, 1, 0, false));

    // Group C had no patterns. To reach the second place, the first is created as well, and it
    // stays without events for the pad. Pad 1 of group 3 is global index 2 * 16 + 0 = 32.
    ASSERT_EQ(f.patterns().getPatternCountForGroup(2), 2);
    const auto first3 = f.patterns().getPatternIdForGroupAt(2, 0);
    const auto second3 = f.patterns().getPatternIdForGroupAt(2, 1);
    EXPECT_EQ(f.patterns().findPattern(first3)->name, "PATTERN 1");
    EXPECT_EQ(f.patterns().findPattern(second3)->name, "PATTERN 2");
    EXPECT_NE(f.onlyEventOf(second3, 32), nullptr);
    EXPECT_EQ(f.patterns().findPadPhrase(first3, 32), nullptr);

    // Now group C has a second pattern: the next hit goes there without creating another.
    ASSERT_TRUE(f.session.recordSequencerPadHit(f.engine, padId(3, 2), 60, 100, 2, 0, false));
    EXPECT_EQ(f.patterns().getPatternCountForGroup(2), 2);
}

TEST(RecordingTest, PadsOutsideTheEightGroupsAreRefused)
{
    RecordingFixture f;
    // One group too high, one pad number too high, a group of zero and a text that is no pad id:
    // each must be refused before anything is stored or marked.
    for (const auto& id : { padId(9, 1), padId(1, 17), padId(0, 1), domain::PadTrackId { "pad-x" } })
    {
        SCOPED_TRACE(id.value());
        EXPECT_FALSE(f.session.recordSequencerPadHit(f.engine, id, 60, 100, 1, 0, true));
    }
    EXPECT_EQ(f.sequencerMarks(), 0);
}

// --- Releases -----------------------------------------------------------------------------------

TEST(RecordingTest, ReleaseSetsTheHeldLength)
{
    // The length runs from the real hit, not from the quantised start: 150 - 100 = 50, although
    // the event starts at 96. A zero length becomes one step of 24. From 360, a hold of 100 is cut
    // at the pattern's end to 384 - 360 = 24. Whole passes are dropped first, so 414 - 384 leaves
    // 30.
    const struct
    {
        const char* name;
        std::int64_t hit;
        std::int64_t release;
        std::int64_t recordedTick;
        std::int64_t length;
    } cases[] = {
        { "held 50 ticks", 100, 150, 96, 50 },
        { "released at once: one step", 100, 100, 96, 24 },
        { "held past the pattern's end", 360, 460, 360, 24 },
        { "held over a whole pass", 100, 100 + 384 + 30, 96, 30 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        ASSERT_TRUE(f.hitAt(c.hit));
        ASSERT_EQ(f.onlyEventOf(f.pattern, 2)->startTick, c.recordedTick);
        f.log.clear();

        EXPECT_TRUE(f.releaseAt(c.release));
        EXPECT_EQ(f.onlyEventOf(f.pattern, 2)->lengthTicks, c.length);
        EXPECT_EQ(f.sequencerMarks(), 1);
        EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 0u);
    }
}

TEST(RecordingTest, OneReleaseEndsEveryNoteOfAChord)
{
    RecordingFixture f;
    // Two notes share trigger 7 and a third has trigger 8. Each key gets its own held entry, so
    // three are open before the release.
    ASSERT_TRUE(f.hitAt(100, 7, 60));
    ASSERT_TRUE(f.hitAt(100, 7, 64));
    ASSERT_TRUE(f.hitAt(100, 8, 67));
    ASSERT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 3u);
    f.log.clear();

    ASSERT_TRUE(f.releaseAt(140, 7));
    const auto* phrase = f.patterns().findPadPhrase(f.pattern, 2);
    ASSERT_NE(phrase, nullptr);
    // The ended notes have 140 - 100 = 40 ticks, while the note of trigger 8 keeps its initial 24
    // and stays held. Both changes together give a single mark.
    int ended = 0;
    for (const auto& event : phrase->events)
        ended += event.lengthTicks == 40 ? 1 : 0;
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(f.sequencerMarks(), 1);
    EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 1u);
}

TEST(RecordingTest, ReleasesWithoutAHeldNoteChangeNothing)
{
    RecordingFixture f;
    EXPECT_FALSE(f.releaseAt(200)) << "nothing held";

    // Both hits use the same key, but just trigger 2 is tracked. Releasing trigger 1 must
    // therefore fail and must not touch the entry of trigger 2.
    ASSERT_TRUE(f.hitAt(100, 1, 60, false));
    ASSERT_TRUE(f.hitAt(100, 2, 60, true));
    f.log.clear();
    EXPECT_FALSE(f.releaseAt(150, 1)) << "pressed without release tracking";
    EXPECT_FALSE(f.releaseAt(150, 9)) << "never pressed";
    EXPECT_EQ(f.sequencerMarks(), 0);

    // The held note's pattern is gone: the entry goes without effect.
    ASSERT_TRUE(f.engine.deleteSequencerPattern(f.pattern));
    EXPECT_FALSE(f.releaseAt(150, 2));
    EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 0u);
}

TEST(RecordingTest, TheSameNoteAgainReplacesItsHeldEntry)
{
    RecordingFixture f;
    ASSERT_TRUE(f.hitAt(100));
    // Pad, key and trigger are the same as before and no release came between, so the older entry
    // is replaced instead of a second one piling up.
    ASSERT_TRUE(f.hitAt(200));
    EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(f.session), 1u);
}

// --- Tempo ------------------------------------------------------------------------------------

TEST(SequencerTempoTest, TempoChangeRetimesClipsThatFollowIt)
{
    SequencerCommandFixture f;
    auto& arrangement = f.engine.arrangement;
    sequencer::AudioAssetMetadata asset;
    asset.audioAssetId = 5;
    // 96000 samples at 48000 Hz last 2 seconds. With 96 ticks to a beat, that is 384 ticks at 120
    // BPM and 192 at 60 BPM.
    asset.sourceLengthSamples = 96000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata(asset));
    const auto lane = arrangement.createAudioLane(1, false);
    const auto following = arrangement.createAudioClip(lane, 5, 0, 384, 0, 96000);
    // The second clip starts at 1000, clear of the first one's 384 ticks. Holding its tempo keeps
    // its length in ticks when the tempo changes.
    const auto held = arrangement.createAudioClip(lane, 5, 1000, 384, 0, 96000);
    ASSERT_NE(following, 0u);
    ASSERT_NE(held, 0u);
    ASSERT_TRUE(arrangement.setAudioClipHoldTempo(held, true));
    // Changing the target is itself logged, so the log is cleared after it. With the song as
    // target, the tempo change is expected to refresh the song once in the engine.
    f.session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    f.log.clear();

    ASSERT_TRUE(f.session.setSequencerTempoBpm(f.engine, 60.0));
    EXPECT_EQ(arrangement.findAudioClip(following)->timelineLengthTicks, 192);
    EXPECT_EQ(arrangement.findAudioClip(held)->timelineLengthTicks, 384);
    EXPECT_EQ(f.session.getProject().tempo(), 60.0);
    EXPECT_EQ(f.engine.songRefreshCalls, 1);
    EXPECT_EQ(f.sequencerMarks(), 1);
}

TEST(SequencerTempoTest, TempoIsClampedAndAnUnchangedOneMarksNothing)
{
    SequencerCommandFixture f;
    ASSERT_TRUE(f.session.setSequencerTempoBpm(f.engine, 500.0));
    EXPECT_EQ(f.engine.tempoBpm, 320.0);
    EXPECT_EQ(f.session.getProject().tempo(), 320.0);
    EXPECT_EQ(f.sequencerMarks(), 1);

    const auto generation = f.session.getModelGeneration();
    // The result reports success, not change: both calls return true yet mark nothing. A
    // difference of 0.0005 BPM counts as the same tempo.
    EXPECT_TRUE(f.session.setSequencerTempoBpm(f.engine, 320.0));
    EXPECT_TRUE(f.session.setSequencerTempoBpm(f.engine, 320.0005));
    EXPECT_EQ(f.sequencerMarks(), 1);
    EXPECT_EQ(f.session.getModelGeneration(), generation);

    // The engine already has the tempo but the project does not: the project catches up.
    f.engine.tempoBpm = 90.0;
    EXPECT_TRUE(f.session.setSequencerTempoBpm(f.engine, 90.0));
    EXPECT_EQ(f.session.getProject().tempo(), 90.0);
    EXPECT_EQ(f.sequencerMarks(), 2);
}

} // namespace
} // namespace nolk::runtime
