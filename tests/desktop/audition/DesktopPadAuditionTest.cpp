// A pad hit through the controller's audition path: what the engine is asked to play and to
// stop, what is recorded while the transport records and how recorded hits group into undo
// steps, and what the sequencer's pad slots hold.
#include "PadAuditionFixture.h"

#include "runtime/ProjectAssetResolver.h"

namespace nolk::desktop::test
{
namespace
{
using audio::AudioCommandType;
using Access = audio::PadAuditionEngineTestAccess;

class DesktopPadAuditionTest : public PadAuditionFixture
{
protected:
    // The given note is what the pad sounds at offset 0; a request's offset is added to it.
    domain::ExternalPluginInsertState instrument(int padNote)
    {
        domain::ExternalPluginInsertState state;
        state.name = "Keys";
        state.formatName = "VST3";
        state.identifier = "keys.vst3";
        state.padNoteMidi = padNote;
        return state;
    }
};

// Trigger 0 is answered with a stop for the whole pad, while another trigger stops only the voices
// started under its own key. One-shot and empty pads give no command at all.
TEST_F(DesktopPadAuditionTest, AReleaseStopsOnlyWhatItsKeyStartedAndAOneShotPlaysOn)
{
    const auto gatePad = pad(1, 1);
    const auto oneShotPad = pad(1, 2);
    const auto instrumentPad = pad(1, 3);
    giveSample(gatePad);
    giveSample(oneShotPad);
    // Only this sample pad is switched to gate; the other keeps the mode giveSample() leaves it in
    // and plays on after its release.
    ASSERT_TRUE(session->setPadTriggerMode(gatePad, domain::SampleTriggerMode::gate));
    ASSERT_TRUE(session->assignInstrumentPluginToPad(instrumentPad, instrument(60)));

    struct Case
    {
        domain::PadTrackId padTrackId;
        int triggerId;
        std::vector<AudioCommandType> onRelease;
    };
    const std::vector<Case> cases {
        { gatePad, 0, { AudioCommandType::stopPad } },
        { gatePad, 350, { AudioCommandType::stopPadTrigger } },
        { instrumentPad, 0, { AudioCommandType::stopPad } },
        { instrumentPad, 350, { AudioCommandType::stopPadTrigger } },
        { oneShotPad, 350, {} },
        { pad(1, 9), 0, {} }, // an empty pad neither plays nor stops
    };
    for (const auto& c : cases)
    {
        audition.handlePadAuditionRequest(hit(c.padTrackId, c.triggerId));
        // Takes away the commands of the press, so that the next call returns only what the
        // release caused.
        takeCommands();
        audition.handlePadAuditionRequest(released(hit(c.padTrackId, c.triggerId)));
        const auto stops = takeCommands();
        std::vector<AudioCommandType> types;
        for (const auto& command : stops)
        {
            types.push_back(command.type);
            EXPECT_TRUE(command.manualOnly) << "the sequencer's voices play on";
            if (command.type == AudioCommandType::stopPadTrigger)
            {
                // The stop has to carry the key's own id, here 350, or it could not single out
                // that key's voices.
                EXPECT_EQ(command.triggerKey, c.triggerId);
            }
        }
        EXPECT_EQ(types, c.onRelease) << c.padTrackId.value() << " " << c.triggerId;
    }
}

// The pad's own limit is set to 1 voice in all rows. Only a polyphonic pad hit with trigger 460 is
// raised to 16; trigger 0 and monophonic pads keep the 1.
TEST_F(DesktopPadAuditionTest, NotesModeKeysPlayPolyphonicPadsWithSixteenVoices)
{
    struct Case
    {
        domain::VoiceAllocationMode mode;
        int triggerId;
        int voices;
    };
    const Case cases[] = {
        { domain::VoiceAllocationMode::polyphonic, 460, 16 },
        { domain::VoiceAllocationMode::polyphonic, 0, 1 },
        { domain::VoiceAllocationMode::monophonic, 460, 1 },
        { domain::VoiceAllocationMode::monophonic, 0, 1 },
    };
    const auto target = pad(2, 4);
    giveSample(target);
    for (const auto& c : cases)
    {
        // Starts from the stored settings and changes two fields, so the pad's other voice
        // settings stay as they were.
        auto voice = session->findPadTrack(target)->audioSampleSource()->playback.voice;
        voice.allocationMode = c.mode;
        voice.maxVoices = 1;
        session->setPadVoiceSettings(target, voice);
        audition.handlePadAuditionRequest(hit(target, c.triggerId));
        // Taking the triggers in each round also empties them, which is why exactly one is
        // expected every time.
        const auto played = takeTriggers();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].voiceSettings.maxVoices, c.voices) << c.triggerId;
    }
}

TEST_F(DesktopPadAuditionTest, AnInstrumentPadSoundsItsPadNoteMovedByTheOffset)
{
    const auto target = pad(1, 5);
    ASSERT_TRUE(session->assignInstrumentPluginToPad(target, instrument(48)));
    audition.handlePadAuditionRequest(hit(target, 0, 2));
    const auto played = takeTriggers();
    ASSERT_EQ(played.size(), 1u);
    // The pad note 48 plus the offset 2 gives key 50.
    EXPECT_EQ(played[0].trigger.key, 50);
}

TEST_F(DesktopPadAuditionTest, ADeletedSampleIsLoggedOnEachPressAndLeavesItsSlotEmpty)
{
    const auto target = pad(1, 1);
    giveSample(target);
    audition.publishProjectPadsToSequencer();
    ASSERT_TRUE(Access::sequencerPad(*engine, 0).valid);

    // The file is deleted on disk while the pad still names the asset, so the loss is only found
    // when the sample is looked up.
    const auto& asset = session->findPadTrack(target)->audioSampleSource()->asset;
    ASSERT_TRUE(runtime::ProjectAssetResolver(session->currentAssetRoot()).resolve(asset).file.deleteFile());
    for (int press = 1; press <= 2; ++press)
    {
        EXPECT_FALSE(audition.auditionPad(hit(target, 0)));
        // The count grows with the presses: one line after the first, two after the second. A
        // message kept to once per asset would fail here.
        EXPECT_EQ(log.linesStartingWith("Nolk Studio pad audition: missing managed asset").size(),
                  static_cast<std::size_t>(press));
    }
    EXPECT_TRUE(takeTriggers().empty());

    // Publishing again looks the sample up anew and empties slot 0, so the sequencer does not keep
    // playing a sample that is gone.
    audition.publishProjectPadsToSequencer();
    EXPECT_FALSE(Access::sequencerPad(*engine, 0).valid);
}

TEST_F(DesktopPadAuditionTest, SlotsAreFilledOnceBeforeTheFirstPlayAndBadIndexesChangeNothing)
{
    giveSample(pad(1, 1));
    giveSample(pad(8, 16));
    // Slots run through the groups sixteen pads at a time: pad (1, 1) is slot 0 and pad (8, 16) is
    // 7 * 16 + 15 = 127. Slot 1 stays empty because its pad has no sample.
    audition.ensureSequencerPadCacheFresh();
    EXPECT_TRUE(Access::sequencerPad(*engine, 0).valid);
    EXPECT_TRUE(Access::sequencerPad(*engine, 127).valid);
    EXPECT_FALSE(Access::sequencerPad(*engine, 1).valid);

    // Later play starts do not publish again.
    engine->clearSequencerPad(127);
    // The slot cleared by hand serves as a marker: a second publish would fill it again.
    audition.ensureSequencerPadCacheFresh();
    EXPECT_FALSE(Access::sequencerPad(*engine, 127).valid);

    // These are the first indexes outside 0 to 127 on either side. They must be refused, not
    // limited: turning 128 into 127 would refill the slot cleared above.
    for (const int index : { -1, 128 })
    {
        audition.publishSequencerPad(index, pad(1, 1));
        EXPECT_TRUE(Access::sequencerPad(*engine, 0).valid) << index;
        EXPECT_FALSE(Access::sequencerPad(*engine, 127).valid) << index;
    }
    // There are eight groups of sixteen pads, so a pad in group 9 yields no request.
    EXPECT_FALSE(audition.createPadAuditionRequest(pad(9, 1), 127, 0, 0).has_value());
}

TEST_F(DesktopPadAuditionTest, ChordsRecordOneNotePerIntervalOverTheOffset)
{
    const auto target = pad(1, 1);
    giveSample(target);
    startRecording();
    // Recorded keys count from 60: with offset 2 the intervals 0, 4 and 7 become 62, 66 and 69,
    // and the later single hit at offset 5 becomes 65. The release adds no key.
    audition.handlePadAuditionRequest(hit(target, 201, 2, { 0, 4, 7 }));
    audition.handlePadAuditionRequest(released(hit(target, 201, 2, { 0, 4, 7 })));
    audition.handlePadAuditionRequest(hit(target, 0, 5));
    EXPECT_EQ(recordedKeys(), (std::vector<int> { 62, 66, 69, 65 }));
}

// Counted presses share one open undo gesture, which closes when the last of them is released. Two
// overlapping hits therefore undo together.
TEST_F(DesktopPadAuditionTest, OverlappingRecordedPressesOnASequencerPageAreOneUndoStep)
{
    const auto a = pad(1, 1);
    const auto b = pad(1, 2);
    const auto unrecorded = pad(1, 3);
    giveSample(a);
    giveSample(b);
    startRecording();

    // On PADS nothing groups the hits and nothing records a step.
    audition.handlePadAuditionRequest(hit(a, 0));
    EXPECT_FALSE(sequencerUndo.isSequencerUndoGestureOpen());
    audition.handlePadAuditionRequest(released(hit(a, 0)));
    EXPECT_EQ(undoSteps(), 0u);

    page = Page::STEPS;
    audition.handlePadAuditionRequest(hit(a, 0));
    audition.handlePadAuditionRequest(hit(b, 0));
    EXPECT_EQ(audition.recordedAuditionDepth(), 2);
    // Releases of keys whose press was not counted leave the run open.
    audition.handlePadAuditionRequest(released(hit(unrecorded, 0)));
    // Pad a is held under trigger 0, so a release under trigger 350 must not lower the count. If
    // it did, the gesture would close before both keys are up.
    audition.handlePadAuditionRequest(released(hit(a, 350)));
    EXPECT_TRUE(sequencerUndo.isSequencerUndoGestureOpen());
    // The count falls from 2 to 1, so the gesture stays open and no step is stored until pad b is
    // released too.
    audition.handlePadAuditionRequest(released(hit(a, 0)));
    EXPECT_TRUE(sequencerUndo.isSequencerUndoGestureOpen());
    EXPECT_EQ(undoSteps(), 0u);
    audition.handlePadAuditionRequest(released(hit(b, 0)));
    EXPECT_FALSE(sequencerUndo.isSequencerUndoGestureOpen());
    EXPECT_EQ(undoSteps(), 1u);
    // Three keys against one undo step: the hit on PADS was recorded as well, only without a step.
    EXPECT_EQ(recordedKeys().size(), 3u);
}

TEST_F(DesktopPadAuditionTest, PressesJoinAGestureOpenedElsewhereWithoutCountingAndRefusedOnesLeaveNoStep)
{
    const auto target = pad(1, 1);
    giveSample(target);
    page = Page::PIANO;

    // Not recording: the session refuses, the gesture opened for the press closes at once.
    audition.handlePadAuditionRequest(hit(target, 0));
    EXPECT_FALSE(sequencerUndo.isSequencerUndoGestureOpen());
    EXPECT_EQ(undoSteps(), 0u);

    startRecording();
    // The gesture now belongs to someone else. The press is recorded inside it but not counted, so
    // the release leaves it open and only its owner's finish call stores the step.
    sequencerUndo.beginSequencerUndoGesture("Edit");
    audition.handlePadAuditionRequest(hit(target, 0));
    EXPECT_EQ(audition.recordedAuditionDepth(), 0);
    audition.handlePadAuditionRequest(released(hit(target, 0)));
    EXPECT_TRUE(sequencerUndo.isSequencerUndoGestureOpen());
    sequencerUndo.finishSequencerUndoGesture();
    EXPECT_EQ(undoSteps(), 1u);
}

// A slice press opens and closes its undo step by itself. Nothing waits for the release, which
// adds neither a step, a key nor a trigger.
TEST_F(DesktopPadAuditionTest, AChopSliceRecordedOnTheSequencePageIsOneStepAndItsReleaseIsIgnored)
{
    const auto target = pad(1, 1);
    giveSample(target);
    ASSERT_TRUE(session->setPadChopCuePoints(target, domain::sanitizeChopCuePoints({ 0.0, 0.5 }, 24000)));
    page = Page::SEQUENCE;
    startRecording();

    ui::PadChopSliceTriggerRequest slice { target, ui::PadAuditionGesture::press, 2 };
    audition.handleChopSliceAuditionRequest(slice);
    EXPECT_EQ(undoSteps(), 1u);
    slice.gesture = ui::PadAuditionGesture::release;
    audition.handleChopSliceAuditionRequest(slice);
    EXPECT_EQ(undoSteps(), 1u);
    // The slice is recorded as key 60; its number travels in the trigger's own field, checked
    // below.
    EXPECT_EQ(recordedKeys(), (std::vector<int> { 60 }));
    const auto played = takeTriggers();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].trigger.chopSlice, 2);
}

TEST_F(DesktopPadAuditionTest, AnExternalInstrumentPadPlaysItsOutputAndIsRecorded)
{
    const auto target = pad(1, 6);
    domain::MidiInstrumentSource source;
    source.midiOutputIdentifier = "synth";
    source.rootNoteMidi = 48;
    ASSERT_TRUE(session->setPadSource(target, domain::PadSource::midiInstrumentSource(source)));

    EXPECT_FALSE(audition.auditionPad(hit(target, 0))) << "the device is not connected";
    midi.connected.insert("synth");
    startRecording();
    // The device sounds the instrument's root plus the offset, 48 + 3 = 51, while the recording
    // holds 60 + 3 = 63. The recorded key does not depend on the root.
    audition.handlePadAuditionRequest(hit(target, 0, 3));
    EXPECT_EQ(midi.device("synth").soundingNotes(), (std::set<int> { 51 }));
    audition.handlePadAuditionRequest(released(hit(target, 0, 3)));
    EXPECT_TRUE(midi.device("synth").soundingNotes().empty());
    EXPECT_EQ(recordedKeys(), (std::vector<int> { 63 }));
    EXPECT_TRUE(takeTriggers().empty()) << "hand auditions bypass the engine";

    // The sequencer's slot opens the output ahead: its sends never open one.
    midi.opens.clear();
    domain::MidiInstrumentSource other = source;
    other.midiOutputIdentifier = "drums";
    midi.connected.insert("drums");
    ASSERT_TRUE(session->setPadSource(target, domain::PadSource::midiInstrumentSource(other)));
    // Building the request is enough to open "drums", before a note is sent. A velocity of 0
    // counts as 1, hence the gain of 1 / 127 instead of silence.
    const auto request = audition.createPadAuditionRequest(target, 0, 0, 0);
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(midiOutput.isMidiOutputOpen("drums"));
    EXPECT_FLOAT_EQ(request->velocityGain, 1.0f / 127.0f);
}

} // namespace
} // namespace nolk::desktop::test
