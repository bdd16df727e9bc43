// Creating, renaming and deleting timeline tracks, and muting their clips.
#include "TimelineSessionFixture.h"
#include "runtime/TimelineTrackRules.h"

namespace nolk::runtime
{
namespace
{

using test::TimelineSessionFixture;
using Ids = std::vector<std::uint64_t>;
using Log = std::vector<std::string>;

// Helpers for tests on one session: they create tracks and clips and hand back the new id. They
// check with EXPECT rather than ASSERT, since a helper that returns a value can't use ASSERT; a
// failed creation is reported and the test runs on with whatever id came out.
class TimelineTrackOperationsTest : public TimelineSessionFixture
{
protected:
    std::uint64_t createAudioTrack(domain::AudioTrackChannelMode mode = domain::AudioTrackChannelMode::stereo)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(session.createAudioTrackForSongTimeline(sequencer, id, mode));
        return id;
    }

    std::uint64_t createInstrumentTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, id));
        return id;
    }

    // A clip of one beat on the lane, playing a registered one-second asset.
    std::uint64_t addClip(std::uint64_t laneId, std::int64_t startTick)
    {
        // The clips made here share asset 1, so only the first call in a test registers it.
        if (! arrangement().hasAudioAsset(1))
        {
            EXPECT_TRUE(arrangement().registerAudioAssetMetadata({ 1, 48000, 48000.0, 2, {} }));
        }
        const auto id = arrangement().createAudioClip(laneId, 1, startTick, 96, 0, 48000);
        EXPECT_NE(id, 0u);
        return id;
    }

    // The note's start is given as a timeline tick, not as an offset into the clip, so passing
    // startTick again puts it at the clip's first tick.
    std::uint64_t addMidiClip(std::uint64_t trackId, std::int64_t startTick)
    {
        const auto id = arrangement().createMidiClip(trackId, startTick, 384);
        EXPECT_NE(arrangement().addMidiClipNote(id, startTick, 96, 60, 100), 0u);
        return id;
    }

    bool muted(std::uint64_t clipId) { return clip(clipId).muted; }
};

TEST_F(TimelineTrackOperationsTest, AudioTracksGetTheNextIdADefaultNameAndOneLane)
{
    listen();
    const auto generation = session.getModelGeneration();
    // Starts at a value no expectation uses, so the 1 checked below must have been written by the
    // call.
    std::uint64_t first = 99;

    ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, first, domain::AudioTrackChannelMode::stereo));

    EXPECT_EQ(first, 1u);
    EXPECT_EQ(log, (Log { "sequencer", "model", "mixer" }));
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    // The new lane changed the engine, so the state text stored in the project has to be refreshed
    // within the same call. Otherwise a saved project would miss the lane.
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
    const auto& track = session.getProject().audioTracks().front();
    EXPECT_EQ(track.name(), "AUDIO 1");
    EXPECT_EQ(track.kind(), domain::AudioTrackKind::audio);
    EXPECT_EQ(track.channelMode(), domain::AudioTrackChannelMode::stereo);
    EXPECT_EQ(track.mixState(), domain::MixerChannelState {});
    const auto lanes = timelineAudioLaneIdsForTrack(arrangement(), 1);
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_FALSE(arrangement().findAudioLane(lanes.front())->autoRemoveWhenEmpty);

    const auto second = createAudioTrack(domain::AudioTrackChannelMode::mono);
    std::uint64_t between = 0;
    ASSERT_TRUE(session.createAudioTrackForSongTimelineAfter(sequencer, 1, between, domain::AudioTrackChannelMode::mono));

    EXPECT_EQ(second, 2u);
    EXPECT_EQ(between, 3u);
    // Ids follow the order of creation and positions follow the requested place: track 3 goes in
    // right after track 1, ahead of track 2. The default name takes its number from the id, not
    // from the position.
    EXPECT_EQ(trackIds(), (Ids { 1, 3, 2 }));
    EXPECT_EQ(trackNames(), (std::vector<std::string> { "AUDIO 1", "AUDIO 3", "AUDIO 2" }));
    EXPECT_EQ(session.findAudioTrack(3)->channelMode(), domain::AudioTrackChannelMode::mono);
}

TEST_F(TimelineTrackOperationsTest, CreatingAfterAnUnknownTrackLeavesNoLane)
{
    createAudioTrack();
    const auto before = arrangementText();
    const auto generation = session.getModelGeneration();
    listen();
    // Set to a value other than zero to show that a refused call resets the output id.
    std::uint64_t id = 42;

    EXPECT_FALSE(session.createAudioTrackForSongTimelineAfter(sequencer, 7, id, domain::AudioTrackChannelMode::stereo));

    EXPECT_EQ(id, 0u);
    // Creating an audio track also makes a lane in the arrangement, so a refusal must not leave
    // one that belongs to no track.
    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(trackIds(), Ids { 1 });
    EXPECT_EQ(session.getModelGeneration(), generation);
    EXPECT_TRUE(log.empty());
}

TEST_F(TimelineTrackOperationsTest, InstrumentTracksHaveNoLane)
{
    createAudioTrack();
    const auto lanes = arrangementText();
    const auto generation = session.getModelGeneration();
    listen();

    const auto id = createInstrumentTrack();

    EXPECT_EQ(id, 2u);
    // There is no "sequencer" entry, unlike for an audio track: without a lane the arrangement
    // stays as it was.
    EXPECT_EQ(log, (Log { "model", "mixer" }));
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    EXPECT_EQ(arrangementText(), lanes);
    const auto* track = session.findAudioTrack(id);
    ASSERT_NE(track, nullptr);
    // Both kinds of track draw on one run of ids. The audio track holds 1, so the first instrument
    // track is number 2 in id and in name.
    EXPECT_EQ(track->name(), "INSTRUMENT 2");
    EXPECT_TRUE(track->isInstrumentTrack());
    EXPECT_EQ(track->channelMode(), domain::AudioTrackChannelMode::stereo);
    EXPECT_EQ(track->instrumentPluginSource(), nullptr);
}

// One rename and its outcome. The stored name is that of track 1 after the call, even in a case
// that addresses another track.
struct RenameCase
{
    const char* name;
    std::uint64_t trackId;
    const char* newName;
    bool changed;
    const char* stored;
};

TEST_F(TimelineTrackOperationsTest, RenamingStoresTheTrimmedName)
{
    createAudioTrack();
    // The cases build on each other and must stay in this order: the first stores "Bass", which is
    // what makes the second and third count as no change.
    const RenameCase cases[] = {
        { "blanks around are trimmed", 1, "  Bass  ", true, "Bass" },
        { "the same text changes nothing", 1, "Bass", false, "Bass" },
        { "the same text with blanks changes nothing", 1, " Bass\t", false, "Bass" },
        { "blanks only are refused", 1, "   ", false, "Bass" },
        { "an unknown track", 9, "Keys", false, "Bass" },
        { "a new name", 1, "Sub Bass", true, "Sub Bass" },
    };

    listen();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture's log runs on across the cases, so it is emptied to hold just this rename's
        // notifications.
        log.clear();
        const auto generation = session.getModelGeneration();

        EXPECT_EQ(session.renameAudioTrack(c.trackId, c.newName), c.changed);

        EXPECT_EQ(session.findAudioTrack(1)->name(), c.stored);
        EXPECT_EQ(log, (c.changed ? Log { "model", "mixer" } : Log {}));
        EXPECT_EQ(session.getModelGeneration(), generation + (c.changed ? 1u : 0u));
    }
}

TEST_F(TimelineTrackOperationsTest, DeletingATrackTakesItsLanesClipsAndMidiClips)
{
    const auto drums = createAudioTrack();
    const auto keys = createInstrumentTrack();
    const auto bass = createAudioTrack();
    const auto drumLane = firstTimelineAudioLaneIdForTrack(arrangement(), drums);
    // A second lane shows that deletion goes through all of the track's lanes, not just the first
    // one.
    const auto secondDrumLane = arrangement().createAudioLane(drums, false);
    const auto bassLane = firstTimelineAudioLaneIdForTrack(arrangement(), bass);
    addClip(drumLane, 0);
    addClip(secondDrumLane, 96);
    const auto bassClip = addClip(bassLane, 0);
    addMidiClip(keys, 0);
    addMidiClip(keys, 384);
    // A MIDI clip on an audio track: deletion must go by the clip's track id and not by the kind
    // of track.
    const auto drumMidi = arrangement().createMidiClip(drums, 0, 96);
    listen();

    ASSERT_TRUE(session.deleteAudioTrackFromSongTimeline(sequencer, drums));

    EXPECT_EQ(log, (Log { "sequencer", "model", "mixer" }));
    EXPECT_EQ(trackIds(), (Ids { keys, bass }));
    EXPECT_TRUE(timelineAudioLaneIdsForTrack(arrangement(), drums).empty());
    // Three audio clips were added, two of them on the drum lanes, so one is left.
    EXPECT_EQ(arrangement().getAudioClipCount(), 1);
    EXPECT_NE(arrangement().findAudioClip(bassClip), nullptr);
    EXPECT_EQ(arrangement().findMidiClip(drumMidi), nullptr);
    EXPECT_EQ(arrangement().getMidiClipCountForAudioTrack(keys), 2);
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());

    ASSERT_TRUE(session.deleteAudioTrackFromSongTimeline(sequencer, keys));
    EXPECT_EQ(arrangement().getMidiClipCount(), 0);
    EXPECT_EQ(trackIds(), Ids { bass });

    // Bass has id 3 and is the largest left, so the next track gets 4; the freed ids 1 and 2 are
    // not filled again.
    EXPECT_EQ(createAudioTrack(), bass + 1) << "ids continue from the largest left";
}

TEST_F(TimelineTrackOperationsTest, DeletingAnUnknownTrackChangesNothing)
{
    createAudioTrack();
    const auto before = arrangementText();
    listen();

    // Neither 0 nor 5 names a track here, as the single track has id 1.
    EXPECT_FALSE(session.deleteAudioTrackFromSongTimeline(sequencer, 0));
    EXPECT_FALSE(session.deleteAudioTrackFromSongTimeline(sequencer, 5));

    EXPECT_EQ(arrangementText(), before);
    EXPECT_EQ(trackIds(), Ids { 1 });
    EXPECT_TRUE(log.empty());
}

TEST_F(TimelineTrackOperationsTest, MutingChangesOnlyExistingClips)
{
    const auto lane = firstTimelineAudioLaneIdForTrack(arrangement(), createAudioTrack());
    const auto a = addClip(lane, 0);
    const auto b = addClip(lane, 96);
    listen();

    EXPECT_TRUE(session.setTimelineAudioClipsMuted(sequencer, { a, b }, true));
    EXPECT_TRUE(muted(a));
    EXPECT_TRUE(muted(b));
    // Two clips changed by one call give one entry, and muting touches neither the track model nor
    // the mixer.
    EXPECT_EQ(log, Log { "sequencer" });

    log.clear();
    EXPECT_FALSE(session.setTimelineAudioClipsMuted(sequencer, { a, b }, true)) << "nothing changed";
    EXPECT_FALSE(session.setTimelineAudioClipsMuted(sequencer, {}, false));
    EXPECT_FALSE(session.setTimelineAudioClipsMuted(sequencer, { 777, 778 }, false));
    EXPECT_TRUE(log.empty());

    // An unknown id in the list is skipped rather than failing the call: a changes, so the result
    // is true, and b, which isn't listed, stays muted.
    EXPECT_TRUE(session.setTimelineAudioClipsMuted(sequencer, { a, 777 }, false));
    EXPECT_FALSE(muted(a));
    EXPECT_TRUE(muted(b));
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

} // namespace
} // namespace nolk::runtime
