// Notes from MIDI inputs and the computer keyboard: which pad or grid cell they play by the
// pad mode on screen, when the armed instrument track takes them, and how they are recorded
// into MIDI clips while the song records.
#include "MidiControllerFixture.h"

#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::desktop::test
{
namespace
{

class DesktopMidiNoteRoutingTest : public MidiControllerFixture
{
protected:
    // "on|off <pad> <trigger> <offset> <velocity>" for each pad request since the last call.
    std::vector<std::string> takePadRequests()
    {
        // Empties the list as it reads, so each call returns only what happened since the one
        // before. Tests also call it just to throw away requests they do not want to check.
        std::vector<std::string> texts;
        for (const auto& r : padRequests)
        {
            texts.push_back(std::string(r.gesture == ui::PadAuditionGesture::press ? "on " : "off ")
                            + r.padTrackId.value() + " " + std::to_string(r.triggerId) + " "
                            + std::to_string(r.semitoneOffset) + " " + std::to_string(r.velocity));
        }
        padRequests.clear();
        return texts;
    }

    // Uses EXPECT instead of ASSERT because a fatal assertion can only stand in a function
    // returning void. The plugin is only a description; notes meant for it end up in the fixture's
    // instrumentNotes. With listensTo left empty the track keeps the source setting it was created
    // with.
    std::uint64_t makeInstrumentTrack(const juce::String& name, std::string listensTo = {})
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session->createInstrumentTrackForSongTimeline(sequencer, trackId));
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Keys";
        plugin.formatName = "VST3";
        plugin.identifier = "keys.vst3";
        EXPECT_TRUE(session->assignInstrumentPluginToInstrumentTrack(trackId, plugin));
        EXPECT_TRUE(session->renameAudioTrack(trackId, name));
        if (!listensTo.empty())
        {
            EXPECT_TRUE(session->setInstrumentTrackMidiInputSource(trackId, listensTo));
        }
        return trackId;
    }

    // The song has to be the playback target and recording armed before the transport starts. The
    // assertion at the end confirms that the recorder would take notes, so later checks do not
    // fail for want of a proper start.
    void startSongRecording()
    {
        session->setActivePlaybackTarget(domain::PlaybackTarget::song());
        session->toggleRecordArm();
        session->playTransport();
        ASSERT_TRUE(recording.shouldRecordInstrumentTrackMidi());
    }

    // Stopping the session's transport is not enough here: the second call ends the open
    // recordings, and the tests look at the finished clips and the undo step only after it.
    void stopSongRecording()
    {
        session->stopTransport();
        recording.finishAllInstrumentTrackMidiRecordings();
    }

    // Places a note by moving the fixture's playhead by hand, so its length is exactly to - from.
    // The release carries velocity 127, which must not replace the 90 of the press.
    void playNote(int note, std::int64_t from, std::int64_t to, const juce::String& source = {})
    {
        playhead = from;
        routing.handleMidiNoteMessage(note, 90, true, source);
        playhead = to;
        routing.handleMidiNoteMessage(note, 127, false, source);
    }

    // Returns copies, so a result keeps its contents when a later recording or undo changes the
    // arrangement.
    std::vector<sequencer::MidiClip> clipsOf(std::uint64_t trackId) const
    {
        std::vector<sequencer::MidiClip> clips;
        const auto& arrangement = engine->getSequencerArrangement();
        for (int index = 0; index < arrangement.getMidiClipCountForAudioTrack(trackId); ++index)
            clips.push_back(*arrangement.getMidiClipForAudioTrackAt(trackId, index));
        return clips;
    }
};

TEST_F(DesktopMidiNoteRoutingTest, PadsModePlaysThePadsOfTheSelectedGroupAndReleasesThePadItStarted)
{
    // Note 48 is the first pad of the group, so 50 is the third, and the trigger id is 300 plus
    // the note. The release has to reach the pad of group 1 that was started even though group 2
    // is selected by then; otherwise that pad would go on sounding.
    ASSERT_TRUE(session->selectGroup(domain::GroupId { 1 }));
    routing.handleMidiNoteMessage(50, 77, true, "dev");
    ASSERT_TRUE(session->selectGroup(domain::GroupId { 2 }));
    routing.handleMidiNoteMessage(50, 127, false, "dev");
    EXPECT_EQ(takePadRequests(), (std::vector<std::string> { "on pad-track-1-3 350 0 77", "off pad-track-1-3 350 0 127" }));

    // The sixteen pads take notes 48 to 63. These are the neighbours on either side and the values
    // just outside the MIDI range of 0 to 127.
    for (const int outside : { 47, 64, -1, 128 })
    {
        routing.handleMidiNoteMessage(outside, 100, true, "dev");
        routing.handleMidiNoteMessage(outside, 127, false, "dev");
    }
    EXPECT_TRUE(takePadRequests().empty());

    // A second press of a held note releases the first one.
    routing.handleMidiNoteMessage(48, 100, true, "dev");
    routing.handleMidiNoteMessage(48, 110, true, "dev");
    EXPECT_EQ(takePadRequests(), (std::vector<std::string> { "on pad-track-2-1 348 0 100", "off pad-track-2-1 348 0 127",
                                                             "on pad-track-2-1 348 0 110" }));
}

TEST_F(DesktopMidiNoteRoutingTest, NotesModePlaysTheSelectedPadOverFourOctaves)
{
    view.padMode = DesktopPadMode::notes;
    ASSERT_TRUE(session->selectPadTrack(pad(1, 4)));
    // The offset is counted from note 48: 60 gives 12 and 0 gives -48. Note 88 would be 40
    // semitones up and makes no request. Trigger ids start at 400 here, apart from the 300s of
    // pads mode.
    for (const int note : { 60, 88, 0 })
        routing.handleMidiNoteMessage(note, 64, true, {});
    // The release is matched by its trigger id, 460. Its offset is 0 and not the 12 of the press.
    routing.handleMidiNoteMessage(60, 127, false, {});
    EXPECT_EQ(takePadRequests(), (std::vector<std::string> { "on pad-track-1-4 460 12 64", "on pad-track-1-4 400 -48 64",
                                                             "off pad-track-1-4 460 0 127" }));
}

TEST_F(DesktopMidiNoteRoutingTest, GridModesTriggerCellsAndTheKeyboardPlaysAtFullVelocity)
{
    struct Case
    {
        DesktopPadMode mode;
        std::vector<std::string> fromMidi;     // note 51 on and off, note 64 on
        std::vector<std::string> fromKeyboard; // cell 3 pressed and released, a key without a cell
    };
    // Notes count cells from 48, so 51 is cell 3, while 64 would be cell 16 and triggers nothing.
    // In slices mode a release adds no entry, because a slice is only started.
    const std::vector<Case> cases {
        { DesktopPadMode::chords, { "chords 3 press", "chords 3 release" }, { "chords 3 press", "chords 3 release" } },
        { DesktopPadMode::levels, { "levels 3 press", "levels 3 release" }, { "levels 3 press", "levels 3 release" } },
        { DesktopPadMode::slices, { "slice 3 press" }, { "slice 3 press" } },
    };
    for (const auto& c : cases)
    {
        view.padMode = c.mode;
        view.cells.clear();
        routing.handleMidiNoteMessage(51, 100, true, {});
        routing.handleMidiNoteMessage(51, 127, false, {});
        routing.handleMidiNoteMessage(64, 100, true, {});
        EXPECT_EQ(view.cells, c.fromMidi);
        view.cells.clear();
        // The second argument is the cell, and it decides: note 62 would be cell 14 by the MIDI
        // count, yet cell 3 is played. Cell 16 is one past the last, so that key does nothing.
        routing.handleKeyboardMidiNoteMessage(62, 3, true);
        routing.handleKeyboardMidiNoteMessage(62, 3, false);
        routing.handleKeyboardMidiNoteMessage(63, 16, true);
        EXPECT_EQ(view.cells, c.fromKeyboard);
    }
    EXPECT_TRUE(takePadRequests().empty());

    view.padMode = DesktopPadMode::pads;
    ASSERT_TRUE(session->selectGroup(domain::GroupId { 1 }));
    // The computer keyboard has no velocity to offer, so the pad is played at 127.
    routing.handleKeyboardMidiNoteMessage(49, 1, true);
    EXPECT_EQ(takePadRequests(), (std::vector<std::string> { "on pad-track-1-2 349 0 127" }));
}

TEST_F(DesktopMidiNoteRoutingTest, AnArmedTrackTakesOnlyNotesOfTheSourceItListensTo)
{
    const auto track = makeInstrumentTrack("Bass", "device-a");
    view.armedTrack = track;
    // Listening to a single device shuts the computer keyboard out too.
    EXPECT_FALSE(routing.keyboardRoutesToArmedInstrumentTrack());

    routing.handleMidiNoteMessage(50, 100, true, "device-b");
    routing.handleKeyboardMidiNoteMessage(50, 2, true);
    EXPECT_TRUE(instrumentNotes.empty());
    EXPECT_TRUE(takePadRequests().empty()); // swallowed, not played on the pads either

    routing.handleMidiNoteMessage(50, 100, true, "device-a");
    // The text holds track, note, velocity and trigger id; instrument triggers are 700 plus the
    // note.
    EXPECT_EQ(instrumentNotes, (std::vector<std::string> { std::to_string(track) + " 50 100 750" }));

    // A track that went away releases and swallows; with none armed the pads play again.
    view.armedTrack = track + 100;
    routing.handleMidiNoteMessage(50, 100, true, "device-a");
    view.armedTrack = 0;
    routing.handleMidiNoteMessage(50, 100, true, "device-a");
    EXPECT_EQ(instrumentNotes.size(), 1u);
    EXPECT_EQ(takePadRequests().size(), 1u);
}

TEST_F(DesktopMidiNoteRoutingTest, AKeyboardNoteOnATrackListeningToAllSourcesIsRecordedAsOneStep)
{
    const auto track = makeInstrumentTrack("Bass");
    ASSERT_TRUE(session->selectGroup(domain::GroupId { 1 }));
    routing.handleMidiNoteMessage(62, 100, true, "dev"); // a pad held under the same note
    // Discards the press of the held pad, so that the check further down sees only its release.
    takePadRequests();
    view.armedTrack = track;
    EXPECT_TRUE(routing.keyboardRoutesToArmedInstrumentTrack());
    startSongRecording();

    playhead = 1000;
    routing.handleKeyboardMidiNoteMessage(62, 14, true);
    EXPECT_EQ(instrumentNotes, (std::vector<std::string> { std::to_string(track) + " 62 127 762" }));
    // Note 62 went to pad 15 before the track was armed. Pressing the same note for the instrument
    // lets go of that pad first, as its own key release will now go to the track.
    EXPECT_EQ(takePadRequests(), (std::vector<std::string> { "off pad-track-1-15 362 0 127" }));
    // The first recorded note opens the undo gesture and it stays open for the pass, which is how
    // the notes of a pass become a single step.
    EXPECT_TRUE(projectGesture.isProjectGestureOpen());
    playhead = 1100;
    routing.handleKeyboardMidiNoteMessage(62, 14, false);
    stopSongRecording();

    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Record MIDI to MIDI TRACK BASS" }));
    const auto clips = clipsOf(track);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0].notes.size(), 1u);
    EXPECT_EQ(clips[0].timelineStartTick, 1000);
    EXPECT_EQ(clips[0].notes[0].lengthTicks, 100);
    EXPECT_EQ(clips[0].notes[0].key, 62);
    EXPECT_EQ(clips[0].notes[0].velocity, 127);
}

TEST_F(DesktopMidiNoteRoutingTest, RecordingClipsFollowThePlayheadAndEndOnTheNextBarLine)
{
    struct Case
    {
        int numerator;
        int denominator;
        std::int64_t clipEnd;
    };
    // A quarter note is 96 ticks, so the bars are 384, 288 and 336 ticks long. The note ends at
    // 1100, and the next bar lines after that are 3 * 384 = 1152, 4 * 288 = 1152 and 4 * 336 =
    // 1344.
    for (const auto& c : { Case { 4, 4, 1152 }, Case { 6, 8, 1152 }, Case { 7, 8, 1344 } })
    {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        ASSERT_TRUE(engine->setSequencerSignature(c.numerator, c.denominator));
        // A new track for each signature keeps the clips of earlier passes out of the counts.
        const auto track = makeInstrumentTrack("Lead");
        view.armedTrack = track;
        startSongRecording();
        playNote(60, 1000, 1100);
        // The clip grows with the playhead to 1500, 500 ticks from its start at 1000. When
        // recording ends it is fitted to the bar line after its last note, so it can also get
        // shorter, as with 1152 here.
        playhead = 1500;
        recording.updateActiveInstrumentTrackMidiRecordingClipLengths();
        ASSERT_EQ(clipsOf(track).size(), 1u);
        EXPECT_EQ(clipsOf(track)[0].timelineLengthTicks, 500);
        stopSongRecording();
        ASSERT_EQ(clipsOf(track).size(), 1u);
        EXPECT_EQ(clipsOf(track)[0].notes.at(0).lengthTicks, 100);
        EXPECT_EQ(clipsOf(track)[0].timelineStartTick + clipsOf(track)[0].timelineLengthTicks, c.clipEnd);
    }
}

TEST_F(DesktopMidiNoteRoutingTest, ShortEmptyAndHeldNotesAndTwoTracksInOnePass)
{
    const auto bass = makeInstrumentTrack("Bass");
    const auto lead = makeInstrumentTrack("Lead");
    startSongRecording();

    view.armedTrack = bass;
    playNote(40, 2000, 2000); // released on the tick it began
    view.armedTrack = lead;
    playhead = 2100;
    routing.handleMidiNoteMessage(72, 80, true, {});
    playhead = 2300;
    recording.updateActiveInstrumentTrackMidiRecordingClipLengths();
    stopSongRecording(); // the held note is written up to here and still sounds
    // Two tracks were recorded in the pass, but it is one step, named after the track that was
    // played first.
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Record MIDI to MIDI TRACK BASS" }));
    ASSERT_EQ(clipsOf(bass).size(), 1u);
    // A note without length is written with 24 ticks.
    EXPECT_EQ(clipsOf(bass)[0].notes.at(0).lengthTicks, 24);
    ASSERT_EQ(clipsOf(lead).size(), 1u);
    EXPECT_EQ(clipsOf(lead)[0].notes.at(0).lengthTicks, 200);
    // Slots are indexed by note number. The recording half of the slot ends with the pass, while
    // the sounding half waits for the key to be released.
    EXPECT_TRUE(recording.activeInstrumentTrackNotes[72].active);
    EXPECT_FALSE(recording.activeInstrumentTrackNotes[72].recording);

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(clipsOf(bass).empty());
    EXPECT_TRUE(clipsOf(lead).empty());

    // A pass in which the instrument never played leaves no step.
    undo.clearHistory();
    // Lets go of the note still held from the first pass, so the next one starts with no sounding
    // note.
    routing.handleMidiNoteMessage(72, 127, false, {});
    startSongRecording();
    // The fixture's instrument callback now reports that nothing was played, so the note is
    // neither marked active nor written to a clip.
    instrumentPlays = false;
    routing.handleMidiNoteMessage(73, 80, true, {});
    stopSongRecording();
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(recording.activeInstrumentTrackNotes[73].active);

    // A clip that got no note goes when recording ends, though it followed the playhead.
    startSongRecording();
    // Opens a clip directly, without a note. It grows to 500 ticks with the playhead, so its
    // removal at the end depends on its being empty and not on its length.
    const auto clip = recording.ensureInstrumentTrackMidiRecordingClip(lead, 3000, 1);
    ASSERT_NE(clip, 0u);
    playhead = 3500;
    recording.updateActiveInstrumentTrackMidiRecordingClipLengths();
    EXPECT_EQ(engine->getSequencerArrangement().findMidiClip(clip)->timelineLengthTicks, 500);
    stopSongRecording();
    EXPECT_TRUE(clipsOf(lead).empty());
}

} // namespace
} // namespace nolk::desktop::test
