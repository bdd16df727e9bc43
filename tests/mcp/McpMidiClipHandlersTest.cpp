// The MIDI clip and note tools on the controller's own project undo gesture. The fixture is an
// instrument track with MIDI clip 5 at song tick 384, 384 ticks visible, its window starting at
// source tick 96 of a 480-tick note area: one note hidden before the window, one that starts
// before it and reaches in, and one at the window's first tick.
#include "McpControllerUndoHooks.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpMidiClipHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;
using Handler = ToolHandler (*)(desktop::DesktopMcpService&);

// The fixture makes its clip get this id. The number is also written out in the expected undo
// names ("MIDI CLIP 5"), and id 6 stands for an unknown clip in the refusals, so a change here has
// to be carried through those texts and the loop that spends the earlier ids.
constexpr std::uint64_t clipId = 5;

// Formats an id through a signed 64-bit value, which is exact for the small ids used here.
juce::String decimal(std::uint64_t id)
{
    return juce::String(static_cast<juce::int64>(id));
}

// Runs the handlers against a headless host with a real session, sequencer and arrangement. Tests
// edit through call(), then read the arrangement back through clip() and note(), the undo names
// through history(), and the gesture calls from hooks->calls.
class McpMidiClipHandlersTest : public ::testing::Test
{
protected:
    McpMidiClipHandlersTest()
    {
        // The hooks need the session and sequencer of a finished host, so they can only be made
        // here, after the members are constructed.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());

        auto& session = host.session();
        // Checks in a constructor have to be EXPECT, because the ASSERT macros return from the
        // function. A failed setup step is therefore reported, but the test body still runs.
        EXPECT_TRUE(session.createInstrumentTrackForSongTimeline(host.sequencer(), instrumentTrack));
        EXPECT_TRUE(session.createAudioTrackForSongTimeline(host.sequencer(), audioTrack,
                                                            domain::AudioTrackChannelMode::stereo));

        // Ids 1-4 are spent on clips that go again, so that the clip under test is 5.
        for (int spent = 0; spent < 4; ++spent)
            EXPECT_TRUE(arrangement().deleteMidiClip(arrangement().createMidiClip(instrumentTrack, 0, 96)));
        // The clip first covers song ticks 288-768 with its window at source tick 0. The notes are
        // added in song ticks, so 288, 336 and 384 become source ticks 0, 48 and 96.
        EXPECT_EQ(arrangement().createMidiClip(instrumentTrack, 288, 480), clipId);
        hiddenNote = arrangement().addMidiClipNote(clipId, 288, 24, 48, 30);
        reachingNote = arrangement().addMidiClipNote(clipId, 336, 96, 60, 30);
        firstVisibleNote = arrangement().addMidiClipNote(clipId, 384, 48, 64, 30);
        // Moving the start from 288 to 384 hides the first 96 source ticks without removing notes.
        // The note at source 0-24 is now fully hidden, the one at 48-144 reaches 48 ticks into the
        // window, and the one at 96-144 starts exactly on its edge.
        EXPECT_TRUE(arrangement().trimMidiClipStart(clipId, 384));
        // The edits above went straight to the arrangement and not through a tool, so the session
        // has to be told that the sequencer state changed.
        session.markSequencerStateDirty(host.sequencer(), false);

        // These values are what the tick sums in the tests rest on: 768 - 384 = 384 ticks stay
        // visible, while the note area keeps its full 480.
        const auto& fixture = clip();
        EXPECT_EQ(fixture.timelineStartTick, 384);
        EXPECT_EQ(fixture.timelineLengthTicks, 384);
        EXPECT_EQ(fixture.sourceStartTick, 96);
        EXPECT_EQ(fixture.sourceLengthTicks, 480);
        EXPECT_EQ(fixture.notes.size(), 3u);
        // Drops whatever the setup recorded, so that a test counts only the gesture calls of its
        // own edits.
        hooks->calls.clear();
    }

    // The handler argument is a factory: it builds the tool for this host's service, and the tool
    // is then run at once with the arguments. An error thrown by the tool passes through to the
    // caller.
    juce::var call(Handler handler, const juce::var& arguments) { return handler(host.service())(arguments); }

    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }

    // Looks the clip up anew on each call, so a test sees the state after its latest edit. An
    // unknown id fails the test but does not end it.
    const sequencer::MidiClip& clip(std::uint64_t id = clipId)
    {
        const auto* found = arrangement().findMidiClip(id);
        EXPECT_NE(found, nullptr) << "no MIDI clip " << id;
        // Static, so that the returned reference stays valid when the clip is not found and the
        // test goes on reading its fields.
        static const sequencer::MidiClip none;
        return found != nullptr ? *found : none;
    }

    // Searches clip 5 only. A missing note gives nullptr without failing the test, as a test may
    // expect the note to be gone; a caller that reads through the pointer needs the note to be
    // there.
    const sequencer::MidiNoteEvent* note(std::uint64_t noteId)
    {
        for (const auto& candidate : clip().notes)
            if (candidate.noteId == noteId)
                return &candidate;
        return nullptr;
    }

    Names history() { return hooks->undoService.visibleUndoNames(); }

    // The undo history records only on the message thread.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Declared before the host, so it is destroyed after it and the hooks still exist while the
    // host shuts down.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    // The pointer is still empty while the host is being constructed; the constructor body fills
    // it afterwards.
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
    std::uint64_t instrumentTrack = 0;
    std::uint64_t audioTrack = 0;
    std::uint64_t hiddenNote = 0;
    std::uint64_t reachingNote = 0;
    std::uint64_t firstVisibleNote = 0;
};

// Refusals before any edit, and refusals of the arrangement: none changes the sequencer state,
// the model generation or the history, and none closes a gesture it did not open.
TEST_F(McpMidiClipHandlersTest, RefusedCallsChangeNothingAndRecordNothing)
{
    using namespace handlers;
    struct Case
    {
        Handler handler;
        juce::var arguments;
        std::string error;
        // False when the arguments are refused before an undo gesture begins, true when the
        // arrangement turns the edit down inside one that is already open.
        bool opensGesture;
    };
    const auto id = static_cast<int>(clipId);
    // Many rows sit one step past a limit or right on it. The visible length is 384, so 0 + 385,
    // 337 + 48 and 300 + 85 all end at 385 and are refused. Splits at 384 and 768 fall on the
    // clip's own edges. The rows with 384-768, key 64 at tick 0 and velocity 30 ask for what is
    // already there, which is refused as unchanged after the gesture has opened.
    const std::vector<Case> cases {
        { resizeMidiClip,
          json::object({ { "midiClipId", id }, { "timelineStartTick", 500 }, { "timelineEndTickExclusive", 500 } }),
          "timelineEndTickExclusive must be greater than timelineStartTick", false },
        { resizeMidiClip,
          json::object({ { "midiClipId", id }, { "timelineStartTick", 384 }, { "timelineEndTickExclusive", 768 } }),
          "MIDI clip resize was rejected or unchanged", true },
        { resizeMidiClip,
          json::object({ { "midiClipId", juce::int64 { 2147483648 } }, { "timelineStartTick", 0 },
                         { "timelineEndTickExclusive", 96 } }),
          "midiClipId must be between 1 and 2147483647", false },
        { resizeMidiClip,
          json::object({ { "midiClipId", 6 }, { "timelineStartTick", 0 }, { "timelineEndTickExclusive", 96 } }),
          "Unknown midiClipId", false },
        { splitMidiClip, json::object({ { "midiClipId", id }, { "splitTick", 384 } }), "MIDI clip split was rejected",
          true },
        { splitMidiClip, json::object({ { "midiClipId", id }, { "splitTick", 768 } }), "MIDI clip split was rejected",
          true },
        { splitMidiClip, json::object({ { "midiClipId", id }, { "splitTick", 0 } }),
          "splitTick must be between 1 and 2147483647", false },
        { duplicateMidiClip, json::object({ { "midiClipId", 6 }, { "timelineStartTick", 0 } }), "Unknown midiClipId",
          false },
        { drawMidiClip,
          json::object({ { "audioTrackId", static_cast<int>(audioTrack) }, { "timelineStartTick", 0 },
                         { "timelineLengthTicks", 96 } }),
          "Unknown instrument track audioTrackId", false },
        { drawMidiClip,
          json::object({ { "audioTrackId", 99 }, { "timelineStartTick", 0 }, { "timelineLengthTicks", 96 } }),
          "Unknown instrument track audioTrackId", false },
        { addMidiClipNote,
          json::object({ { "midiClipId", id }, { "startTick", 0 }, { "lengthTicks", 385 }, { "key", 60 } }),
          "Note range must stay inside the visible MIDI clip length", false },
        { addMidiClipNote,
          json::object({ { "midiClipId", id }, { "startTick", 0 }, { "lengthTicks", 96 }, { "key", 128 } }),
          "key must be between 0 and 127", false },
        { removeMidiClipNote, json::object({ { "midiClipId", id }, { "noteId", 999 } }),
          "Unknown noteId or MIDI note remove was rejected", true },
        { moveMidiClipNote,
          json::object({ { "midiClipId", id }, { "noteId", 999 }, { "startTick", 0 }, { "key", 60 } }),
          "Unknown noteId", false },
        { moveMidiClipNote,
          json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(firstVisibleNote) }, { "startTick", 337 },
                         { "key", 60 } }),
          "Moved note range must stay inside the visible MIDI clip length", false },
        { moveMidiClipNote,
          json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(firstVisibleNote) }, { "startTick", 0 },
                         { "key", 64 } }),
          "MIDI note move was rejected or unchanged", true },
        { setMidiClipNoteRange,
          json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(firstVisibleNote) }, { "startTick", 300 },
                         { "lengthTicks", 85 } }),
          "Note range must stay inside the visible MIDI clip length", false },
        { setMidiClipNoteRange,
          json::object({ { "midiClipId", id }, { "noteId", 999 }, { "startTick", 0 }, { "lengthTicks", 48 } }),
          "Unknown noteId or MIDI note range was rejected or unchanged", true },
        { setMidiClipNoteVelocity, json::object({ { "midiClipId", id }, { "velocity", 90 } }),
          "Provide noteId or startTick", false },
        { setMidiClipNoteVelocity, json::object({ { "midiClipId", id }, { "velocity", 90 }, { "noteId", 999 } }),
          "Unknown noteId", false },
        { setMidiClipNoteVelocity, json::object({ { "midiClipId", id }, { "velocity", 90 }, { "startTick", 10 } }),
          "No MIDI notes matched noteId or startTick", false },
        { setMidiClipNoteVelocity, json::object({ { "midiClipId", id }, { "velocity", 90 }, { "startTick", 384 } }),
          "startTick must stay inside the visible MIDI clip length", false },
        { setMidiClipNoteVelocity,
          json::object({ { "midiClipId", id }, { "velocity", 30 }, { "noteId", static_cast<int>(reachingNote) } }),
          "MIDI note velocity was rejected or unchanged", true },
        { setMidiClipNoteVelocity,
          json::object({ { "midiClipId", id }, { "velocity", 90 }, { "noteId", "1" }, { "startTick", 0 } }),
          "noteId must be an integer", false },
    };

    // Taken once, before the loop: all rows are compared with the same starting state, so a change
    // leaked by one row shows at that row and is not taken over as the new normal.
    const auto generation = host.session().getModelGeneration();
    const auto state = host.sequencer().saveSequencerStateJson();
    for (const auto& [handler, arguments, error, opensGesture] : cases)
    {
        SCOPED_TRACE(json::toOneLineText(arguments).toStdString());
        hooks->calls.clear();
        // The captures are given initialisers because a C++17 lambda cannot capture structured
        // bindings directly.
        EXPECT_EQ(messageOf([&, &handler = handler, &arguments = arguments] { call(handler, arguments); }), error);
        // The only way out of a gesture for a refused edit drops it without a restore.
        EXPECT_EQ(hooks->calls.size(), opensGesture ? 2u : 0u);
        // The size is tested again because a failed EXPECT does not stop the loop, and back() on
        // an empty vector is undefined.
        if (opensGesture && hooks->calls.size() == 2u)
        {
            EXPECT_EQ(hooks->calls.back(), "cancel");
        }
        EXPECT_EQ(host.session().getModelGeneration(), generation);
        EXPECT_EQ(host.sequencer().saveSequencerStateJson(), state);
        EXPECT_TRUE(history().empty());
    }
}

TEST_F(McpMidiClipHandlersTest, ClipToolsEditTheArrangementAsOneNamedStepEach)
{
    using namespace handlers;
    const auto id = static_cast<int>(clipId);

    // Resizing to 0-768 grows the note area at its front; the notes keep their song ticks.
    const auto resized = call(resizeMidiClip, json::object({ { "midiClipId", id },
                                                             { "timelineStartTick", 0 },
                                                             { "timelineEndTickExclusive", 768 } }));
    EXPECT_EQ(clip().timelineStartTick, 0);
    EXPECT_EQ(clip().timelineLengthTicks, 768);
    // Clip start minus window start plus the note's source tick gives its song tick. Before the
    // resize that was 384 - 96 + 48 = 336. Growing the front may shift both source values, so only
    // the sum is checked.
    EXPECT_EQ(clip().timelineStartTick - clip().sourceStartTick + note(reachingNote)->startTick, 336);
    // The answer has to carry the generation after the edit, not the one the call started from.
    EXPECT_EQ(static_cast<int>(resized["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
    EXPECT_TRUE(resized["timelineItems"].isArray());

    // The clip now covers 0-768, so the cut leaves 0-576 on the left and 576-768 on the right.
    const auto split = call(splitMidiClip, json::object({ { "midiClipId", id }, { "splitTick", 576 } }));
    // A juce::var holds signed integers, so an id is read as int64 first and then cast to the
    // unsigned type.
    const auto rightId = static_cast<std::uint64_t>(static_cast<juce::int64>(split["rightMidiClipId"]));
    EXPECT_EQ(clip().timelineLengthTicks, 576) << "the left part keeps the id";
    EXPECT_EQ(clip(rightId).timelineStartTick, 576);

    // Copies the left part, which is 576 ticks long, to 1536-2112, clear of the other clips.
    const auto duplicate = call(duplicateMidiClip, json::object({ { "midiClipId", id }, { "timelineStartTick", 1536 } }));
    const auto copyId = static_cast<std::uint64_t>(static_cast<juce::int64>(duplicate["newMidiClipId"]));
    EXPECT_EQ(clip(copyId).timelineStartTick, 1536);
    EXPECT_EQ(clip(copyId).notes.size(), clip().notes.size());

    const auto drawn = call(drawMidiClip, json::object({ { "audioTrackId", static_cast<int>(instrumentTrack) },
                                                         { "timelineStartTick", 3072 },
                                                         { "timelineLengthTicks", 192 } }));
    const auto drawnId = static_cast<std::uint64_t>(static_cast<juce::int64>(drawn["midiClipId"]));
    EXPECT_EQ(drawn["firstCreatedMidiClipId"], drawn["midiClipId"]);
    EXPECT_EQ(clip(drawnId).audioTrackId, instrumentTrack);
    EXPECT_EQ(clip(drawnId).timelineLengthTicks, 192);
    EXPECT_TRUE(clip(drawnId).notes.empty());
    // Comparing the joined names checks their order too: the usual arrangement result first, then
    // the two ids that drawing adds.
    EXPECT_EQ(memberNames(drawn).joinIntoString(","),
              memberNames(host.service().songArrangementResult(0, 0)).joinIntoString(",")
                  + ",midiClipId,firstCreatedMidiClipId");

    // The names are listed oldest first, one for each of the four calls.
    EXPECT_EQ(history(), (Names { "Resize MIDI CLIP 5 to ticks 0-768", "Split MIDI CLIP 5 at tick 576",
                                  "Duplicate MIDI CLIP 5 to tick 1536",
                                  "Draw MIDI CLIP on MIDI TRACK " + decimal(instrumentTrack) + " at tick 3072" }));

    // The project holds the edits, and one undo takes back exactly the last.
    EXPECT_TRUE(host.session().getProject().sequencerStateJson().find("3072") != std::string::npos);
    // Drawing was the last step, so the drawn clip goes while the duplicate made just before it
    // stays.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(arrangement().findMidiClip(drawnId), nullptr);
    EXPECT_NE(arrangement().findMidiClip(copyId), nullptr);
}

TEST_F(McpMidiClipHandlersTest, NoteTicksCountFromTheVisibleStart)
{
    using namespace handlers;
    const auto id = static_cast<int>(clipId);

    // The whole visible length fits; the note lands on song tick 384, source tick 96.
    const auto added = call(addMidiClipNote, json::object({ { "midiClipId", id }, { "startTick", 0 },
                                                            { "lengthTicks", 384 }, { "key", 72 } }));
    const auto addedId = static_cast<std::uint64_t>(static_cast<juce::int64>(added["noteId"]));
    // An ASSERT, because the next lines read through the pointer.
    ASSERT_NE(note(addedId), nullptr);
    // Visible tick 0 plus the window start of 96 gives the source tick.
    EXPECT_EQ(note(addedId)->startTick, 96);
    // The call named no velocity, so this is the value the tool fills in.
    EXPECT_EQ(note(addedId)->velocity, 100);
    EXPECT_EQ(clip().timelineStartTick, 384) << "the clip did not grow";

    // The note is 48 ticks long, so 336 is the last start that fits: 336 + 48 = 384. A start of
    // 337 is among the refused calls.
    call(moveMidiClipNote, json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(firstVisibleNote) },
                                          { "startTick", 336 }, { "key", 65 } }));
    EXPECT_EQ(note(firstVisibleNote)->startTick, 96 + 336);
    EXPECT_EQ(note(firstVisibleNote)->key, 65);

    // 24 + 360 = 384, so the note ends exactly at the visible end, which is still allowed.
    call(setMidiClipNoteRange, json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(firstVisibleNote) },
                                              { "startTick", 24 }, { "lengthTicks", 360 } }));
    EXPECT_EQ(note(firstVisibleNote)->startTick, 96 + 24);
    EXPECT_EQ(note(firstVisibleNote)->lengthTicks, 360);

    call(removeMidiClipNote, json::object({ { "midiClipId", id }, { "noteId", static_cast<int>(addedId) } }));
    EXPECT_EQ(note(addedId), nullptr);

    EXPECT_EQ(history(), (Names { "Add note to MIDI CLIP 5", "Move note in MIDI CLIP 5",
                                  "Change note length in MIDI CLIP 5", "Remove note from MIDI CLIP 5" }));
}

TEST_F(McpMidiClipHandlersTest, VelocityByPositionReachesEveryVisibleNoteStartingThere)
{
    using namespace handlers;
    const auto id = static_cast<int>(clipId);

    // The note reaching in from before the window starts at visible tick 0 too; the hidden one
    // before the window is never reached.
    const auto changed = call(setMidiClipNoteVelocity,
                              json::object({ { "midiClipId", id }, { "velocity", 90 }, { "startTick", 0 } }));
    // The reaching note starts at source tick 48, before the window, and is counted as starting at
    // visible tick 0.
    EXPECT_EQ(json::toOneLineText(changed["changedNoteIds"]),
              "[" + decimal(reachingNote) + ", " + decimal(firstVisibleNote) + "]");
    EXPECT_EQ(note(reachingNote)->velocity, 90);
    EXPECT_EQ(note(firstVisibleNote)->velocity, 90);
    // Its range, source ticks 0-24, ends before the window starts at 96, so it keeps the velocity
    // from the setup.
    EXPECT_EQ(note(hiddenNote)->velocity, 30);

    // The named note comes first, then those at the position; each note once. Only those that
    // changed are answered.
    ASSERT_TRUE(arrangement().setMidiClipNoteVelocity(clipId, firstVisibleNote, 20));
    // Note id and position both select the first visible note, yet it is answered once. The
    // reaching note also matches the position but already has velocity 90, so it is left out.
    const auto both = call(setMidiClipNoteVelocity,
                           json::object({ { "midiClipId", id }, { "velocity", 90 },
                                          { "noteId", static_cast<int>(firstVisibleNote) }, { "startTick", 0 } }));
    EXPECT_EQ(json::toOneLineText(both["changedNoteIds"]), "[" + decimal(firstVisibleNote) + "]");
    // The velocity of 20 was set directly on the arrangement and leaves no step. The two tool
    // calls stay separate steps although their names are equal.
    EXPECT_EQ(history(), (Names { "Change velocity in MIDI CLIP 5", "Change velocity in MIDI CLIP 5" }));
}

// A song being played hears the edit at once; any other playback target is left alone.
TEST_F(McpMidiClipHandlersTest, OnlyASongTargetIsRefreshed)
{
    using namespace handlers;
    const auto addNote = [this] {
        call(addMidiClipNote, json::object({ { "midiClipId", static_cast<int>(clipId) }, { "startTick", 0 },
                                            { "lengthTicks", 24 }, { "key", 40 } }));
    };
    auto& engine = host.audioEngine();
    host.session().setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    ASSERT_TRUE(host.session().getActivePlaybackTarget().isPattern());
    const auto before = engine.getSequencerPlaybackSourceKind();
    // Needed for the next check to mean anything: had the source been the song already, a wrong
    // refresh could not be seen.
    ASSERT_NE(before, audio::SequencerPlaybackSourceKind::song);
    addNote();
    EXPECT_EQ(engine.getSequencerPlaybackSourceKind(), before);
    EXPECT_TRUE(host.session().getActivePlaybackTarget().isPattern());

    ASSERT_TRUE(host.session().setActivePlaybackTarget(domain::PlaybackTarget::song()));
    // Choosing the song target does not by itself switch the engine's source, so the switch seen
    // after the next note comes from the edit.
    ASSERT_NE(engine.getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
    addNote();
    EXPECT_EQ(engine.getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song);
}

} // namespace
} // namespace nolk::mcp::test
