// The song timeline's track tools on the controller's own undo gesture: the track each makes,
// the step it names, and the refusals that leave the project and the history untouched.
#include "McpResultChecks.h"
#include "McpTimelineTrackEditFixture.h"
#include "mcp/tools/McpTimelineAudioImportHandlers.h"
#include "mcp/tools/McpTimelineTrackHandlers.h"
#include "runtime/NameLengthLimit.h"

namespace nolk::mcp::test
{
namespace
{
// Runs the track tools' handlers against a headless host and compares the JSON answer, the project
// behind it and the name of the newest undo step. The short members build a handler on the host's
// service and call it at once. A generation sent along must be the current one, so arguments are
// built right before the call and not kept across edits. Ids come back as signed JSON integers and
// are turned into unsigned ones before the session or the arrangement is asked for them.
class McpTimelineTrackHandlersTest : public McpTimelineTrackEditFixture
{
protected:
    juce::var addAudioTrack(const juce::var& arguments) { return handlers::addAudioTrack(host.service())(arguments); }
    // Sends nothing but the current generation, so the host picks the name; a test that needs the
    // name reads it back from the session.
    juce::var addInstrumentTrack() { return handlers::addInstrumentTrack(host.service())(fresh()); }
    juce::var duplicate(const juce::var& arguments)
    {
        return handlers::duplicateTimelineTrack(host.service())(arguments);
    }
    juce::var deleteInstrumentTrack(const juce::var& arguments)
    {
        return handlers::deleteInstrumentTrack(host.service())(arguments);
    }
    juce::var rename(const juce::var& arguments) { return handlers::renameAudioTrack(host.service())(arguments); }

    // The id is signed because juce::var holds signed 64-bit integers. Zero and too large ids pass
    // through unchanged, which the refusal test relies on.
    juce::var trackArguments(juce::int64 trackId) { return with(fresh(), "audioTrackId", trackId); }

    // Works on the import tool's answer too. Without the member the value is void and reads as 0,
    // an id no tool accepts, as ids start at 1.
    std::uint64_t idOf(const juce::var& answer) { return idValue(answer["audioTrackId"]); }
};

TEST_F(McpTimelineTrackHandlersTest, AnAudioTrackTakesItsModeAndNameAndAnswersItsFirstLane)
{
    struct Case
    {
        const char* what;
        juce::var arguments;
        domain::AudioTrackChannelMode mode;
        const char* step;
        // True when the name is absent or blank once trimmed: the track is then called AUDIO and
        // its own id, so id 7 gives "AUDIO 7".
        bool keepsGeneratedName;
    };
    // The mode is trimmed and compared without regard to case, and an absent one means stereo. A
    // blank name is accepted here and counts as none, whereas renaming to blanks is refused.
    const std::vector<Case> cases {
        { "mode between blanks, upper case", json::object({ { "channelMode", " MONO " } }),
          domain::AudioTrackChannelMode::mono, "Add mono audio track", true },
        { "no mode", json::object({}), domain::AudioTrackChannelMode::stereo, "Add stereo audio track", true },
        { "empty name", json::object({ { "name", "" }, { "channelMode", "stereo" } }),
          domain::AudioTrackChannelMode::stereo, "Add stereo audio track", true },
        { "name of blanks", json::object({ { "name", "   " } }), domain::AudioTrackChannelMode::stereo,
          "Add stereo audio track", true },
        { "a name", json::object({ { "name", " Bass Line " } }), domain::AudioTrackChannelMode::stereo,
          "Add stereo audio track", false },
    };
    for (const auto& [what, arguments, mode, step, keepsGeneratedName] : cases)
    {
        SCOPED_TRACE(what);
        // The generation is added per call, because the table is built before the first track
        // exists. A juce::var shares its object when copied, so with() writes into the case's own
        // arguments; each case is used once.
        const auto answer = addAudioTrack(with(arguments, "expectedGeneration", generation()));
        // The arrays compare in order, so a missing, extra, renamed or moved member fails.
        EXPECT_EQ(memberNames(answer),
                  juce::StringArray({ "ok", "modelGeneration", "audioTrackId", "audioLaneId", "channelMode" }));
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
        const auto* track = host.session().findAudioTrack(idOf(answer));
        // An assertion rather than an expectation, since the lines below use the pointer. It ends
        // the whole test, so later cases do not run.
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->channelMode(), mode);
        EXPECT_EQ(answer["channelMode"].toString(), mode == domain::AudioTrackChannelMode::mono ? "mono" : "stereo");
        EXPECT_EQ(track->name(), keepsGeneratedName ? "AUDIO " + std::to_string(track->id()) : "Bass Line");

        const auto* lane = arrangement().findAudioLane(idValue(answer["audioLaneId"]));
        ASSERT_NE(lane, nullptr);
        // The lane belongs to the new track through its output route, which holds the track's id.
        EXPECT_EQ(lane->outputRouteId, track->id());
        EXPECT_EQ(undoNames().back(), step);
    }
    // Five cases must leave exactly five steps, so making the lane along with the track may not
    // record a step of its own.
    EXPECT_EQ(undoNames().size(), cases.size());
}

TEST_F(McpTimelineTrackHandlersTest, ADuplicatedInstrumentTrackSharesItsInstrumentAndPlaysTheSong)
{
    const auto source = idOf(addInstrumentTrack());
    ASSERT_TRUE(host.session().renameAudioTrack(source, "Keys"));
    domain::ExternalPluginInsertState synth;
    synth.name = "Test Synth";
    synth.formatName = "VST3";
    synth.identifier = "VST3-Test Synth";
    // This id ties the two tracks together: the copy must carry the same one, so that both refer
    // to a single instance of the instrument.
    synth.sharedInstanceId = "synth-1";
    ASSERT_TRUE(host.session().assignInstrumentPluginToInstrumentTrack(source, synth));
    // Starts on the pattern target, so that the song target found after the call can only come
    // from the duplication.
    ASSERT_TRUE(host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern()));
    // The step writes the track's name in capitals, so the name is read after the renaming and
    // raised the same way: "Keys" gives "Duplicate MIDI TRACK KEYS".
    const auto sourceName = juce::String(host.session().findAudioTrack(source)->name()).toUpperCase();

    const auto answer = duplicate(trackArguments(static_cast<juce::int64>(source)));
    EXPECT_EQ(memberNames(answer),
              juce::StringArray({ "ok", "modelGeneration", "sourceAudioTrackId", "audioTrackId", "kind", "audioLaneIds",
                                  "audioClipIds", "midiClipIds", "instrumentSharedInstanceId" }));
    EXPECT_EQ(answer["kind"].toString(), "instrument");
    // A track without audio clips still answers with an array, an empty one, and not with null.
    EXPECT_EQ(json::toOneLineText(answer["audioClipIds"]), "[]");
    EXPECT_EQ(answer["instrumentSharedInstanceId"].toString(), "synth-1");
    EXPECT_EQ(static_cast<juce::int64>(answer["sourceAudioTrackId"]), static_cast<juce::int64>(source));
    const auto* copy = host.session().findAudioTrack(idOf(answer));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->instrumentPluginSource(), nullptr);
    EXPECT_EQ(copy->instrumentPluginSource()->sharedInstanceId, "synth-1");
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isSong());
    EXPECT_EQ(undoNames().back(), "Duplicate MIDI TRACK " + sourceName);
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
}

TEST_F(McpTimelineTrackHandlersTest, ADuplicatedAudioTrackCopiesItsClip)
{
    // One import makes the track, its lane and its clip. No generation is sent, which the tool
    // accepts. The start at 96 rather than 0 shows whether the copy keeps the position.
    const auto imported = handlers::addAudioToSongTimeline(host.service())(
        json::object({ { "path", writeWav("loop.wav", 2).getFullPathName() }, { "timelineStartTick", 96 } }));
    const auto source = idOf(imported);
    ASSERT_TRUE(host.session().renameAudioTrack(source, "Drum loop"));

    const auto answer = duplicate(trackArguments(static_cast<juce::int64>(source)));
    EXPECT_EQ(answer["kind"].toString(), "audio");
    // Both sizes are asserted first, because the first element of each array is read below.
    ASSERT_EQ(answer["audioClipIds"].size(), 1);
    ASSERT_EQ(answer["audioLaneIds"].size(), 1);
    const auto* clip = arrangement().findAudioClip(idValue(answer["audioClipIds"][0]));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->timelineStartTick, 96);
    // The copied clip must lie on the lane answered for the copy, not stay on the lane of its
    // source.
    EXPECT_EQ(clip->audioLaneId, idValue(answer["audioLaneIds"][0]));
    EXPECT_EQ(answer["instrumentSharedInstanceId"].toString(), "");
    EXPECT_EQ(undoNames().back(), "Duplicate AUDIO TRACK DRUM LOOP");
}

TEST_F(McpTimelineTrackHandlersTest, DeletingAnInstrumentTrackIsOneStepThatUndoBringsBack)
{
    const auto track = idOf(addInstrumentTrack());
    // Taken before the deletion, since the session no longer finds the track afterwards.
    const auto name = juce::String(host.session().findAudioTrack(track)->name()).toUpperCase();

    const auto answer = deleteInstrumentTrack(trackArguments(static_cast<juce::int64>(track)));
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "audioTrackId" }));
    EXPECT_EQ(host.session().findAudioTrack(track), nullptr);
    EXPECT_EQ(undoNames().back(), "Delete MIDI TRACK " + name);

    // A single undo must bring the track back under its old id; with a new id the lookup below
    // would still find nothing.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_NE(host.session().findAudioTrack(track), nullptr);
}

TEST_F(McpTimelineTrackHandlersTest, RenamingStoresTheTrimmedName)
{
    const auto track = idOf(addInstrumentTrack());
    const auto answer = rename(with(trackArguments(static_cast<juce::int64>(track)), "name", "  Lead  "));
    // Comparing the whole text fixes the order and the kind of each member: the id is a bare
    // number, and the name is the trimmed one that was stored.
    EXPECT_EQ(json::toOneLineText(answer),
              "{\"ok\": true, \"modelGeneration\": " + juce::String(generation()) + ", \"audioTrackId\": "
                  + juce::String(static_cast<juce::int64>(track)) + ", \"name\": \"Lead\"}");
    EXPECT_EQ(host.session().findAudioTrack(track)->name(), "Lead");
    // Renaming uses one fixed step name, also for an instrument track, and leaves the track's name
    // out of it.
    EXPECT_EQ(undoNames().back(), "Rename AUDIO TRACK");
}

TEST_F(McpTimelineTrackHandlersTest, RefusedCallsChangeNothing)
{
    const auto audioTrack = idOf(addAudioTrack(json::object({ { "name", "Vox" } })));
    const auto instrumentTrack = idOf(addInstrumentTrack());
    const auto audioId = static_cast<juce::int64>(audioTrack);
    // One ahead of the current generation: a number that is too high is refused just like one that
    // is too low.
    const auto stale = generation() + 1;
    // Adding the two tracks went through the same hooks, so their record is emptied to leave only
    // what the refused calls do.
    hooks->calls.clear();

    // Each call builds its arguments when it runs. An empty mode is refused although an absent one
    // means stereo. Deleting an audio track gives the same message as an unknown id. 2147483648 is
    // one past the largest id, so its range is refused before any lookup. " Vox " trims to the
    // present name and so changes nothing. For track 999 with an empty name the unknown id is
    // reported, so the track is looked up before the name is judged.
    expectRefusalsChangeNothing({
        { [&] { addAudioTrack(json::object({ { "channelMode", "" } })); }, "channelMode must be mono or stereo" },
        { [&] { addAudioTrack(json::object({ { "channelMode", "quad" } })); }, "channelMode must be mono or stereo" },
        { [&] { addAudioTrack(json::object({ { "channelMode", 1 } })); }, "channelMode must be a string" },
        { [&] { addAudioTrack(json::object({ { "expectedGeneration", stale } })); },
          "Stale expectedGeneration: the project is now at generation " + std::to_string(stale - 1)
              + ". Re-read state (nolk_get_project_state) and retry." },
        { [&] { deleteInstrumentTrack(trackArguments(audioId)); }, "Unknown instrument track audioTrackId" },
        { [&] { deleteInstrumentTrack(trackArguments(999)); }, "Unknown instrument track audioTrackId" },
        { [&] { duplicate(trackArguments(999)); }, "Unknown audioTrackId" },
        { [&] { duplicate(trackArguments(2147483648LL)); }, "audioTrackId must be between 1 and 2147483647" },
        { [&] { rename(with(trackArguments(audioId), "name", " Vox ")); }, "Rename was rejected (name unchanged?)" },
        { [&] { rename(with(trackArguments(audioId), "name", "   ")); }, "name must not be empty" },
        { [&] { rename(with(trackArguments(audioId), "name", juce::String::repeatedString("N", 100000))); },
          runtime::nameTooLongMessage },
        { [&] { addAudioTrack(json::object({ { "name", juce::String::repeatedString("N", 100000) } })); },
          runtime::nameTooLongMessage },
        { [&] { rename(with(trackArguments(999), "name", "")); }, "Unknown audioTrackId" },
        { [&] { rename(trackArguments(audioId)); }, "Missing required argument: name" },
        { [&] { rename(with(trackArguments(0), "name", "X")); }, "audioTrackId must be between 1 and 2147483647" },
    });
    // The refusals come before the gesture opens, so there is none to cancel and no empty step can
    // reach the history.
    EXPECT_TRUE(hooks->calls.empty()) << "no gesture was begun";
    EXPECT_NE(host.session().findAudioTrack(instrumentTrack), nullptr);
}

TEST_F(McpTimelineTrackHandlersTest, AnEditWhileAnotherGestureIsOpenIsRefused)
{
    // Opened through the host's own callback and left open, so that the tool's attempt to begin a
    // gesture fails. The generation sent is current, which leaves the gesture as the only ground
    // for refusal.
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));
    EXPECT_EQ(messageOf([&] { addInstrumentTrack(); }), "Could not start undo gesture; another edit may be active");
    // The gesture has to be obtained before the track is made; in the other order a track would be
    // left here without an undo step.
    EXPECT_TRUE(tracks().empty());
}

} // namespace
} // namespace nolk::mcp::test
