// The song timeline's input menus: the names and validity of recording inputs and MIDI inputs,
// the audio input kept by the track list with its own undo step, the MIDI input as a project
// edit, and the notes held on instrument tracks released when they no longer fit.
#include "../midi/MidiControllerFixture.h"

#include "desktop/controller/DesktopRecordingInputLabels.h"
#include "desktop/controller/DesktopTrackInputCommands.h"

#include <map>

namespace nolk::desktop::test
{
namespace
{

// The fixed input list behind the label tests and the fixture's commands. The flag goes straight
// to recordingInputSourcesWithSystemAudio, and the tests see its effect on "system:audio": that id
// is refused with false and accepted with true, although its entry here is written with false in
// both cases.
std::vector<audio::RecordingInputSourceChoice> listedSources(bool systemAudio)
{
    return recordingInputSourcesWithSystemAudio(
        { { "device:0", "device", 0, 2, "DEVICE 1/2 - Line In", "1/2", true },
          { "device-mono:3", "device", 3, 1, "DEVICE 4M", "4M", true },
          { "device:6", "device", 6, 2, " - Dummy", "7/8", true },
          { "system:audio", "system_audio", -1, 2, "SYSTEM AUDIO", "SYSTEM", false } },
        systemAudio);
}

TEST(DesktopRecordingInputLabelsTest, InputsAreNamedAndCheckedAsTheMenusShowThem)
{
    // Label and validity are checked apart, because an id that is refused must still get a
    // readable label, as "device:16" does.
    struct Case
    {
        juce::String id;
        juce::String label;
        bool valid;
    };
    const auto listed = listedSources(false);
    // The number in a device id counts channels from zero, while the label counts from one:
    // "device:14" becomes 15/16 and "device-mono:9" becomes 10M. Ids that name no usable channel
    // fall back to the id in upper case, and an empty id to INPUT.
    const std::vector<Case> cases {
        { "device:0", "DEVICE 1/2", true },         // a listed entry: its label up to " - "
        { "device:6", " - Dummy", true },           // nothing before " - ": the whole label
        { "device-mono:3", "DEVICE 4M", true },
        { "device-mono:9", "DEVICE 10M", true },    // unlisted, but a device channel
        { "device:14", "DEVICE 15/16", true },
        { "device:16", "DEVICE 17/18", false },     // beyond the 16 capture channels
        { "device:-1", "DEVICE:-1", false },
        { "", "INPUT", false },
        { "tape", "TAPE", false },
        { "system:audio", "SYSTEM AUDIO", false },  // listed, but no capture on this computer
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(recordingInputSourceLabel(listed, c.id), c.label) << c.id;
        EXPECT_EQ(isValidRecordingInputSourceId(listed, c.id), c.valid) << c.id;
    }
    // The same id as in the last row above, now with system audio capture available: only the list
    // passed in decides.
    EXPECT_TRUE(isValidRecordingInputSourceId(listedSources(true), "system:audio"));
    // The result is dereferenced without a check, which is sound only because the fixed list holds
    // this id.
    EXPECT_EQ(recordingInputSourceForId(listed, "device-mono:3")->firstChannel, 3);
    // The lookup returns listed entries only. It makes none up for "device-mono:9", although that
    // id is valid and has a label.
    EXPECT_FALSE(recordingInputSourceForId(listed, "device-mono:9").has_value());
}

TEST(DesktopRecordingInputLabelsTest, MidiInputsAreNamedByTheDevicesThereAre)
{
    // The second device has no name on purpose, so that both the label function and the choice
    // list have to fall back to its identifier.
    const juce::Array<juce::MidiDeviceInfo> devices { juce::MidiDeviceInfo("Keystation", "usb-1"),
                                                      juce::MidiDeviceInfo("", "usb-2") };
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "", "ALL MIDI + KEYBOARD" },
        { "__internal_keyboard", "INTERNAL KEYBOARD" },
        { "usb-1", "Keystation" },
        { "usb-2", "usb-2" },   // unnamed: its identifier
        { "gone-3", "gone-3" }, // no longer there: the id itself
    };
    for (const auto& [id, label] : cases)
        EXPECT_EQ(instrumentTrackMidiInputSourceLabel(devices, id), label) << id;
    // The choices hold just the devices, in the order given. The empty id and
    // "__internal_keyboard" have labels but are not among them, hence two entries and not four.
    const auto choices = midiInputSourceChoicesForTimeline(devices);
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].id, "usb-1");
    EXPECT_EQ(choices[0].label, "Keystation");
    EXPECT_EQ(choices[1].label, "usb-2");
}

// Runs the track input commands on the real session, undo history and project gesture of the base
// fixture, while the ports towards the track list, devices and routing are lambdas. The ones that
// act append to one log, so a test can check which side effects ran and in what order.
class DesktopTrackInputCommandsTest : public MidiControllerFixture
{
protected:
    // Uses EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
    // in a function that returns the id. After a failed creation the tests therefore go on with
    // whatever id is left, 0 if none was set.
    std::uint64_t makeAudioTrack(const juce::String& name)
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session->createAudioTrackForSongTimeline(sequencer, trackId, domain::AudioTrackChannelMode::stereo));
        EXPECT_TRUE(session->renameAudioTrack(trackId, name));
        return trackId;
    }

    // Assigns a plugin description after creating the track, then names it. The source is set
    // through the session and not through the commands under test, so it leaves no entry in the
    // call log.
    std::uint64_t makeInstrumentTrack(const juce::String& name, const std::string& listensTo = {})
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE(session->createInstrumentTrackForSongTimeline(sequencer, trackId));
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Test Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "synth.vst3";
        EXPECT_TRUE(session->assignInstrumentPluginToInstrumentTrack(trackId, plugin));
        EXPECT_TRUE(session->renameAudioTrack(trackId, name));
        // An empty source leaves the track as it was created, which reads back as an empty id.
        if (!listensTo.empty())
        {
            EXPECT_TRUE(session->setInstrumentTrackMidiInputSource(trackId, listensTo));
        }
        return trackId;
    }

    // A held note as the note routing leaves it.
    void hold(int note, std::uint64_t trackId, const juce::String& source, std::uint64_t clipId = 0,
              std::int64_t startTick = 0)
    {
        // The slot is chosen by note number, so there is one held note per pitch, and holding the
        // same pitch again overwrites the earlier entry.
        auto& entry = recording.activeInstrumentTrackNotes[static_cast<std::size_t>(note)];
        // The values follow the field order of the entry, so a changed order there has to be
        // followed here. The last one is the active flag that held() reads. The one before it is
        // true only when a clip is given, so the default clip id 0 makes a note that belongs to no
        // clip.
        entry = { trackId, "instrument-track:" + std::to_string(trackId), note + 700, source, clipId, startTick, 90,
                  clipId != 0, true };
    }

    bool held(int note) const { return recording.activeInstrumentTrackNotes[static_cast<std::size_t>(note)].active; }

    // Stands in for the inputs kept by the track list. A track without an entry counts as being on
    // "device:0".
    std::map<std::uint64_t, juce::String> trackInputs;
    std::vector<std::string> calls;
    // Read through a lambda on each request for the list, so a test can switch it midway without
    // building new commands.
    bool systemAudio = false;
    juce::Array<juce::MidiDeviceInfo> midiDevices { juce::MidiDeviceInfo("Keystation", "usb-1") };
    // Declared after the map, the log and the device list because its lambdas use them through
    // this: members are built in order and destroyed in reverse, so the commands go first. The
    // session is dereferenced while the fixture is being constructed, so the base class must have
    // created it by then.
    DesktopTrackInputCommands commands { { *session, undo, projectGesture,
                                           [this] { return listedSources(systemAudio); },
                                           [this] { return midiDevices; },
                                           [this](std::uint64_t trackId) {
                                               // Looks up with find and not with operator[], so
                                               // that reading a track's input does not create an
                                               // entry for it.
                                               const auto found = trackInputs.find(trackId);
                                               return found != trackInputs.end() ? found->second
                                                                                 : juce::String("device:0");
                                           },
                                           [this](std::uint64_t trackId, const juce::String& sourceId) {
                                               trackInputs[trackId] = sourceId;
                                               calls.push_back("store " + sourceId.toStdString());
                                           },
                                           [this] { calls.push_back("sync inputs"); },
                                           [this] { calls.push_back("publish routing"); },
                                           [this] { calls.push_back("release notes"); },
                                           [this] { calls.push_back("repaint"); } } };
};

TEST_F(DesktopTrackInputCommandsTest, AnAudioInputChangeIsOneStepUndoneThroughTheSameApplyPath)
{
    const auto track = makeAudioTrack("Audio 1");
    ASSERT_TRUE(commands.setAudioTrackInputSourceWithUndo(track, "device-mono:3"));
    // The store comes first, so the device sync and the routing that follow already find the new
    // input. An audio change neither releases notes nor repaints.
    EXPECT_EQ(calls, (std::vector<std::string> { "store device-mono:3", "sync inputs", "publish routing" }));
    // The undo name is made of the source's label and the track's name in upper case, so "Audio 1"
    // appears as AUDIO 1.
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change input to DEVICE 4M for AUDIO 1" }));

    calls.clear();
    // Choosing the current input counts as success, but it has to stop before the store: no side
    // effects and no second undo step.
    EXPECT_TRUE(commands.setAudioTrackInputSourceWithUndo(track, "device-mono:3")) << "the same input again";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(undoNames().size(), 1u);

    // The track had no stored input before the change. The step remembers what the read port
    // answered, "device:0", and undo stores that explicitly.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(trackInputs[track], "device:0");
    EXPECT_EQ(calls, (std::vector<std::string> { "store device:0", "sync inputs", "publish routing" }))
        << "device inputs resynchronised and the routing republished at once";
    calls.clear();
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(trackInputs[track], "device-mono:3");
    // Redo runs the same three effects as the first change, not just the store.
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(DesktopTrackInputCommandsTest, RefusedAudioInputsChangeNothingAndRecordNothing)
{
    const auto track = makeAudioTrack("Audio 1");
    const auto keys = makeInstrumentTrack("Keys");
    // One refusal for each reason: a channel beyond the range, a source that cannot be captured,
    // an empty id, an instrument track and a track that does not exist. The last two pair a valid
    // source with a wrong track, so it is the track check that must refuse them.
    for (const auto& [trackId, source] : std::vector<std::pair<std::uint64_t, juce::String>> {
             { track, "device:16" }, { track, "system:audio" }, { track, "" }, { keys, "device:0" }, { 999, "device:2" } })
    {
        EXPECT_FALSE(commands.setAudioTrackInputSourceWithUndo(trackId, source)) << source;
        // The direct apply has to refuse as well, since undo and redo go through it without the
        // checks of the command above.
        EXPECT_FALSE(commands.applyAudioTrackInputSource(trackId, source)) << source;
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(undoNames().empty());

    systemAudio = true; // a computer that can capture what it plays
    EXPECT_TRUE(commands.setAudioTrackInputSourceWithUndo(track, "system:audio"));
    EXPECT_EQ(undoNames().back(), "Change input to SYSTEM AUDIO for AUDIO 1");
    // Only the name is built here, so the track need not exist: an unknown id gives AUDIO TRACK
    // and the number. "device:2" starts at the third channel, hence 3/4.
    EXPECT_EQ(commands.audioTrackInputSourceUndoName(4242, "device:2"), "Change input to DEVICE 3/4 for AUDIO TRACK 4242");
}

TEST_F(DesktopTrackInputCommandsTest, AMidiInputChangeIsAProjectStepThatReleasesNotesItNoLongerHears)
{
    const auto keys = makeInstrumentTrack("Keys");
    const auto audio = makeAudioTrack("Audio 1");
    // An empty id is the answer both for a new instrument track, where it means all MIDI and the
    // keyboard, and for an audio track, which has no MIDI input. Callers cannot tell the two apart
    // by it.
    EXPECT_EQ(commands.instrumentTrackMidiInputSourceId(keys), "");
    EXPECT_EQ(commands.instrumentTrackMidiInputSourceId(audio), "");

    ASSERT_TRUE(commands.setInstrumentTrackMidiInputSourceWithUndo(keys, "__internal_keyboard"));
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change MIDI input to INTERNAL KEYBOARD for KEYS" }));
    // None of the audio effects run here. Held notes are released first and the repaint comes
    // after.
    EXPECT_EQ(calls, (std::vector<std::string> { "release notes", "repaint" }));
    ASSERT_TRUE(commands.setInstrumentTrackMidiInputSourceWithUndo(keys, "usb-1"));
    EXPECT_EQ(undoNames().back(), "Change MIDI input to KEYSTATION for KEYS");
    EXPECT_EQ(commands.instrumentTrackMidiInputSourceId(keys), "usb-1");

    calls.clear();
    // Unlike the audio command, which reports true for an unchanged input, this one reports false.
    // In both cases nothing is recorded.
    EXPECT_FALSE(commands.setInstrumentTrackMidiInputSourceWithUndo(keys, "usb-1")) << "unchanged";
    EXPECT_FALSE(commands.setInstrumentTrackMidiInputSourceWithUndo(audio, "usb-1")) << "an audio track";
    EXPECT_FALSE(commands.setInstrumentTrackMidiInputSourceWithUndo(777, "usb-1")) << "no track";
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(undoNames().size(), 2u);
    // A refusal must not leave a project gesture open behind it.
    EXPECT_FALSE(projectGesture.isProjectGestureOpen());

    // Each change was its own step, so one undo returns to the internal keyboard and not to the
    // empty id the track began with.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(commands.instrumentTrackMidiInputSourceId(keys), "__internal_keyboard");
}

TEST_F(DesktopTrackInputCommandsTest, HeldNotesEndByTheirOwnInputOrWhenTheirTrackIsNoLongerArmed)
{
    const auto keys = makeInstrumentTrack("Keys");
    const auto bass = makeInstrumentTrack("Bass");

    hold(60, keys, "input-a");
    // A note-off is ignored only when both it and the held note name a source and the two differ.
    // The checks below leave out one source at a time, and either gap is enough to end the note.
    recording.releaseActiveInstrumentTrackMidiNote(60, "input-b");
    EXPECT_TRUE(held(60)) << "a note-off from another input";
    recording.releaseActiveInstrumentTrackMidiNote(60, {});
    EXPECT_FALSE(held(60)) << "a note-off without a source";
    hold(61, keys, {});
    recording.releaseActiveInstrumentTrackMidiNote(61, "input-b");
    EXPECT_FALSE(held(61)) << "a note held without a source ends by any input";

    // Bass armed, listening to input-a only: Keys' notes and Bass' notes of input-b end.
    hold(62, keys, "input-a");
    // These two notes share the armed track and differ only in their input, so the second argument
    // alone decides between them.
    hold(63, bass, "input-a");
    hold(64, bass, "input-b");
    // The arguments are the armed track and the input it listens to. 62 ends because of its track,
    // 64 because of its input, and 63 matches both and stays.
    recording.releaseInactiveInstrumentTrackMidiNotes(bass, "input-a");
    EXPECT_FALSE(held(62));
    EXPECT_TRUE(held(63));
    EXPECT_FALSE(held(64));
    // Track id 0 stands for no armed track, so no held note can match it.
    recording.releaseInactiveInstrumentTrackMidiNotes(0, {});
    EXPECT_FALSE(held(63)) << "nothing armed: every note ends";
}

TEST_F(DesktopTrackInputCommandsTest, ChangingTheArmedTrackWritesItsRecordingNotesIntoTheirClip)
{
    const auto keys = makeInstrumentTrack("Keys");
    const auto bass = makeInstrumentTrack("Bass");
    // Recording instrument notes needs all three: the song as target, record arm and a running
    // transport. The assertion below stops the test if one did not take effect.
    session->setActivePlaybackTarget(domain::PlaybackTarget::song());
    session->toggleRecordArm();
    session->playTransport();
    ASSERT_TRUE(recording.shouldRecordInstrumentTrackMidi());

    playhead = 400;
    // Returns the clip that the notes go into, or 0 for none. Both held notes below use it and so
    // end up in the same clip.
    const auto clip = recording.beginRecordedNote(keys, 400);
    ASSERT_NE(clip, 0u);
    hold(60, keys, "input-a", clip, 400);
    hold(72, keys, "input-a", clip, 400);
    auto previews = recording.activeInstrumentTrackMidiNotePreviews();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0].key, 60);
    // Start and playhead are both 400, which would give a length of zero, so the end is raised to
    // 401.
    EXPECT_EQ(previews[0].endTick, 401) << "a note started at the playhead is one tick long";

    playhead = 700;
    // Bass is armed now, so both notes of Keys end. Since they carry a clip, they are written into
    // it with the playhead as their end.
    recording.releaseInactiveInstrumentTrackMidiNotes(bass, {});
    EXPECT_FALSE(held(60));
    EXPECT_FALSE(held(72));
    const auto* written = engine->getSequencerArrangement().findMidiClip(clip);
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->notes.size(), 2u);
    // From the start at 400 to the playhead at 700: 300 ticks.
    EXPECT_EQ(written->notes[0].lengthTicks, 300);
    recording.finishAllInstrumentTrackMidiRecordings();
}

TEST_F(DesktopTrackInputCommandsTest, PreviewsShowOnlyWhileTheSongRecords)
{
    const auto keys = makeInstrumentTrack("Keys");
    // Clip 5 is never created here. The preview is expected from the held entry and the playhead
    // alone.
    hold(60, keys, {}, 5, 100);
    playhead = 300;

    session->setActivePlaybackTarget(domain::PlaybackTarget::song());
    session->playTransport();
    // The snapshot reads 1 while playing without record arm and 3 while playing with it. The rest
    // of the test relies on these two values.
    ASSERT_EQ(session->getTransportSnapshot(), 1);
    EXPECT_TRUE(recording.activeInstrumentTrackMidiNotePreviews().empty()) << "only playing";
    session->stopTransport();

    session->setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    session->toggleRecordArm();
    session->playTransport();
    ASSERT_EQ(session->getTransportSnapshot(), 3);
    EXPECT_TRUE(recording.activeInstrumentTrackMidiNotePreviews().empty()) << "recording a pattern";
    session->stopTransport();

    session->setActivePlaybackTarget(domain::PlaybackTarget::song());
    session->playTransport();
    if (session->getTransportSnapshot() != 3) // a stop may have disarmed recording
        session->toggleRecordArm();
    // The song is the target and recording runs, so both conditions that failed above now hold and
    // the same held note shows up.
    ASSERT_EQ(session->getTransportSnapshot(), 3);
    const auto previews = recording.activeInstrumentTrackMidiNotePreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].startTick, 100);
    // A note still held is drawn up to the playhead, here from 100 to 300.
    EXPECT_EQ(previews[0].endTick, 300);
    // Empties the slot by hand, so that no held note naming the uncreated clip 5 is left when the
    // fixture is torn down.
    recording.activeInstrumentTrackNotes[60] = {};
}

} // namespace
} // namespace nolk::desktop::test
