// The live bounce of an outside MIDI instrument's pad: which selections it refuses and why, the
// record range widened by the instrument's latency, the armed new track listening to the
// instrument's return, its gesture that nobody else can close, and a cancel that puts the arm
// state, the loop and the project back.
#include "tests/desktop/commands/TimelineCommandsControllerFixture.h"

#include "audio/engine/PadAuditionEngine.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopTimelineBounceCommands;
using desktop::TimelineBounceSelection;

// Places two pad clips and selects the first, then drives the controller's own bounce commands.
// Tests give the pads their sources themselves, so the plan depends on what makeInstrumentPad or
// setPadSource did last.
class LiveMidiBounceCommandsTest : public TimelineCommandsControllerFixture
{
protected:
    LiveMidiBounceCommandsTest()
    {
        padClips = placePadClips(0, { 0, 1 }, 384);
        selection.startTick = 384;
        selection.endTick = 768;
        // Only the first clip is selected. Tests that need a second pad add padClips[1] to a copy
        // of the selection.
        selection.padClipIds = { padClips[0] };
    }

    desktop::DesktopTimelineBounceCommands& bounces() { return Access::bounceCommands(impl()); }
    // Returns a reference to the controller's own state, so it empties as soon as a bounce ends.
    // Take a copy, or read the track id beforehand, if it is needed after that.
    const std::optional<desktop::ActiveMidiInstrumentLiveBounce>& active() { return Access::liveBounce(impl()).active; }
    desktop::TimelineTrackArea& trackArea() { return Access::ui(impl()).timelineWorkspace.trackArea(); }
    std::uint64_t newAudioTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(session().createAudioTrackForSongTimeline(sequencer(), id, domain::AudioTrackChannelMode::stereo));
        return id;
    }
    // Makes a fresh plan and hands it to the start. The plan must be free of objections, so this
    // helper suits accepted plans only: a refusal seen through it comes from the start itself.
    bool start(juce::String* error = nullptr)
    {
        const auto plan = bounces().midiInstrumentLiveBouncePlanForSelection(selection);
        EXPECT_TRUE(plan.applies);
        EXPECT_EQ(plan.message, "");
        return bounces().startMidiInstrumentLiveBounceToNewTrack(selection, plan, error);
    }

    std::vector<std::uint64_t> padClips;
    TimelineBounceSelection selection;
};

TEST_F(LiveMidiBounceCommandsTest, ThePlanRefusesWhatALiveBounceCannotRecord)
{
    const auto audio = placeClip(tone("a", 440.0, 0.25), 0);
    // The rows run in order on one project and the pads keep their state from row to row, so each
    // prepare sets the pads that its own row depends on.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::set<std::uint64_t> padClipIds;
        std::set<std::uint64_t> audioClipIds;
        juce::String message;
    };
    const std::vector<Case> cases {
        { "no MIDI output", [&] { makeInstrumentPad(firstPad, "", 2, 0); }, { padClips[0] }, {},
          "Selected MIDI instrument pad has no MIDI output." },
        { "no audio return", [&] { makeInstrumentPad(firstPad, "synth", -1, 0); }, { padClips[0] }, {},
          "Selected MIDI instrument pad has no audio input." },
        { "two instruments",
          [&] {
              // The arguments after the pad are the MIDI output, the audio return and the latency
              // in milliseconds. An empty output and a return of -1, as in the rows above, mean
              // that there is none.
              makeInstrumentPad(firstPad, "synth", 2, 0);
              makeInstrumentPad(secondPad, "synth", 4, 0);
          },
          { padClips[0], padClips[1] }, {}, "Live MIDI bounce supports one MIDI instrument pad at a time." },
        { "an audio clip as well", [&] { makeInstrumentPad(firstPad, "synth", 2, 0); }, { padClips[0] },
          { audio.audioClipId }, "Live MIDI bounce needs a selection containing only one MIDI instrument pad." },
        { "a sample pad as well",
          [&] {
              makeInstrumentPad(firstPad, "synth", 2, 0);
              // An ASSERT in a lambda leaves only the lambda. If it failed, the row would still be
              // checked, with the second pad unchanged.
              ASSERT_TRUE(session().setPadSource(secondPad, domain::PadSource::empty()));
          },
          { padClips[0], padClips[1] }, {},
          "Live MIDI bounce needs a selection containing only one MIDI instrument pad." },
    };
    const auto tracksBefore = session().getProject().audioTracks().size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.prepare();
        auto refused = selection;
        refused.padClipIds = c.padClipIds;
        refused.audioClipIds = c.audioClipIds;
        const auto plan = bounces().midiInstrumentLiveBouncePlanForSelection(refused);
        // The plan applies even though it is refused: applies says that the selection is a matter
        // for a live bounce, and the message says why it cannot run.
        EXPECT_TRUE(plan.applies);
        EXPECT_EQ(plan.message, c.message);

        // Counted after prepare, so that steps made by setting up the pads are not blamed on the
        // refused bounce.
        const auto steps = undoNames().size();
        // Clears the overlay of the previous row, so that the title and message below can only
        // come from this one.
        Access::pluginProblemOverlay(impl()).dismiss();
        // The general bounce command must show the plan's own message and must not fall back to an
        // offline bounce, which would add a track and an undo step.
        bounces().bounceTimelineSelectionToNewTrack(refused);
        EXPECT_EQ(problem().title, "Bounce failed");
        EXPECT_EQ(problem().message, c.message);
        EXPECT_EQ(undoNames().size(), steps);
        EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
        EXPECT_FALSE(active().has_value());
    }

    // Pads that are no instruments bounce offline: the plan does not apply.
    ASSERT_TRUE(session().setPadSource(firstPad, domain::PadSource::empty()));
    EXPECT_FALSE(bounces().midiInstrumentLiveBouncePlanForSelection(selection).applies);
    auto gone = selection;
    // A missing clip is the reverse of the refusals above: the plan does not apply, yet it carries
    // a message.
    gone.padClipIds = { 999999 };
    const auto missing = bounces().midiInstrumentLiveBouncePlanForSelection(gone);
    EXPECT_FALSE(missing.applies);
    EXPECT_EQ(missing.message, "Selected pad clip is not available.");
}

TEST_F(LiveMidiBounceCommandsTest, AStartArmsANewTrackOnTheReturnAndWidensTheRangeByTheLatency)
{
    makeInstrumentPad(firstPad, "synth", 2, 20);
    const auto armedBefore = newAudioTrack();
    // An armed track and an enabled loop give the start something to change, so the checks below
    // can see both the new state and what was remembered.
    trackArea().setAudioTrackArmed(armedBefore, true);
    engine().setSequencerSongLoopEnabled(true);
    const auto steps = undoNames().size();

    ASSERT_TRUE(start());
    ASSERT_TRUE(active().has_value());
    // A copy, so that these checks keep describing the first bounce whatever happens to the live
    // state.
    const auto bounce = *active();
    // The latency widens the selection at both ends: 384 - 4 = 380 for the start and 768 + 4 = 772
    // for the end.
    EXPECT_EQ(bounce.recordStartTick, 380) << "20 ms at 120 BPM is 4 ticks";
    EXPECT_EQ(bounce.recordEndTick, 772);
    EXPECT_EQ(bounce.sourcePadTrackId, firstPad);
    const auto* track = session().findAudioTrack(bounce.newTrackId);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(juce::String(track->name()), "BOUNCE " + juce::String(bounce.newTrackId));
    EXPECT_EQ(bounce.newLaneId, laneOf(bounce.newTrackId));
    // The arm set is replaced, not extended: the track armed before is no longer in it while the
    // bounce runs.
    EXPECT_EQ(trackArea().getArmedAudioTrackIds(), std::set<std::uint64_t> { bounce.newTrackId });
    // The pad's return 2 becomes the input id "device:2", so the new track records the
    // instrument's own return.
    EXPECT_EQ(trackArea().audioTrackInputSourceId(bounce.newTrackId), "device:2");
    // Kept with the bounce, because the arm set itself no longer shows what a cancel has to
    // restore.
    EXPECT_EQ(bounce.armedAudioTrackIdsBefore, std::set<std::uint64_t> { armedBefore });
    EXPECT_FALSE(engine().getSequencerSongLoopEnabled());
    EXPECT_TRUE(session().getActivePlaybackTarget().isSong());
    // Owned is more than open: gestures begun elsewhere in the meantime must not close this one.
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOwned());
    EXPECT_EQ(undoNames().size(), steps) << "the step comes with the take";

    // A second bounce, or one while playing, is refused without touching the running one.
    juce::String error;
    EXPECT_FALSE(start(&error));
    EXPECT_EQ(error, "A timeline recording or live bounce is already active.");
    EXPECT_EQ(problem().message, error);
    // The refused second start leaves the first bounce's record in place, including its track.
    EXPECT_EQ(active()->newTrackId, bounce.newTrackId);
}

TEST_F(LiveMidiBounceCommandsTest, StartRefusalsChangeNothing)
{
    makeInstrumentPad(firstPad, "synth", 2, 0);
    const auto tracksBefore = session().getProject().audioTracks().size();
    // One plan, made while the pad is in order, serves all three starts. The start therefore has
    // to check the device, the transport and the MIDI output itself and cannot rely on the plan.
    const auto plan = bounces().midiInstrumentLiveBouncePlanForSelection(selection);

    auto noDevice = impl().bounceCommandPorts();
    // Replaces the sample rate in a copy of the ports, so the controller's own commands keep the
    // real one. A rate of 0 means that no audio device is active.
    noDevice.deviceSampleRate = [] { return 0.0; };
    juce::String error;
    EXPECT_FALSE(DesktopTimelineBounceCommands(noDevice).startMidiInstrumentLiveBounceToNewTrack(selection, plan, &error));
    EXPECT_EQ(error, "Live MIDI bounce needs an active audio device.");

    auto playing = impl().bounceCommandPorts();
    session().setActivePlaybackTarget(domain::PlaybackTarget::song());
    session().playTransport();
    ASSERT_EQ(session().getTransportSnapshot(), 1);
    EXPECT_FALSE(DesktopTimelineBounceCommands(playing).startMidiInstrumentLiveBounceToNewTrack(selection, plan, &error));
    EXPECT_EQ(error, "Stop playback before starting live MIDI bounce.");
    session().stopTransport();

    // Takes the output away after the plan was made. The plan still looks fine, and the failure
    // appears only when the output is opened.
    makeInstrumentPad(firstPad, "", 2, 0);
    EXPECT_FALSE(bounces().startMidiInstrumentLiveBounceToNewTrack(selection, plan, &error));
    EXPECT_EQ(error, "Live MIDI bounce could not open the MIDI output.");

    EXPECT_EQ(problem().title, "Bounce failed");
    EXPECT_FALSE(active().has_value());
    // No start may leave its gesture open, or later edits would fall into a bounce that never ran.
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
}

TEST_F(LiveMidiBounceCommandsTest, ACancelRearmsTheTracksArmedBeforeThatStillExistAndRestoresTheLoop)
{
    makeInstrumentPad(firstPad, "synth", 2, 0);
    // Three tracks for three outcomes: armed before and still there, armed before but deleted
    // meanwhile, and armed only during the bounce.
    const auto kept = newAudioTrack();
    const auto deleted = newAudioTrack();
    const auto neverArmed = newAudioTrack();
    trackArea().setAudioTrackArmed(kept, true);
    trackArea().setAudioTrackArmed(deleted, true);
    engine().setSequencerSongLoopEnabled(true);
    const auto steps = undoNames().size();
    const auto tracksBefore = session().getProject().audioTracks().size();

    ASSERT_TRUE(start());
    // Read before the cancel, which empties the active bounce.
    const auto newTrack = active()->newTrackId;
    ASSERT_TRUE(session().deleteAudioTrackFromSongTimeline(sequencer(), deleted));
    trackArea().setAudioTrackArmed(neverArmed, true);

    bounces().cancelActiveMidiInstrumentLiveBounce("Stopped.");
    EXPECT_FALSE(active().has_value());
    // The arm set goes back to the remembered one, less the tracks that are gone. The track armed
    // during the bounce is dropped again.
    EXPECT_EQ(trackArea().getArmedAudioTrackIds(), std::set<std::uint64_t> { kept });
    EXPECT_TRUE(engine().getSequencerSongLoopEnabled());
    EXPECT_EQ(session().findAudioTrack(newTrack), nullptr);
    // One fewer than before the start: the bounce's track is removed, while the deletion made in
    // the meantime stands. The cancel does not roll the whole project back.
    EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore - 1);
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen())
        << "the cancel drops the bounce's own gesture";
    EXPECT_EQ(undoNames().size(), steps);
    EXPECT_EQ(problem().message, "Stopped.");

    // With no bounce running, the call must not even replace the message on show.
    bounces().cancelActiveMidiInstrumentLiveBounce("Again.");
    EXPECT_EQ(problem().message, "Stopped.") << "nothing runs: nothing to cancel";
}

TEST_F(LiveMidiBounceCommandsTest, OtherGesturesMeanwhileNeitherCloseTheBounceNorRecordStepsOfTheirOwn)
{
    makeInstrumentPad(firstPad, "synth", 2, 0);
    const auto other = newAudioTrack();
    const auto steps = undoNames().size();
    ASSERT_TRUE(start());
    const auto newTrack = active()->newTrackId;

    // A mixer drag while the song records.
    impl().beginProjectSnapshotUndoGesture("Change LEVEL");
    ASSERT_TRUE(session().renameAudioTrack(other, "Edited meanwhile"));
    // Finish, cancel and cancel with restore are the three ways an ordinary gesture ends. None may
    // act while the bounce owns the gesture. The last would otherwise bring the old name back,
    // which the check on the name would reveal.
    impl().finishProjectSnapshotUndoGesture({});
    impl().cancelProjectSnapshotUndoGesture();
    impl().cancelProjectSnapshotUndoGestureAndRestoreStart();
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOwned());
    EXPECT_EQ(undoNames().size(), steps);
    EXPECT_EQ(juce::String(session().findAudioTrack(other)->name()), "Edited meanwhile");

    // The take arrives: the bounce's one step holds everything edited since it began.
    const auto take = tone("take", 110.0, 1.0);
    // A result built by hand in place of a real recording: one second, 48000 samples at 48000 Hz.
    // It names the new track, which is how the take finds its way to that track's lane.
    desktop::DesktopTimelineInputRecorder::Result result;
    result.hasAudio = true;
    result.totalSamples = 48000;
    result.sampleRate = 48000.0;
    result.tracks.push_back({ newTrack, "device:2", take, 0.5f });
    // Finishing closes the owned gesture and only then is the single step recorded.
    ASSERT_TRUE(Access::liveBounce(impl()).finishMidiInstrumentLiveBounceRecording(result));
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    ASSERT_EQ(undoNames().size(), steps + 1);
    EXPECT_EQ(undoNames().back(), "Bounce MIDI instrument to new track");
    EXPECT_EQ(arrangement().getAudioClipCountForLane(laneOf(newTrack)), 1);

    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(session().findAudioTrack(newTrack), nullptr);
    // The step reaches back to the start of the bounce, so undoing it also takes back the rename
    // made while it ran.
    EXPECT_NE(juce::String(session().findAudioTrack(other)->name()), "Edited meanwhile");
}

} // namespace
} // namespace nolk::test
