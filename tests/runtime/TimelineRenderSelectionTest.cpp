// Which timeline items an offline render keeps.
#include "runtime/TimelineBouncePlaySelectedMuted.h"
#include "runtime/TimelineRenderSelection.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::runtime
{
namespace
{

using IdSet = std::set<std::uint64_t>;

// Audio clips at the ticks of a table on one lane of track 5, and a MIDI clip on track 9.
class TimelineRenderSelectionTest : public testing::Test
{
protected:
    TimelineRenderSelectionTest()
    {
        // The asset is registered as id 1, the id audioClip() hands over for each clip it makes,
        // so this has to run before a test places its first clip.
        sequencer::AudioAssetMetadata asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 1000000;
        asset.sourceSampleRate = 44100.0;
        asset.numChannels = 2;
        EXPECT_TRUE(arrangement.registerAudioAssetMetadata(asset));
        lane = arrangement.createAudioLane(5, false);
    }

    // Reads the same 1000 source samples from offset 0 whatever the tick length, so the clips
    // differ in start and length alone. An id of 0 counts as a failed creation.
    std::uint64_t audioClip(std::int64_t start, std::int64_t length)
    {
        const auto id = arrangement.createAudioClip(lane, 1, start, length, 0, 1000);
        EXPECT_NE(id, 0u);
        return id;
    }

    sequencer::SequencerArrangementEngine arrangement;
    std::uint64_t lane { 0 };
};

// The range 100 to 300 is half-open, and clip ends are exclusive. The clip 0+100 ends at 100,
// which is not after 100, so it is dropped; 50+100 ends at 150 and stays; the clip at 300 does not
// start before 300 and is dropped.
TEST_F(TimelineRenderSelectionTest, OverlappingMeansStartingBeforeTheEndAndEndingAfterTheStart)
{
    audioClip(0, 100);                     // ends at the range start
    const auto into = audioClip(50, 100);  // starts before, ends inside
    const auto inside = audioClip(120, 10);
    const auto across = audioClip(0, 1000); // covers the whole range
    audioClip(300, 50);                    // starts at the range end
    audioClip(400, 50);
    // MIDI clips follow the same rule: 290 is before 300 and stays, while the next clip starts
    // exactly at 300 and goes.
    const auto midi = arrangement.createMidiClip(9, 290, 10);
    arrangement.createMidiClip(9, 300, 10);

    const auto selection = overlappingTimelineRenderSelection(arrangement, 100, 300);

    EXPECT_EQ(selection.audioClipIds, (IdSet { into, inside, across }));
    EXPECT_EQ(selection.midiClipIds, (IdSet { midi }));
    EXPECT_TRUE(selection.padClipIds.empty());
    EXPECT_TRUE(selection.sequenceBlockIds.empty());
}

TEST_F(TimelineRenderSelectionTest, KeepingASelectionDeletesEverythingElse)
{
    const auto kept = audioClip(0, 100);
    audioClip(100, 100);
    const auto keptMidi = arrangement.createMidiClip(9, 0, 10);
    arrangement.createMidiClip(9, 20, 10);

    TimelineRenderSelection selection;
    // No clip has the id 999. An id that matches nothing must neither add a clip nor stop the
    // others from being kept.
    selection.audioClipIds = { kept, 999 };
    selection.midiClipIds = { keptMidi };
    keepOnlyTimelineRenderSelection(arrangement, selection);

    // The count is asserted first because the next line dereferences the clip at index 0.
    ASSERT_EQ(arrangement.getAudioClipCount(), 1);
    EXPECT_EQ(arrangement.getAudioClipAt(0)->audioClipId, kept);
    ASSERT_EQ(arrangement.getMidiClipCount(), 1);
    EXPECT_EQ(arrangement.getMidiClipAt(0)->midiClipId, keptMidi);
    EXPECT_TRUE(timelineArrangementHasRenderableClips(arrangement));

    // An empty selection keeps nothing, so the two clips that survived the first call are deleted
    // as well.
    keepOnlyTimelineRenderSelection(arrangement, {});
    EXPECT_FALSE(timelineArrangementHasRenderableClips(arrangement));
}

TEST_F(TimelineRenderSelectionTest, PlaySelectedMutedUnmutesTheClipsAndLetsTheirTracksSound)
{
    const auto muted = audioClip(0, 100);
    ASSERT_TRUE(arrangement.setAudioClipMuted(muted, true));
    // This lane belongs to track 0, meaning no track. The clip is selected, yet it must add no 0
    // to the returned track ids.
    const auto unrouted = arrangement.createAudioClip(arrangement.createAudioLane(0, false), 1, 0, 100, 0, 1000);
    const auto midi = arrangement.createMidiClip(9, 0, 10);
    ASSERT_TRUE(arrangement.setMidiClipMuted(midi, true));

    TimelineRenderSelection selection;
    // 12345 matches no clip and has to be skipped without an effect on the result.
    selection.audioClipIds = { muted, unrouted, 12345 };
    selection.midiClipIds = { midi };
    const auto tracks = unmuteSelectedClipsForBounce(arrangement, selection);

    EXPECT_EQ(tracks, (IdSet { 5, 9 }));
    EXPECT_FALSE(arrangement.findAudioClip(muted)->muted);
    EXPECT_TRUE(arrangement.findMidiClip(midi)->muted) << "MIDI clips keep their mute";

    auto routing = std::make_unique<audio::MixerRoutingSnapshot>();
    routing->audioTrackRouteCount = 3;
    // Route indices differ from track ids (index 0 holds track 5, index 2 holds track 9), so
    // routes have to be matched by trackId and not by position.
    for (const auto& [index, trackId] : { std::pair { 0, 5 }, std::pair { 1, 7 }, std::pair { 2, 9 } })
    {
        routing->audioTrackRoutes[static_cast<std::size_t>(index)].trackId = static_cast<std::uint64_t>(trackId);
        routing->audioTrackRoutes[static_cast<std::size_t>(index)].route.muted = true;
        routing->audioTrackRoutes[static_cast<std::size_t>(index)].route.soloed = true;
    }
    routing->padRoutes[3].route.muted = true;
    routing->groupRoutes[1].muted = true;
    routing->anyPadSoloed = routing->anyGroupSoloed = routing->anyAudioTrackSoloed = true;

    letTracksSoundInBounceRouting(*routing, tracks);

    // Solo is dropped everywhere, even on track 7 which has nothing selected, whereas mute is
    // lifted just on tracks 5 and 9.
    EXPECT_FALSE(routing->anyPadSoloed || routing->anyGroupSoloed || routing->anyAudioTrackSoloed);
    EXPECT_FALSE(routing->audioTrackRoutes[0].route.muted);
    EXPECT_TRUE(routing->audioTrackRoutes[1].route.muted) << "a track of nothing selected keeps its mute";
    EXPECT_FALSE(routing->audioTrackRoutes[2].route.muted);
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE(routing->audioTrackRoutes[static_cast<std::size_t>(index)].route.soloed);
    // Pad and group mutes are left as they were; clearing the solo flags does not touch them.
    EXPECT_TRUE(routing->padRoutes[3].route.muted);
    EXPECT_TRUE(routing->groupRoutes[1].muted);
}

} // namespace
} // namespace nolk::runtime
