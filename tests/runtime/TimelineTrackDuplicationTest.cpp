// Timeline tracks copied directly below themselves, all or nothing.
#include "TimelineSessionFixture.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/MidiClip.h"

#include <functional>

namespace nolk::runtime
{
namespace
{

using Ids = std::vector<std::uint64_t>;
using Log = std::vector<std::string>;
using domain::AudioTrackChannelMode;
using domain::AudioTrackKind;

// A flat lane with two points of the same value, at 0 and 4. Lanes made here differ in parameter
// and value alone.
domain::AutomationLane laneOf(std::string parameterId, double value)
{
    domain::AutomationLane lane;
    lane.parameterId = std::move(parameterId);
    lane.points = { { 0.0, value }, { 4.0, value } };
    return lane;
}

// The shared id is cleared so that duplicating the track has to create one and write it to the
// source as well.
domain::ExternalPluginInsertState unsharedInstrument()
{
    auto plugin = test::somePlugin("Synth");
    plugin.sharedInstanceId.clear();
    return plugin;
}

// Tracks: 4 "  " (audio, blank), 5 "Keys" (instrument whose plug-in has no shared id),
// 6 "  " (instrument, blank). None has a lane yet.
domain::ProjectModel projectWithTracks()
{
    // The default project brings no audio tracks, so 4, 5 and 6 are the whole list and the next
    // new track gets id 7.
    auto model = domain::createDefaultDesktopProject();
    model.addAudioTrack(defaultTimelineTrack(4, "  ", AudioTrackChannelMode::stereo, AudioTrackKind::audio));
    // Built field by field because this track needs a plug-in and a MIDI input source, which
    // defaultTimelineTrack() is not given for the other two.
    model.addAudioTrack(domain::AudioTrackModel { 5, "Keys", {}, {}, {}, AudioTrackChannelMode::stereo,
                                                  AudioTrackKind::instrument, unsharedInstrument(), "midi-in-1" });
    model.addAudioTrack(defaultTimelineTrack(6, "  ", AudioTrackChannelMode::stereo, AudioTrackKind::instrument));
    return model;
}

// The tests duplicate tracks of a prepared project and compare the copy with its source, or the
// whole state with a snapshot when the copy is refused. makeBass() provides the source with the
// most to copy; the clip helpers fill lanes and instrument tracks.
class TimelineTrackDuplicationTest : public test::TimelineSessionFixture
{
protected:
    TimelineTrackDuplicationTest() : TimelineSessionFixture(projectWithTracks()) {}

    std::uint64_t assetId()
    {
        // Registered on first use and then shared, so tests without audio clips keep an
        // arrangement without assets. It is metadata alone, with no file behind it.
        if (! arrangement().hasAudioAsset(1))
        {
            EXPECT_TRUE(arrangement().registerAudioAssetMetadata({ 1, 48000, 48000.0, 2, {} }));
        }
        return 1;
    }

    std::uint64_t addClip(std::uint64_t laneId, std::int64_t startTick)
    {
        // Each clip is 96 ticks long and uses all 48000 samples of the asset, so clips differ by
        // lane and start tick.
        const auto id = arrangement().createAudioClip(laneId, assetId(), startTick, 96, 0, 48000);
        EXPECT_NE(id, 0u);
        return id;
    }

    std::uint64_t addMidiClip(std::uint64_t trackId, std::int64_t startTick, int key)
    {
        const auto id = arrangement().createMidiClip(trackId, startTick, 384);
        // The note position is handed over as the clip start plus 96, so a clip at 768 gets its
        // note at 864, inside its 384 ticks.
        EXPECT_NE(arrangement().addMidiClipNote(id, startTick + 96, 48, key, 90), 0u);
        return id;
    }

    // "BASS": mono, custom colour and mix, one delay insert with a lane on its first
    // parameter, a level lane, two lanes with clips at 0, 384 and 96; directly behind track 4.
    std::uint64_t makeBass()
    {
        std::uint64_t id = 0;
        // The track goes in behind track 4 and not at the end, so its place in the list differs
        // from the order of ids: 4, 7, 5, 6.
        EXPECT_TRUE(session.createAudioTrackForSongTimelineAfter(sequencer, 4, id, AudioTrackChannelMode::mono));
        EXPECT_TRUE(session.renameAudioTrack(id, "BASS"));
        EXPECT_TRUE(session.addInsertEffect(test::trackTarget(id), domain::InsertEffectType::delay));
        // The id is kept because the automation parameter on the next line contains it, and the
        // tests later have to tell the copied insert from this one.
        bassInsertId = session.findAudioTrack(id)->insertChain().effects.front().id;
        EXPECT_TRUE(session.setAudioTrackAutomationLane(id, laneOf("insert:" + bassInsertId + ":param:0", 0.5)));
        EXPECT_TRUE(session.setAudioTrackAutomationLane(id, laneOf("mix.levelDecibels", -6.0)));
        // Unusual mix and colour values make a copy that fell back to defaults visible.
        EXPECT_TRUE(session.setAudioTrackMixState(id, domain::MixerChannelState { -3.0, 0.25, 0.5, 0.0, false, true }));
        EXPECT_TRUE(session.setAudioTrackColour(id, domain::TrackColour { true, 10, 20, 30 }));

        // The new track already has a lane, found here. With a second one added, the copy has to
        // keep two lanes apart, one with two clips and one with a single clip.
        const auto firstLane = firstTimelineAudioLaneIdForTrack(arrangement(), id);
        const auto secondLane = arrangement().createAudioLane(id, true);
        addClip(firstLane, 0);
        addClip(firstLane, 384);
        addClip(secondLane, 96);
        return id;
    }

    std::string bassInsertId;
};

TEST_F(TimelineTrackDuplicationTest, ACopyOfBassSitsBelowItWithEverythingItHas)
{
    const auto bass = makeBass();
    ASSERT_EQ(trackIds(), (Ids { 4, bass, 5, 6 }));
    // Lane ids are read before duplicating, so the comparison below has the source lanes in their
    // order.
    const auto sourceLanes = timelineAudioLaneIdsForTrack(arrangement(), bass);
    listen();

    const auto result = session.duplicateAudioTrackForSongTimeline(sequencer, bass);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.sourceTrackId, bass);
    // BASS took id 7, so the copy gets 8.
    EXPECT_EQ(result.newTrackId, 8u);
    EXPECT_FALSE(result.isInstrumentTrack);
    EXPECT_TRUE(result.sharedInstanceId.empty());
    // The copy stands directly behind its source although its id is the highest so far.
    EXPECT_EQ(trackIds(), (Ids { 4, bass, 8, 5, 6 }));
    // The whole list is compared, so each listener call must come once and in this order, not once
    // per copied lane or clip.
    EXPECT_EQ(log, (Log { "sequencer", "model", "mixer" }));
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());

    const auto& source = *session.findAudioTrack(bass);
    const auto& copy = *session.findAudioTrack(8);
    EXPECT_EQ(copy.name(), "BASS COPY");
    EXPECT_EQ(copy.mixState(), source.mixState());
    EXPECT_EQ(copy.trackColour(), source.trackColour());
    EXPECT_EQ(copy.channelMode(), AudioTrackChannelMode::mono);
    EXPECT_EQ(copy.kind(), AudioTrackKind::audio);

    ASSERT_EQ(copy.insertChain().effects.size(), 1u);
    const auto& copiedInsert = copy.insertChain().effects.front();
    // Automation addresses an insert by its id, so a shared id would leave the two tracks' lanes
    // pointing at the same effect.
    EXPECT_NE(copiedInsert.id, bassInsertId);
    EXPECT_EQ(copiedInsert.id.size(), 32u);
    EXPECT_EQ(copiedInsert.type, domain::InsertEffectType::delay);
    EXPECT_EQ(copiedInsert.params, source.insertChain().effects.front().params);
    const auto& automation = copy.automationState();
    ASSERT_EQ(automation.lanes.size(), 2u);
    // The lane of the copy has to name the new insert; with the old id kept, it would still
    // address the effect of the source.
    const auto copiedParameter = "insert:" + copiedInsert.id + ":param:0";
    ASSERT_NE(automation.laneForParameter(copiedParameter), nullptr);
    // Takes a copy of the source lane, swaps in the new parameter id and compares the rest as a
    // whole, so points and other fields must be equal.
    auto expectedLane = *source.automationState().laneForParameter("insert:" + bassInsertId + ":param:0");
    expectedLane.parameterId = copiedParameter;
    EXPECT_EQ(*automation.laneForParameter(copiedParameter), expectedLane);
    // This parameter names no insert, so its id is carried over unchanged.
    ASSERT_NE(automation.laneForParameter("mix.levelDecibels"), nullptr);
    EXPECT_EQ(*automation.laneForParameter("mix.levelDecibels"),
              *source.automationState().laneForParameter("mix.levelDecibels"));

    const auto copiedLanes = timelineAudioLaneIdsForTrack(arrangement(), 8);
    EXPECT_EQ(copiedLanes, result.newAudioLaneIds);
    // Sizes are asserted before the loop because it uses one index for both lists.
    ASSERT_EQ(copiedLanes.size(), sourceLanes.size());
    // Two clips from the first lane and one from the second.
    EXPECT_EQ(result.newAudioClipIds.size(), 3u);
    for (std::size_t i = 0; i < sourceLanes.size(); ++i)
    {
        const auto& from = *arrangement().findAudioLane(sourceLanes[i]);
        const auto& to = *arrangement().findAudioLane(copiedLanes[i]);
        EXPECT_EQ(to.autoRemoveWhenEmpty, from.autoRemoveWhenEmpty);
        ASSERT_EQ(to.audioClipIds.size(), from.audioClipIds.size());
        for (std::size_t c = 0; c < from.audioClipIds.size(); ++c)
        {
            // The source clip is copied and given the two ids that must differ. Comparing whole
            // clips then covers fields this test does not list, also ones added to the clip later.
            auto expected = clip(from.audioClipIds[c]);
            expected.audioClipId = to.audioClipIds[c];
            expected.audioLaneId = to.audioLaneId;
            EXPECT_EQ(clip(to.audioClipIds[c]), expected);
        }
    }

    // Duplicating the copy adds the suffix once more, and track 9 lands directly below 8, still
    // ahead of track 5.
    const auto again = session.duplicateAudioTrackForSongTimeline(sequencer, 8);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(session.findAudioTrack(again.newTrackId)->name(), "BASS COPY COPY");
    EXPECT_EQ(trackIds(), (Ids { 4, bass, 8, 9, 5, 6 }));
}

TEST_F(TimelineTrackDuplicationTest, BlankNamesAreNamedAfterTheKindAndTheNewId)
{
    // Track 4 is audio and track 6 an instrument, and both names consist of two spaces. A blank
    // name must not lead to a copy called just COPY.
    const auto audio = session.duplicateAudioTrackForSongTimeline(sequencer, 4);
    const auto instrument = session.duplicateAudioTrackForSongTimeline(sequencer, 6);

    ASSERT_TRUE(audio.ok) << audio.message;
    ASSERT_TRUE(instrument.ok) << instrument.message;
    // The number in the name is the id of the new track: 7 for the first copy and 8 for the
    // second.
    EXPECT_EQ(session.findAudioTrack(audio.newTrackId)->name(), "AUDIO 7");
    EXPECT_EQ(session.findAudioTrack(instrument.newTrackId)->name(), "INSTRUMENT 8");
    EXPECT_TRUE(instrument.isInstrumentTrack);
    EXPECT_EQ(audio.newAudioLaneIds.size(), 1u) << "an audio track without lanes gets one empty lane";
    EXPECT_EQ(timelineAudioLaneIdsForTrack(arrangement(), 7), audio.newAudioLaneIds);
    EXPECT_TRUE(instrument.newAudioLaneIds.empty()) << "an instrument track without lanes gets none";
    EXPECT_TRUE(timelineAudioLaneIdsForTrack(arrangement(), 8).empty());
}

TEST_F(TimelineTrackDuplicationTest, AnUnsharedInstrumentBecomesOneSharedInstanceForBoth)
{
    // Two clips with different keys and start ticks, so a mix-up of their order in the result
    // would show.
    const auto first = addMidiClip(5, 0, 60);
    const auto second = addMidiClip(5, 768, 64);

    const auto result = session.duplicateAudioTrackForSongTimeline(sequencer, 5);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.isInstrumentTrack);
    // The source had no shared id, so one of 32 characters is created during the copy and reported
    // back.
    EXPECT_EQ(result.sharedInstanceId.size(), 32u);
    const auto& source = *session.findAudioTrack(5);
    const auto& copy = *session.findAudioTrack(result.newTrackId);
    ASSERT_NE(source.instrumentPluginSource(), nullptr);
    ASSERT_NE(copy.instrumentPluginSource(), nullptr);
    // The source track is changed too: both tracks must carry the same id, or they would not refer
    // to one instance.
    EXPECT_EQ(source.instrumentPluginSource()->sharedInstanceId, result.sharedInstanceId);
    EXPECT_EQ(copy.instrumentPluginSource()->sharedInstanceId, result.sharedInstanceId);
    EXPECT_EQ(source.name(), "Keys") << "the source keeps its own name";
    EXPECT_EQ(copy.name(), "Keys COPY");
    EXPECT_EQ(copy.instrumentMidiInputSourceId(), "midi-in-1");
    // Two tracks now refer to the plug-in, but it counts as one shared instance.
    EXPECT_EQ(session.sharedInstrumentPlugins().size(), 1u);

    // The size is asserted first because the loop below reads indices 0 and 1. The new ids follow
    // the order of the source clips.
    ASSERT_EQ(result.newMidiClipIds.size(), 2u);
    for (const auto& [from, to] : { std::pair { first, result.newMidiClipIds[0] },
                                   std::pair { second, result.newMidiClipIds[1] } })
    {
        const auto* original = arrangement().findMidiClip(from);
        const auto* copied = arrangement().findMidiClip(to);
        // The copied clip is checked before use; the original was created by this test.
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->audioTrackId, result.newTrackId);
        EXPECT_EQ(copied->timelineStartTick, original->timelineStartTick);
        EXPECT_EQ(copied->timelineLengthTicks, original->timelineLengthTicks);
        ASSERT_EQ(copied->notes.size(), 1u);
        EXPECT_EQ(copied->notes.front().key, original->notes.front().key);
        EXPECT_EQ(copied->notes.front().startTick, original->notes.front().startTick);
        // Notes get ids of their own, so that an edit by note id cannot mean the note of the other
        // clip.
        EXPECT_NE(copied->notes.front().noteId, original->notes.front().noteId);
    }
    EXPECT_TRUE(result.newAudioLaneIds.empty());
}

TEST_F(TimelineTrackDuplicationTest, TheActiveInsertLimitRefusesAndTheSavedProjectStaysTheSame)
{
    // BASS brings one active insert, which leaves 31 to add before the limit of 32 is reached.
    const auto bass = makeBass();
    // 31 more active inserts on pads, and a bypassed one that does not count.
    int added = 0;
    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            if (added < 31 && session.addInsertEffect(MixerInsertTarget::pad(pad.id()), domain::InsertEffectType::delay))
                ++added;
    ASSERT_EQ(added, 31);
    const auto firstPad = session.getProject().groups().front().padTracks().front().id();
    // Shows that the project refuses a 33rd insert, so the duplication below meets a limit that is
    // really reached.
    ASSERT_TRUE(session.addInsertEffect(MixerInsertTarget::pad(firstPad), domain::InsertEffectType::delay) == false)
        << "the project is full";
    // One insert on BASS plus 31 on pads.
    ASSERT_EQ(domain::activeInsertEffectCount(session.getProject()), 32);

    // Saving first leaves the session clean, so the dirty check after the refusal shows whether
    // the attempt changed anything.
    const auto saved = session.saveCurrentProjectAs("Full Mixer", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto projectJson = saved.packageLocation.getChildFile("project.json");
    juce::MemoryBlock before;
    ASSERT_TRUE(projectJson.loadFileAsData(before));
    const auto arrangementBefore = arrangementText();
    const auto generation = session.getModelGeneration();
    listen();

    const auto result = session.duplicateAudioTrackForSongTimeline(sequencer, bass);

    EXPECT_FALSE(result.ok);
    // The copy would bring a second delay for BASS and raise the count from 32 to 33.
    EXPECT_EQ(result.message, "Duplicating this track would exceed the active insert limit.");
    // The source id is filled in even when the call fails, while the id of the new track stays 0.
    EXPECT_EQ(result.sourceTrackId, bass);
    EXPECT_EQ(result.newTrackId, 0u);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getModelGeneration(), generation);
    EXPECT_EQ(arrangementText(), arrangementBefore);

    stopListening();
    // Saving again must write the same bytes. This would catch a leftover in the model that
    // neither the generation nor the dirty flag reveals.
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    juce::MemoryBlock after;
    ASSERT_TRUE(projectJson.loadFileAsData(after));
    EXPECT_TRUE(after == before) << "project.json is byte for byte the same";
}

// One way to fail after part of the copy has been made. The first clip is valid on purpose, so
// there is something to undo when the second one fails.
struct HalfwayFailureCase
{
    const char* name;
    // Builds the source, breaks its second copy and returns the source's id.
    std::function<std::uint64_t()> arrange;
};

TEST_F(TimelineTrackDuplicationTest, AFailureHalfwayLeavesTheProjectExactlyAsItWas)
{
    const HalfwayFailureCase cases[] = {
        { "the second audio clip cannot be copied",
          [this] {
              const auto bass = makeBass();
              const auto lane = firstTimelineAudioLaneIdForTrack(arrangement(), bass);
              // Written through the mutable pointer, as the clip needs a value it was not created
              // with. Index 1 is the clip at 384 on the first lane, so the one at 0 comes before
              // it.
              arrangement().findAudioClipMutable(arrangement().findAudioLane(lane)->audioClipIds[1])->fadeInTicks = -1;
              return bass;
          } },
        { "the second MIDI clip of an unshared instrument cannot be copied",
          [this] {
              addMidiClip(5, 0, 60);
              // The note is added while the clip still has its length; the length is set to 0
              // afterwards. The clip at 0 stays valid.
              arrangement().findMidiClipMutable(addMidiClip(5, 384, 62))->timelineLengthTicks = 0;
              return std::uint64_t { 5 };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Breaking the clip comes before the snapshots, so the comparison is with the already
        // broken state and not with a valid one.
        const auto sourceId = c.arrange();
        const auto names = trackNames();
        const auto ids = trackIds();
        // BASS has no instrument, so the pointer may be null; the word "none" then takes the place
        // of the id in both comparisons.
        const auto* plugin = session.findAudioTrack(sourceId)->instrumentPluginSource();
        const auto sharedIdBefore = plugin != nullptr ? plugin->sharedInstanceId : std::string { "none" };
        const auto arrangementBefore = arrangementText();
        // The arranging edits may have made the session dirty already, so the flag is compared
        // with its earlier value and not expected to be false.
        const auto dirty = session.isDirty();
        const auto generation = session.getModelGeneration();
        log.clear();
        listen();

        const auto result = session.duplicateAudioTrackForSongTimeline(sequencer, sourceId);

        stopListening();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message == "Could not duplicate an audio clip for the track."
                    || result.message == "Could not duplicate a MIDI clip for the track.")
            << result.message;
        EXPECT_EQ(trackIds(), ids);
        EXPECT_EQ(trackNames(), names);
        // The plug-in is looked up again because the attempt may have replaced the track and left
        // the earlier pointer dangling.
        plugin = session.findAudioTrack(sourceId)->instrumentPluginSource();
        // Matters for the second case: a shared id given to the source during the attempt has to
        // be taken back, so track 5 ends without one again.
        EXPECT_EQ(plugin != nullptr ? plugin->sharedInstanceId : std::string { "none" }, sharedIdBefore);
        EXPECT_EQ(arrangementText(), arrangementBefore);
        EXPECT_EQ(session.isDirty(), dirty);
        EXPECT_EQ(session.getModelGeneration(), generation);
        // Listeners must hear nothing at all, neither of the partial copy nor of its removal.
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(TimelineTrackDuplicationTest, AnUnknownTrackIsNotAvailable)
{
    // 0 stands for no track and 99 is an id that was never given out; both get the same answer.
    for (const std::uint64_t id : { 0u, 99u })
    {
        const auto result = session.duplicateAudioTrackForSongTimeline(sequencer, id);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Selected track is not available.");
        // The requested id is returned as given, even though no such track exists.
        EXPECT_EQ(result.sourceTrackId, id);
    }
    EXPECT_EQ(trackIds(), (Ids { 4, 5, 6 }));
}

} // namespace
} // namespace nolk::runtime
