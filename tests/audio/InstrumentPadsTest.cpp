/*
 * Checks how pads that play a plug-in instrument turn hits into note-ons, note-offs and render
 * passes. Each test posts hits through the shared fixture, renders blocks and compares the calls
 * the recording host received, in places also the engine's own pad state. Commands take effect
 * only in the next block, so calls are cleared between the setup and the step under test.
 */
#include "tests/audio/InstrumentEngineFixture.h"

namespace nolk::audio::test
{
namespace
{
using Kind = RecordingInstrumentHost::Kind;

TEST_F(InstrumentEngineTest, AManualChordSendsEveryIntervalAndTheSequencerOnlyTheFirst)
{
    auto chordPad = instrumentPad("pad-track-1-1", "pad-instrument:a");
    chordPad.chordIntervals = { 0, 4, 7, 0, 0 };
    // Only the first three intervals count; the zeros behind them fill the array and must not
    // sound as extra roots.
    chordPad.chordIntervalCount = 3;
    post(chordPad, manualHit(60));
    block();
    EXPECT_EQ(notesOf(Kind::noteOn), (std::vector<int> { 60, 64, 67 }));

    host.calls.clear();
    // A first interval of 2 shows that the sequencer adds it to the key: 50 + 2 gives 52, not the
    // bare 50.
    chordPad.chordIntervals = { 2, 4, 7, 0, 0 };
    post(chordPad, sequencerHit(50, 9, 96));
    block();
    EXPECT_EQ(notesOf(Kind::noteOn), (std::vector<int> { 52 }));
    for (const auto& call : host.callsOf(Kind::noteOn))
        EXPECT_EQ(call.instrumentId, "pad-instrument:a");
}

TEST_F(InstrumentEngineTest, AChordOnAFullPadTurnsOffTheOldestNoteBeforeEachNoteOn)
{
    const auto pad = instrumentPad("pad-track-1-2", "pad-instrument:b");
    // Fills all 64 held-note places of the pad, so that every further note has to push one out.
    for (int note = 0; note < 64; ++note)
        post(pad, manualHit(note));
    block();
    ASSERT_EQ(Access::instrumentPad(*engine, 1).heldNoteCount, 64u);

    host.calls.clear();
    auto chordPad = pad;
    chordPad.chordIntervals = { 0, 4, 7, 0, 0 };
    chordPad.chordIntervalCount = 3;
    post(chordPad, manualHit(100));
    block();

    // The pairs alternate because a place is freed for each chord note in turn, not for the whole
    // chord beforehand.
    EXPECT_EQ(noteCalls(), (std::vector<std::string> { "off pad-instrument:b 0", "on pad-instrument:b 100",
                                                       "off pad-instrument:b 1", "on pad-instrument:b 104",
                                                       "off pad-instrument:b 2", "on pad-instrument:b 107" }));
    const auto& state = Access::instrumentPad(*engine, 1);
    EXPECT_EQ(state.heldNoteCount, 64u);
    // Notes 0, 1 and 2 are gone, so the list now runs from 3 to 63 and ends with 100, 104 and 107.
    EXPECT_EQ(state.notes[0], 3);
    EXPECT_EQ(state.notes[63], 107);
}

TEST_F(InstrumentEngineTest, AnInstrumentChangeTurnsTheHeldNotesOffOnTheOldInstrumentFirst)
{
    post(instrumentPad("pad-track-1-3", "old-synth"), manualHit(60, 1));
    post(instrumentPad("pad-track-1-3", "old-synth"), manualHit(62, 2));
    block();
    host.calls.clear();

    post(instrumentPad("pad-track-1-3", "new-synth"), manualHit(64, 3));
    block();
    EXPECT_EQ(noteCalls(), (std::vector<std::string> { "off old-synth 60", "off old-synth 62", "on new-synth 64" }));
    // Each note-off carries the key its note was started with, here the 2 of note 62.
    EXPECT_EQ(host.callsOf(Kind::noteOff).at(1).noteKey, 2);
}

TEST_F(InstrumentEngineTest, AHeldNoteWithoutASampleVoiceShowsItsKeyOnTheStandingPlayhead)
{
    post(instrumentPad("pad-track-2-1", "synth"), manualHit(72, 5, 90));
    block();

    const auto playhead = engine->currentPlayhead(domain::PadTrackId("pad-track-2-1"));
    ASSERT_TRUE(playhead.has_value());
    EXPECT_TRUE(playhead->active);
    EXPECT_EQ(playhead->key, 72);
    EXPECT_EQ(playhead->velocity, 90);
    EXPECT_EQ(playhead->triggerKey, 5);
    // No sample is playing, so the playhead stands still: position and rate are both 0.
    EXPECT_EQ(playhead->position, 0.0);
    EXPECT_EQ(playhead->rate, 0.0);
}

TEST_F(InstrumentEngineTest, StoppedPadsRenderSixtyFourTailPassesThenStop)
{
    post(instrumentPad("pad-track-1-1", "synth"), manualHit(60, 4));
    block();
    engine->stopPadTrigger(domain::PadTrackId("pad-track-1-1"), 4);
    block(); // the note-off, then the first tail pass
    EXPECT_EQ(notesOf(Kind::noteOff), (std::vector<int> { 60 }));

    host.calls.clear();
    for (int pass = 0; pass < 80; ++pass)
        block();
    // The first of the 64 passes ran in the block with the note-off and was cleared from the
    // record, which leaves 63 however many more blocks are rendered.
    EXPECT_EQ(host.callsOf(Kind::process).size(), 63u);
    EXPECT_FALSE(Access::instrumentPad(*engine, 0).active);
}

TEST_F(InstrumentEngineTest, AWithoutAHostOrWithAnInvalidPluginNothingIsSent)
{
    // The three posts each fail for a different reason: a plug-in without an identifier, a pad
    // that does not exist, and a valid hit once the host is detached.
    auto invalid = instrumentPad("pad-track-1-1", "synth");
    invalid.instrumentPlugin.identifier.clear();
    post(invalid, manualHit(60));
    post(instrumentPad("pad-track-9-1", "synth"), manualHit(60)); // no such pad
    block();
    engine->setExternalPluginInsertProcessor(nullptr);
    post(instrumentPad("pad-track-1-1", "synth"), manualHit(60));
    block();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(InstrumentEngineTest, PanicEndsEveryInstrumentNoteAtOnceWithoutATail)
{
    post(instrumentPad("pad-track-1-1", "synth"), manualHit(60));
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 48, 100, 748));
    block();
    host.calls.clear();

    // Pad and track notes end in the same block, and no process call follows, unlike a normal stop
    // with its tail.
    engine->killAllAudioNow();
    block();
    EXPECT_EQ(noteCalls(), (std::vector<std::string> { "off synth 60", "off inst-7 48" }));
    EXPECT_TRUE(host.callsOf(Kind::process).empty());
    EXPECT_FALSE(Access::instrumentPad(*engine, 0).active);
    EXPECT_FALSE(Access::instrumentTrack(*engine, 0).active);
}

} // namespace
} // namespace nolk::audio::test
