/*
 * Checks how pads that play MIDI instruments turn hits into notes for an external output, and how
 * audio from the device's inputs reaches a pad's bus. Most note tests post hits, run a block so
 * that the engine handles them, and compare the notes sent, in order, with a full list. They clear
 * that list midway so that only the later step is judged. The engine's own list of held notes is
 * checked too, since releases are worked out from it.
 */
#include "audio/engine/MidiInstrumentNoteMapping.h"
#include "tests/audio/InstrumentEngineFixture.h"

namespace nolk::audio::test
{
namespace
{

// The note is key - 60 + root, held within 0 to 127: key 24 with root 36 gives 0, and key 127 with
// root 96 gives 163, so 127. The largest and smallest int must not overflow on the way.
TEST(MidiInstrumentNoteMapping, KeySixtyPlaysTheRootAndTheResultStaysAMidiNote)
{
    struct Case
    {
        int key;
        int root;
        int note;
    };
    for (const auto& c : { Case { 60, 36, 36 }, Case { 24, 36, 0 }, Case { 0, 36, 0 }, Case { 61, 36, 37 },
                           Case { 60, 60, 60 }, Case { 60, 48, 48 }, Case { 127, 96, 127 },
                           Case { 2147483647, 96, 127 }, Case { -2147483647 - 1, 36, 0 } })
        EXPECT_EQ(midiInstrumentNoteForKey(c.key, c.root), c.note) << c.key << " " << c.root;
}

// Velocities are held within 1 to 127, so 200 becomes 127 and 0 becomes 1. In MIDI a note-on with
// velocity 0 means note-off, so a hit must not send one. Key 20 would give note -4 and becomes 0.
TEST_F(InstrumentEngineTest, AMidiInstrumentPadSendsItsKeysFromTheRootNote)
{
    const auto pad = midiPad("pad-track-1-5", "out-a", 36);
    post(pad, manualHit(60, 1, 200));
    post(pad, manualHit(20, 2, 0));
    block();
    EXPECT_EQ(sentMidi, (std::vector<SentMidiNote> { { "out-a", "pad-track-1-5", 0, 36, 127, true },
                                                     { "out-a", "pad-track-1-5", 0, 0, 1, true } }));
}

TEST_F(InstrumentEngineTest, AnOutputChangeTurnsHeldNotesOffThroughTheOldOutputFirst)
{
    post(midiPad("pad-track-1-5", "out-a"), manualHit(60));
    post(midiPad("pad-track-1-5", "out-a"), manualHit(64));
    block();
    sentMidi.clear();

    // The old output must get its note-offs, because the new one never received those notes and
    // could not end them.
    post(midiPad("pad-track-1-5", "out-b"), manualHit(67));
    block();
    EXPECT_EQ(sentMidi, (std::vector<SentMidiNote> { { "out-a", "pad-track-1-5", 0, 60, 0, false },
                                                     { "out-a", "pad-track-1-5", 0, 64, 0, false },
                                                     { "out-b", "pad-track-1-5", 0, 67, 100, true } }));
}

TEST_F(InstrumentEngineTest, PanicReleasesOnlyTheSequencerNotesOfMidiInstrumentPads)
{
    post(midiPad("pad-track-1-5", "out-a"), manualHit(60));
    post(midiPad("pad-track-1-5", "out-a"), sequencerHit(64, 3, 0));
    block();
    sentMidi.clear();

    engine->killAllAudioNow();
    block();
    EXPECT_EQ(sentMidi, (std::vector<SentMidiNote> { { "out-a", "pad-track-1-5", 0, 64, 0, false } }));
    const auto& state = Access::midiInstrumentPad(*engine, 4);
    ASSERT_EQ(state.heldNoteCount, 1u);
    EXPECT_EQ(state.notes[0], 60);
}

// Both notes share the key and the event id and differ only in their tick, so the tick has to
// decide which one ends. The one at tick 0 stays held.
TEST_F(InstrumentEngineTest, ASequencerReleaseEndsOnlyItsOwnOccurrence)
{
    post(midiPad("pad-track-1-5", "out-a"), sequencerHit(60, 3, 0));
    post(midiPad("pad-track-1-5", "out-a"), sequencerHit(60, 3, 96));
    block();
    sentMidi.clear();

    sequencer::ScheduledPadEvent release;
    release.noteOn = false;
    release.globalPadIndex = 4;
    release.eventId = 3;
    release.tick = 96;
    Access::applySequencerInstrumentEvent(*engine, release);
    EXPECT_EQ(sentMidi, (std::vector<SentMidiNote> { { "out-a", "pad-track-1-5", 0, 60, 0, false } }));
    ASSERT_EQ(Access::midiInstrumentPad(*engine, 4).heldNoteCount, 1u);
    EXPECT_EQ(Access::midiInstrumentPad(*engine, 4).ticks[0], 0);
}

TEST_F(InstrumentEngineTest, WithoutACallbackNotesAreStillKept)
{
    engine->setMidiInstrumentOutputCallback({});
    post(midiPad("pad-track-1-5", "out-a"), manualHit(60));
    block();
    EXPECT_TRUE(sentMidi.empty());
    EXPECT_EQ(Access::midiInstrumentPad(*engine, 4).heldNoteCount, 1u);
}

// Devices with 2 and 4 inputs; input n carries the constant (n + 1) / 10.
class MidiInstrumentAudioReturnTest : public InstrumentEngineTest, public testing::WithParamInterface<int>
{
protected:
    // The base class is built before the parameter interface, but GetParam is static in GoogleTest
    // and can already be called here.
    MidiInstrumentAudioReturnTest() : InstrumentEngineTest(GetParam())
    {
        for (int channel = 0; channel < GetParam(); ++channel)
            for (int frame = 0; frame < blockSize; ++frame)
                driver.input().setSample(channel, frame, static_cast<float>(channel + 1) / 10.0f);
    }
};

// Input channels count from 0, so channel 1 carries 0.2 and the next one 0.3. With two inputs
// there is no next one, and the right side stays silent.
TEST_P(MidiInstrumentAudioReturnTest, APadHearsItsFirstInputAndTheNextOnAStereoBus)
{
    routing->padRoutes[0].audioInputChannel = 1;
    publishRouting();
    block();

    const auto& bus = Access::padBus(*engine, 0);
    EXPECT_FLOAT_EQ(bus.getSample(0, 10), 0.2f);
    EXPECT_FLOAT_EQ(bus.getSample(1, 10), GetParam() >= 4 ? 0.3f : 0.0f);
    EXPECT_TRUE(Access::padBusWritten(*engine, 0));
}

// A channel of -1 means no input. The bus must stay silent and also not be marked as written.
TEST_P(MidiInstrumentAudioReturnTest, APadWithoutAnInputChannelHearsNothingAndSetsNoFlag)
{
    routing->padRoutes[0].audioInputChannel = -1;
    publishRouting();
    block();
    EXPECT_FALSE(Access::padBusWritten(*engine, 0));
    EXPECT_EQ(Access::padBus(*engine, 0).getMagnitude(0, blockSize), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Devices, MidiInstrumentAudioReturnTest, testing::Values(2, 4));

} // namespace
} // namespace nolk::audio::test
