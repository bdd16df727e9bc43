// The two offline bounces, called through the catalogue on a headless host with the controller's
// own undo hooks and a real render: TONE (2 s, 440 Hz) at tick 384 and LOW (1 s, 220 Hz) at 1152
// on one lane, a MIDI clip at 768 on an instrument track, a block of two pad clips at 3072 and a
// detached pad clip at 4608. At 120 BPM a second is 192 ticks.
#include "McpControllerUndoHooks.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;
using Ids = juce::Array<juce::var>;

// Ids as agents send them: JSON integers.
template <typename... Id>
Ids idList(Id... ids)
{
    // Each id is cast on its own, so stored ids and plain numbers can be mixed, as in
    // idList(detachedClip, 999). The cast is needed because juce::var has no constructor for
    // unsigned 64-bit values and the choice among the others would be ambiguous.
    return Ids { juce::var(static_cast<juce::int64>(ids))... };
}

std::uint64_t idIn(const juce::var& answer, const char* name)
{
    // juce::var converts to a signed 64-bit integer first and the result is then made unsigned
    // like the ids in the engine. A member missing from the answer gives 0, which no lookup here
    // expects to find.
    return static_cast<std::uint64_t>(static_cast<juce::int64>(answer[name]));
}

juce::var laneVar(std::uint64_t laneId)
{
    return static_cast<juce::int64>(laneId);
}

constexpr const char* noSelection = "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds";
constexpr const char* gestureRefused = "Could not start undo gesture; another edit may be active";

// SetUp builds the song directly through the session and the engines and not through tools, so the
// undo history is still empty when a test starts. Tests then call a tool by name through the
// registry that the host handed over while it was being constructed. A bounce renders first, opens
// its undo step next and changes the project last; the tests look for traces of each stage in the
// render folder, the log of gesture calls and the arrangement.
class McpTimelineBounceHandlersTest : public ::testing::Test
{
protected:
    McpTimelineBounceHandlersTest()
    {
        // Fills the pointer that the callbacks refer to. They were installed while the host was
        // constructed, when there was no session to build the hooks from.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    void SetUp() override
    {
        // Lane 0 asks for a new lane. Two seconds are 384 ticks, so TONE covers 384 to 768.
        tone = importTone("TONE", 440.0, 2.0, 384, 0);
        // The import helper returns only the clip's id, so the new lane is found through the clip.
        // LOW must go onto the same one.
        toneLane = arrangement().findAudioClip(tone)->audioLaneId;
        low = importTone("LOW", 220.0, 1.0, 1152, toneLane);

        ASSERT_TRUE(host.session().createInstrumentTrackForSongTimeline(host.sequencer(), instrumentTrack));
        midiClip = arrangement().createMidiClip(instrumentTrack, 768, 384);
        ASSERT_NE(midiClip, 0u);

        auto& patterns = host.sequencer().sequencerPatternEngine();
        const auto pattern = patterns.createPattern(0, "Beat");
        sequencer::PadEventDefaults defaults;
        // Events on two pads, added before the block is made from the pattern, give the block its
        // two pad clips.
        for (const int pad : { 0, 3 })
            ASSERT_NE(patterns.addEvent(pattern, pad, 0, defaults), 0u);
        block = arrangement().createSequenceBlockFromPattern(patterns, pattern, 3072);
        ASSERT_NE(block, 0u);
        // The in-place test deletes one clip of this block and expects one to remain, so the count
        // has to be right from the start.
        ASSERT_EQ(arrangement().getPadClipCountForBlock(block), 2);
        blockClip = arrangement().getPadClipForBlockAt(block, 0)->clipId;
        ASSERT_NE(arrangement().createDetachedPatternClips(patterns, pattern, 4608), 0u);
        // The call above tells only that it succeeded, so the clip is looked up afterwards. A clip
        // that belongs to a block carries the block's id, and 0 marks a detached one.
        for (int index = 0; index < arrangement().getPadClipCount(); ++index)
            if (const auto* clip = arrangement().getPadClipAt(index); clip->sequenceBlockId == 0)
                detachedClip = clip->clipId;
        ASSERT_NE(detachedClip, 0u);

        // The clips above were added to the arrangement behind the session's back, so the session
        // has to be told that the sequencer state changed.
        host.session().markSequencerStateDirty(host.sequencer(), false);
        // This sets the project's target only. The engine's playback source does not follow by
        // itself, which is why songRefreshed() can still be false after a bounce that mutes
        // nothing.
        host.session().setActivePlaybackTarget(domain::PlaybackTarget::song());
    }

    std::uint64_t importTone(const juce::String& name, double hz, double seconds, std::int64_t startTick,
                             std::uint64_t laneId)
    {
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = 44100.0;
        // 2 seconds give 88200 frames. The render is expected at the same 44100 Hz, so times can
        // be turned into frame numbers without resampling.
        audio.numFrames = static_cast<std::int64_t>(seconds * 44100.0);
        audio.bitsPerSample = 32;
        // The amplitude of 0.5 is what the peak of the finished bounce is compared with.
        audio.sample = nolk::test::GeneratedAudioFiles::sine(hz, 44100.0, 0.5f);
        const auto file = sources.file(name + ".wav");
        // The function returns an id, so it cannot use ASSERT; a failure is recorded and the test
        // goes on.
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        const auto imported = host.session().importAudioFileToSongTimeline(file, startTick, host.sequencer(), laneId,
                                                                           0, name);
        EXPECT_TRUE(imported.ok) << imported.message;
        return imported.audioClipId;
    }

    juce::var call(const char* name, juce::var arguments)
    {
        const auto found = std::find_if(registry->begin(), registry->end(),
                                        [&](const ToolDefinition& tool) { return tool.name == name; });
        // A wrong tool name throws with that name in the text, so it is not mistaken for an empty
        // answer.
        if (found == registry->end())
            throw std::runtime_error(std::string("no tool ") + name);
        return found->handler(arguments);
    }

    juce::var withGeneration(juce::var arguments)
    {
        // A juce::var holding an object shares it, so this changes the caller's object as well as
        // the returned one. The argument must be a JSON object, or there is nothing to set the
        // property on. The generation is read now, so wrap the arguments right before the call.
        arguments.getDynamicObject()->setProperty("expectedGeneration", generation());
        return arguments;
    }

    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }
    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    Names history() { return hooks->undoService.visibleUndoNames(); }
    bool songRefreshed()
    {
        // The engine moves to the song source when a tool refreshes song playback, so this tells
        // whether that happened since SetUp.
        return host.audioEngine().getSequencerPlaybackSourceKind() == audio::SequencerPlaybackSourceKind::song;
    }
    // Gives the path without creating the folder. The render makes it, so its existence shows that
    // a render got under way.
    juce::File bounceFolder() { return host.session().getStagingRoot().getChildFile("bounces"); }
    std::size_t trackCount() { return host.session().getProject().audioTracks().size(); }

    // What the render left in the temporary folder.
    int rendersLeft()
    {
        // A folder that was never made, or a plain file in its place, also counts as 0. Tests that
        // need to know whether a render took place check the folder itself.
        return bounceFolder().isDirectory()
                   ? bounceFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories)
                   : 0;
    }

    // The clip's audio as the project stored it.
    nolk::test::CheckedWav storedAudioOf(std::uint64_t audioClipId)
    {
        // Goes from the clip to its asset and from there to a path relative to the staging root.
        // This is the project's own copy, which stays readable after the temporary render is gone.
        // The null check comes first in the condition, so a missing clip is not dereferenced.
        const auto* clip = arrangement().findAudioClip(audioClipId);
        sequencer::AudioAssetMetadata asset;
        EXPECT_TRUE(clip != nullptr && arrangement().getAudioAssetMetadata(clip->audioAssetId, asset));
        return nolk::test::CheckedWav::read(
            host.session().getStagingRoot().getChildFile(asset.asset.packageRelativeAssetPath));
    }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    // Members are built in this order: the folder, the environment that uses it, and further down
    // the host, which therefore starts inside the isolated environment and is gone before it is
    // taken down.
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder sources;
    std::unique_ptr<McpControllerUndoHooks> hooks;
    // Not owned: the host's first callback stores the address. It has to be declared before host,
    // since an initializer running after the host's construction would set it back to null.
    ToolRegistry* registry = nullptr;
    // Off: the host drops a failed step without putting the project back, so only what the tool
    // undoes itself is undone.
    bool hostRestores = true;
    HeadlessMcpHost host { [this](ToolRegistry& tools) { registry = &tools; },
                           [this](auto& callbacks) {
                               // Installs the standard hooks first, because the next statement
                               // replaces one of them. In the other order the replacement would be
                               // overwritten.
                               McpControllerUndoHooks::install(callbacks, hooks);
                               callbacks.cancelProjectUndoGestureAndRestore = [this] {
                                   // The flag is read when the callback runs, so a test can still
                                   // change it after the host exists. The logged text shows which
                                   // of the two ways was taken.
                                   hooks->calls.push_back(hostRestores ? "cancel and restore" : "cancel");
                                   if (hostRestores)
                                       hooks->gesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
                                   else
                                       hooks->gesture.cancelProjectSnapshotUndoGesture();
                               };
                           } };

    // Ids are kept instead of pointers because clips are removed and brought back by undo, and the
    // same id finds them again. 0 means not made yet.
    std::uint64_t tone = 0;
    std::uint64_t toneLane = 0;
    std::uint64_t low = 0;
    std::uint64_t instrumentTrack = 0;
    std::uint64_t midiClip = 0;
    std::uint64_t block = 0;
    std::uint64_t blockClip = 0;
    std::uint64_t detachedClip = 0;
};

TEST_F(McpTimelineBounceHandlersTest, ToNewTrackRendersTheSelectionOntoABounceTrackAndMutesTheAudioAndMidiSources)
{
    const auto tracksBefore = trackCount();
    // LOW is named before TONE although it comes later in the song: the range is taken from the
    // clips' positions and not from the order of the ids.
    const auto answer = call("nolk_bounce_to_new_track",
                             withGeneration(json::object({ { "audioClipIds", idList(low, tone) },
                                                           { "midiClipIds", idList(midiClip) } })));

    EXPECT_EQ(memberNames(answer),
              juce::StringArray({ "ok", "modelGeneration", "audioTrackId", "audioLaneId", "audioClipId", "startTick",
                                  "endTick", "mutedSourceAudioClips", "mutedSourceMidiClips" }));
    EXPECT_EQ(answer["modelGeneration"], juce::var(generation()));
    EXPECT_EQ(answer["startTick"], juce::var(384));
    // LOW starts at 1152 and lasts 192 ticks, which gives 1344. The whole range is 1344 - 384 =
    // 960 ticks, and at 192 ticks a second that makes the five seconds checked below.
    EXPECT_EQ(answer["endTick"], juce::var(1344)) << "the end of LOW";
    EXPECT_EQ(answer["mutedSourceAudioClips"], juce::var(true));
    EXPECT_EQ(answer["mutedSourceMidiClips"], juce::var(true));

    const auto trackId = idIn(answer, "audioTrackId");
    ASSERT_EQ(trackCount(), tracksBefore + 1);
    const auto* track = host.session().findAudioTrack(trackId);
    ASSERT_NE(track, nullptr);
    // The name contains the track's own id, so it can be compared only once the answer has given
    // that id.
    EXPECT_EQ(track->name(), "BOUNCE " + std::to_string(trackId));
    EXPECT_EQ(track->channelMode(), domain::AudioTrackChannelMode::stereo);

    const auto clipId = idIn(answer, "audioClipId");
    const auto* clip = arrangement().findAudioClip(clipId);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(juce::var(static_cast<juce::int64>(clip->audioLaneId)), answer["audioLaneId"]);
    // A lane is tied to its track through outputRouteId, which holds the id of the track.
    EXPECT_EQ(arrangement().findAudioLane(clip->audioLaneId)->outputRouteId, trackId);
    EXPECT_EQ(clip->timelineStartTick, 384);
    // The sources are muted and the bounce is not, so the song does not play the same material
    // twice.
    EXPECT_FALSE(clip->muted);

    // The real render: five seconds, the tones where they were and silence between them.
    const auto wav = storedAudioOf(clipId);
    ASSERT_TRUE(wav.readable);
    EXPECT_EQ(wav.numFrames, 5 * 44100);
    // The two tones do not overlap, so their peaks cannot add up and the level stays at that of
    // one sine.
    EXPECT_NEAR(wav.peak, 0.5f, 0.01f);
    // Times count from the start of the render at tick 384. TONE ends at 2 s and LOW begins at
    // (1152 - 384) / 192 = 4 s. The window runs from 2.1 s to 3.9 s and keeps 0.1 s away from
    // both. The MIDI clip lies in this gap and adds no sound here.
    EXPECT_EQ(wav.audio.getMagnitude(0, static_cast<int>(2.1 * 44100), static_cast<int>(1.8 * 44100)), 0.0f);
    // The last second is LOW. Its level shows that it was rendered at its own place and not just
    // that the file is long enough.
    EXPECT_GT(wav.audio.getMagnitude(0, 4 * 44100, 44100), 0.4f);

    EXPECT_TRUE(arrangement().findAudioClip(tone)->muted);
    EXPECT_TRUE(arrangement().findAudioClip(low)->muted);
    EXPECT_TRUE(arrangement().findMidiClip(midiClip)->muted);
    EXPECT_TRUE(songRefreshed());
    // The project's stored state must equal the live one, or a save would miss the new clip and
    // the mutes.
    EXPECT_EQ(host.session().getProject().sequencerStateJson(), host.sequencer().saveSequencerStateJson());
    EXPECT_EQ(history(), Names { "Bounce to new track" });
    EXPECT_EQ(rendersLeft(), 0);

    // One undo has to take back the track, the clip and the mutes together, since they were made
    // in one step.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(trackCount(), tracksBefore);
    EXPECT_EQ(arrangement().findAudioClip(clipId), nullptr);
    EXPECT_FALSE(arrangement().findAudioClip(tone)->muted);
    EXPECT_FALSE(arrangement().findMidiClip(midiClip)->muted);
}

TEST_F(McpTimelineBounceHandlersTest, ToNewTrackFromSequenceBlocksAloneMutesNothingAndLeavesTheSongAsItWas)
{
    // No expectedGeneration is sent this time: the argument is optional.
    const auto answer = call("nolk_bounce_to_new_track", json::object({ { "sequenceBlockIds", idList(block) },
                                                                         { "padClipIds", idList(detachedClip) } }));
    // The flags tell whether clips of that kind were muted, and this selection contains neither
    // audio nor MIDI clips.
    EXPECT_EQ(answer["mutedSourceAudioClips"], juce::var(false));
    EXPECT_EQ(answer["mutedSourceMidiClips"], juce::var(false));
    EXPECT_EQ(answer["startTick"], juce::var(3072));
    // Nothing that was already sounding changed, so the engine's playback source is left as it
    // was.
    EXPECT_FALSE(songRefreshed());
    // Blocks and pad clips are neither muted nor removed by this tool; the originals stay next to
    // the bounce.
    EXPECT_NE(arrangement().findSequenceBlock(block), nullptr);
    EXPECT_NE(arrangement().findPadClip(detachedClip), nullptr);
    EXPECT_FALSE(arrangement().findAudioClip(tone)->muted);
    EXPECT_EQ(history(), Names { "Bounce to new track" });
    EXPECT_EQ(rendersLeft(), 0);
}

TEST_F(McpTimelineBounceHandlersTest, ArgumentsAreRefusedBeforeAnythingIsRendered)
{
    struct Case
    {
        const char* tool;
        juce::var arguments;
        std::string error;
    };
    const auto inPlace = "nolk_bounce_in_place";
    const auto newTrack = "nolk_bounce_to_new_track";
    // The lane is passed on as a juce::var so that the cases can also send a wrong type, such as
    // the text "1".
    const auto toneOnly = [this](juce::var lane) {
        return json::object({ { "audioClipIds", idList(tone) }, { "destinationAudioLaneId", lane } });
    };
    // One unknown id spoils the call even next to a valid one, and the message names it. For the
    // lane, 0 and 2147483648 lie just outside the range on either side, while 999 is inside it and
    // fails only when the lane is looked up.
    const std::vector<Case> cases {
        { newTrack, json::object({}), noSelection },
        { newTrack, json::object({ { "audioClipIds", idList(juce::int64 { 2147483648 }) } }),
          "audioClipIds ids must be at most 2147483647" },
        { newTrack, json::object({ { "padClipIds", idList(detachedClip, 999) } }), "Unknown padClipId 999" },
        { newTrack, json::object({ { "midiClipIds", idList(midiClip) }, { "expectedGeneration", 1 } }),
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation())
              + ". Re-read state (nolk_get_project_state) and retry." },
        // The selection is read before the lane.
        { inPlace, json::object({ { "destinationAudioLaneId", 0 } }), noSelection },
        { inPlace, json::object({ { "audioClipIds", idList(tone) } }),
          "Missing required argument: destinationAudioLaneId" },
        { inPlace, toneOnly(0), "destinationAudioLaneId must be between 1 and 2147483647" },
        { inPlace, toneOnly(juce::int64 { 2147483648 }), "destinationAudioLaneId must be between 1 and 2147483647" },
        { inPlace, toneOnly("1"), "destinationAudioLaneId must be an integer" },
        { inPlace, toneOnly(999), "Unknown destinationAudioLaneId" },
    };

    // Building the table calls no tool, so this is still the state from before the first refusal.
    // The generation written into the stale message stays right for the same reason: refused calls
    // do not move it.
    const auto state = host.sequencer().saveSequencerStateJson();
    const auto generationBefore = generation();
    for (const auto& [tool, arguments, error] : cases)
    {
        SCOPED_TRACE(std::string(tool) + " " + json::toOneLineText(arguments).toStdString());
        // tool and arguments are structured bindings, which C++17 does not let a lambda capture by
        // name, so they are captured through new references.
        EXPECT_EQ(messageOf([&, &tool = tool, &arguments = arguments] { call(tool, arguments); }), error);
    }
    // Stronger than finding the folder empty: it was never created, so no render had begun.
    EXPECT_FALSE(bounceFolder().exists()) << "nothing was rendered";
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(host.sequencer().saveSequencerStateJson(), state);
}

// A render that fails, and one that succeeds but finds the undo step held by someone else: both
// answer before any change, and the second leaves no file behind.
TEST_F(McpTimelineBounceHandlersTest, AFailedRenderOrARefusedStepChangesNothingAndLeavesNoRender)
{
    const auto state = host.sequencer().saveSequencerStateJson();
    const auto generationBefore = generation();
    const auto tracksBefore = trackCount();
    // Runs either tool on the same two clips and returns the refusal's text. The arguments are
    // built anew in each call, so the lane added for one tool does not reach the other.
    const auto bounce = [this](bool inPlace) {
        auto arguments = json::object({ { "audioClipIds", idList(tone) }, { "midiClipIds", idList(midiClip) } });
        if (inPlace)
            arguments.getDynamicObject()->setProperty("destinationAudioLaneId", laneVar(toneLane));
        return messageOf([&] { call(inPlace ? "nolk_bounce_in_place" : "nolk_bounce_to_new_track", arguments); });
    };

    // Opened on the gesture object itself and not through the callbacks, so it does not appear in
    // hooks->calls.
    hooks->gesture.beginProjectSnapshotUndoGesture("Drag clip");
    for (const auto inPlace : { false, true })
    {
        SCOPED_TRACE(inPlace ? "in place" : "to new track");
        EXPECT_EQ(bounce(inPlace), gestureRefused);
        // The folder exists although the call was refused: the render comes before the attempt to
        // open the step, so a refusal at that point has a file to clean up.
        EXPECT_TRUE(bounceFolder().isDirectory()) << "rendered";
        EXPECT_EQ(rendersLeft(), 0);
    }
    // Frees the gesture, so the failures below can come only from the render.
    hooks->gesture.cancelProjectSnapshotUndoGesture();

    // The folder the render writes into cannot be made.
    ASSERT_TRUE(bounceFolder().deleteRecursively());
    // A plain file under the folder's name makes creating the folder fail.
    ASSERT_TRUE(bounceFolder().replaceWithText("not a folder"));
    for (const auto inPlace : { false, true })
        EXPECT_EQ(bounce(inPlace), "Could not create the bounce file.");
    // The tool leaves what it found at that path alone.
    EXPECT_TRUE(bounceFolder().existsAsFile());

    // Only the two refused begins of the first half are here. The failed renders of the second
    // half did not get as far as opening a step.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Bounce to new track", "begin Bounce in place" }));
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(trackCount(), tracksBefore);
    EXPECT_EQ(host.sequencer().saveSequencerStateJson(), state);
}

TEST_F(McpTimelineBounceHandlersTest, AFailedImportToANewTrackDeletesTheTrackItselfAndTheRender)
{
    // With the restore switched off, a track that is gone afterwards was removed by the tool and
    // not by the host.
    hostRestores = false;
    const auto tracksBefore = trackCount();
    const auto lanesBefore = arrangement().getAudioLaneCount();

    // The project's asset folder cannot take the render.
    const auto assets = host.session().getStagingRoot().getChildFile("assets");
    // The folder is moved aside first, because its name has to be free for the plain file that
    // takes its place.
    ASSERT_TRUE(assets.moveFileTo(host.session().getStagingRoot().getChildFile("assets-aside")));
    ASSERT_TRUE(assets.replaceWithText("not a folder"));

    // A block alone keeps imported audio clips out of the selection, so the render does not depend
    // on the folder just moved away and the failure comes at the import.
    const auto blockOnly = json::object({ { "sequenceBlockIds", idList(block) } });
    EXPECT_EQ(messageOf([&] { call("nolk_bounce_to_new_track", blockOnly); }),
              "Could not create project asset storage.");
    // The step had opened, so the render was done and the import into the project is what failed.
    EXPECT_EQ(hooks->calls, (std::vector<std::string> { "begin Bounce to new track", "cancel" }));
    EXPECT_EQ(trackCount(), tracksBefore);
    // The new track brings a lane with it, and both must be gone.
    EXPECT_EQ(arrangement().getAudioLaneCount(), lanesBefore);
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(rendersLeft(), 0);
}

TEST_F(McpTimelineBounceHandlersTest, InPlaceReplacesTheSelectionOnTheLaneAndKeepsTheBlockOfADeletedPadClip)
{
    const auto* detached = arrangement().findPadClip(detachedClip);
    // Worked out before the call, because the bounce deletes this clip and the pointer must not be
    // used after that. The detached clip is the last one selected, so its end is the end of the
    // range.
    const auto selectionEnd = detached->timelineStartTick + detached->timelineLengthTicks;
    const auto answer = call("nolk_bounce_in_place",
                             withGeneration(json::object({ { "audioClipIds", idList(tone) },
                                                           { "midiClipIds", idList(midiClip) },
                                                           { "padClipIds", idList(blockClip, detachedClip) },
                                                           { "destinationAudioLaneId", laneVar(toneLane) } })));
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "audioLaneId", "audioClipId",
                                                       "startTick", "endTick" }));
    EXPECT_EQ(answer["modelGeneration"], juce::var(generation()));
    EXPECT_EQ(answer["audioLaneId"], laneVar(toneLane));
    EXPECT_EQ(answer["startTick"], juce::var(384));
    EXPECT_EQ(answer["endTick"], juce::var(static_cast<juce::int64>(selectionEnd)));

    const auto* clip = arrangement().findAudioClip(idIn(answer, "audioClipId"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->audioLaneId, toneLane);
    EXPECT_EQ(clip->timelineStartTick, 384);
    EXPECT_EQ(arrangement().findAudioClip(tone), nullptr);
    // LOW lies inside the bounced range and on the same lane, 1152 to 1344, and still stays: clips
    // are removed because they were selected, not because the new clip covers them.
    EXPECT_NE(arrangement().findAudioClip(low), nullptr) << "not selected";
    EXPECT_EQ(arrangement().findMidiClip(midiClip), nullptr);
    EXPECT_EQ(arrangement().findPadClip(blockClip), nullptr);
    EXPECT_EQ(arrangement().findPadClip(detachedClip), nullptr);
    ASSERT_NE(arrangement().findSequenceBlock(block), nullptr);
    // One of the block's two clips was selected on its own. Removing it leaves the block in place
    // with the other.
    EXPECT_EQ(arrangement().getPadClipCountForBlock(block), 1);
    EXPECT_TRUE(songRefreshed());
    EXPECT_EQ(host.session().getProject().sequencerStateJson(), host.sequencer().saveSequencerStateJson());
    EXPECT_EQ(history(), Names { "Bounce in place" });
    EXPECT_EQ(rendersLeft(), 0);

    // The second bounce below needs the block with both its clips, so this undo also prepares the
    // next case.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_NE(arrangement().findAudioClip(tone), nullptr);
    EXPECT_NE(arrangement().findPadClip(blockClip), nullptr);

    // A selected block goes with all its clips, one of them also named on its own.
    call("nolk_bounce_in_place", json::object({ { "sequenceBlockIds", idList(block) },
                                                { "padClipIds", idList(blockClip) },
                                                { "destinationAudioLaneId", laneVar(toneLane) } }));
    // The pad clip was named twice, through its block and by its own id. Removing it with the
    // block must not make the second mention an error.
    EXPECT_EQ(arrangement().findSequenceBlock(block), nullptr);
    EXPECT_EQ(arrangement().getPadClipCountForBlock(block), 0);
    // Brought back by the undo and not part of the second selection, so it has to be still there.
    EXPECT_NE(arrangement().findPadClip(detachedClip), nullptr);
}

TEST_F(McpTimelineBounceHandlersTest, InPlaceOntoALaneWithoutItsTrackRemovesNothingAndLeavesNoRender)
{
    // The lane exists, but 987654 is not the id of any track, so its route leads nowhere.
    const auto strayLane = arrangement().createAudioLane(987654, false);
    ASSERT_NE(strayLane, 0u);
    host.session().markSequencerStateDirty(host.sequencer(), false);
    // Taken after the stray lane was added; otherwise the comparison below would report the test's
    // own edit.
    const auto state = host.sequencer().saveSequencerStateJson();

    // The selection is valid and the lane is known, so the call gets past the argument checks and
    // fails only when the lane's track is looked for.
    EXPECT_EQ(messageOf([&] {
                  call("nolk_bounce_in_place", json::object({ { "audioClipIds", idList(tone) },
                                                              { "destinationAudioLaneId", laneVar(strayLane) } }));
              }),
              "Selected audio lane is not routed to an audio track.");
    EXPECT_EQ(host.sequencer().saveSequencerStateJson(), state);
    // The originals must outlast a failed placement, or the audio would be lost with nothing put
    // in its place.
    EXPECT_NE(arrangement().findAudioClip(tone), nullptr);
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(rendersLeft(), 0);
}

} // namespace
} // namespace nolk::mcp::test
