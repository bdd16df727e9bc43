/*
 * Checks instruments played by audio tracks: starting, releasing and stopping notes, losing the
 * route, the tail after the last note, and which thread does what. A trigger prepares the plug-in
 * on the calling thread and queues the note, which the host then receives in the next rendered
 * block. Tests read the host's recorded calls and the engine's track slot, whose held notes and
 * tail counter decide how long it stays active.
 */
#include "tests/audio/InstrumentEngineFixture.h"

#include <thread>

namespace nolk::audio::test
{
namespace
{
using Kind = RecordingInstrumentHost::Kind;

// Makes a sequencer event for a track rather than a pad. It names only the track, so the
// instrument has to come from the routing or from what the track already plays.
sequencer::ScheduledPadEvent trackEvent(bool noteOn, int key, int noteTag)
{
    sequencer::ScheduledPadEvent event;
    event.noteOn = noteOn;
    event.instrumentTrack = true;
    event.audioTrackId = 7; // the fixture's instrument track
    event.key = static_cast<std::uint8_t>(key);
    event.noteTag = noteTag;
    return event;
}

TEST_F(InstrumentEngineTest, AReleaseWithKeyZeroEndsEveryNoteOfThePitchAndAKeyOnlyItsMatch)
{
    // Three notes of the same pitch differ only in their keys, so a release has to look at the key
    // to pick one.
    for (const int noteKey : { 11, 12, 13 })
        ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 100, noteKey));
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 62, 100, 14));
    block();

    ASSERT_TRUE(engine->releaseInstrumentTrack(trackId, "inst-7", 60, 12));
    block();
    ASSERT_EQ(host.callsOf(Kind::noteOff).size(), 1u);
    EXPECT_EQ(host.callsOf(Kind::noteOff)[0].noteKey, 12);

    ASSERT_TRUE(engine->releaseInstrumentTrack(trackId, "inst-7", 60, 0));
    block();
    // The record was not cleared, so index 0 is still the note-off for key 12 and the two new ones
    // follow it.
    const auto offs = host.callsOf(Kind::noteOff);
    ASSERT_EQ(offs.size(), 3u);
    EXPECT_EQ(offs[1].noteKey, 11); // each with its own stored key
    EXPECT_EQ(offs[2].noteKey, 13);
    const auto& slot = Access::instrumentTrack(*engine, 0);
    ASSERT_EQ(slot.heldNoteCount, 1u);
    // The note of the other pitch survives and has moved to the front of the list.
    EXPECT_EQ(slot.notes[0], 62);
}

TEST_F(InstrumentEngineTest, ASequencerNoteOffReleasesByTrackIdOnceTheRouteIsGone)
{
    // Applied directly on this thread, so the host sees the note without a block being rendered.
    Access::applySequencerInstrumentEvent(*engine, trackEvent(true, 64, 5));
    ASSERT_EQ(notesOf(Kind::noteOn), (std::vector<int> { 64 }));
    EXPECT_EQ(host.calls.back().instrumentId, "inst-7");

    // The track keeps its route but no longer names an instrument. The note-off must still reach
    // the one that holds the note, or it would sound on.
    routing->audioTrackRoutes[0].instrumentId.clear();
    publishRouting();
    Access::applySequencerInstrumentEvent(*engine, trackEvent(false, 64, 5));
    EXPECT_EQ(noteCalls(), (std::vector<std::string> { "on inst-7 64", "off inst-7 64" }));
    // No block has run since the release, so the tail counter is still at its full value.
    EXPECT_EQ(Access::instrumentTrack(*engine, 0).tailBlocks, PadAuditionEngine::instrumentTailBlocks);
}

TEST_F(InstrumentEngineTest, ATrackRemovedFromTheMixerGetsItsNoteOffsAtTheNextBlock)
{
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 100, 760));
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 67, 100, 767));
    block();
    // No release is posted here; the published routing without the track is all that ends the
    // notes.
    routing->audioTrackRoutes[0] = MixerAudioTrackRoute {};
    routing->audioTrackRouteCount = 0;
    publishRouting();
    host.calls.clear();

    block();
    EXPECT_EQ(noteCalls(), (std::vector<std::string> { "off inst-7 60", "off inst-7 67" }));
    // The slot is free after the same block, with no tail left to render.
    EXPECT_FALSE(Access::instrumentTrack(*engine, 0).active);
}

TEST_F(InstrumentEngineTest, AfterTheLastNoteTheInstrumentRendersExactlySixtyFourMoreBlocks)
{
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 100, 760));
    block();
    ASSERT_TRUE(engine->releaseInstrumentTrack(trackId, "inst-7", 60, 760));
    // The release is only queued at this point, so the block that carries it out is counted below
    // as the first of the 64.
    host.calls.clear();

    for (int pass = 0; pass < 100; ++pass)
        block();
    EXPECT_EQ(host.callsOf(Kind::process).size(), 64u);
    EXPECT_FALSE(Access::instrumentTrack(*engine, 0).active);
}

TEST_F(InstrumentEngineTest, ASixtyFifthTrackSoundingAtOnceIsDropped)
{
    // Queuing succeeds for the 65th track as well; it is dropped when the block runs, where 64
    // tracks already hold a slot.
    for (std::uint64_t track = 1; track <= 65; ++track)
        ASSERT_TRUE(engine->triggerInstrumentTrack(track, "inst-" + std::to_string(track), pluginState(), 60, 100, 1));
    block();
    const auto ons = host.callsOf(Kind::noteOn);
    ASSERT_EQ(ons.size(), 64u);
    EXPECT_EQ(ons.back().instrumentId, "inst-64");
}

TEST_F(InstrumentEngineTest, TriggerInstrumentTrackRefusesWhatCannotPlay)
{
    auto invalid = pluginState();
    invalid.formatName.clear();
    // The refusals cover a track id of 0, an empty instrument id, a plug-in without a format name
    // and, further down, a missing host. They are reported through the return value, and the host
    // is not called.
    EXPECT_FALSE(engine->triggerInstrumentTrack(0, "inst-7", pluginState(), 60, 100, 1));
    EXPECT_FALSE(engine->triggerInstrumentTrack(trackId, "", pluginState(), 60, 100, 1));
    EXPECT_FALSE(engine->triggerInstrumentTrack(trackId, "inst-7", invalid, 60, 100, 1));
    engine->setExternalPluginInsertProcessor(nullptr);
    EXPECT_FALSE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 100, 1));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(engine->releaseInstrumentTrack(0, "inst-7", 60, 1));
    EXPECT_FALSE(engine->stopInstrumentTrack(0));
}

TEST_F(InstrumentEngineTest, InstrumentsArePreparedOnTheCallingThreadAndPlayedOnTheRenderingThread)
{
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 127, 760));
    std::thread renderer([this] { driver.renderBlocks(3, blockSize); });
    // Read before join(), because a joined thread object no longer has an id.
    const auto renderingThread = renderer.get_id();
    renderer.join();

    ASSERT_EQ(host.callsOf(Kind::prepare).size(), 1u);
    // The trigger itself prepared the plug-in, before the rendering thread existed.
    EXPECT_EQ(host.callsOf(Kind::prepare)[0].thread, std::this_thread::get_id());
    ASSERT_EQ(host.callsOf(Kind::noteOn).size(), 1u);
    EXPECT_EQ(host.callsOf(Kind::noteOn)[0].thread, renderingThread);
    ASSERT_FALSE(host.callsOf(Kind::process).empty());
    for (const auto& call : host.calls)
    {
        // Whatever is not preparation belongs to the renderer, note calls and processing alike.
        if (call.kind != Kind::prepare)
        {
            EXPECT_EQ(call.thread, renderingThread);
        }
    }
}

TEST_F(InstrumentEngineTest, StoppingATrackEndsItsNotesAndPlaysItsTail)
{
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 60, 100, 1));
    ASSERT_TRUE(engine->triggerInstrumentTrack(trackId, "inst-7", pluginState(), 64, 100, 2));
    block();
    ASSERT_TRUE(engine->stopInstrumentTrack(trackId));
    block();
    EXPECT_EQ(notesOf(Kind::noteOff), (std::vector<int> { 60, 64 }));
    const auto& slot = Access::instrumentTrack(*engine, 0);
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.heldNoteCount, 0u);
    // The block that sent the note-offs also rendered the first tail pass, so one is already used
    // up.
    EXPECT_EQ(slot.tailBlocks, PadAuditionEngine::instrumentTailBlocks - 1);
}

TEST_F(InstrumentEngineTest, FirstNotesAndInstrumentChangesAllocateNothingOnTheAudioThread)
{
    // Ids far beyond the small-string buffer, as the host names its instances.
    const std::string longId(120, 'x');
    // Recording calls would itself allocate in the block, so the host and the MIDI callback only
    // count here.
    host.recording = false;
    recordMidi = false;
    for (int pad = 1; pad <= 4; ++pad)
        post(instrumentPad("pad-track-1-" + std::to_string(pad), "pad-instrument:" + longId + std::to_string(pad)),
             manualHit(60));
    // The same pad is hit again with another id before any block runs, so the first note and the
    // change of instrument both happen in the measured block. The MIDI pad and track 1 get the
    // same treatment.
    post(instrumentPad("pad-track-1-1", "pad-instrument:changed-" + longId), manualHit(62));
    post(midiPad("pad-track-2-1", "midi-output:" + longId), manualHit(60));
    post(midiPad("pad-track-2-1", "midi-output:changed-" + longId), manualHit(62));
    for (std::uint64_t track = 1; track <= 3; ++track)
        ASSERT_TRUE(engine->triggerInstrumentTrack(track, "track-instrument:" + longId, pluginState(), 60, 100, 1));
    ASSERT_TRUE(engine->triggerInstrumentTrack(1, "track-instrument:changed-" + longId, pluginState(), 60, 100, 1));
    // Taken after the triggers, so that calls made while preparing are left out of the difference.
    const auto callsBefore = host.countedCalls;

    // Starts after all the posting, which may use the heap; only the block is measured.
    HeapUseCounter heap;
    block();
    EXPECT_EQ(heap.allocations(), 0u);
    // Replacing an old id must not free its memory on this thread either.
    EXPECT_EQ(heap.deallocations(), 0u);
    // Shows that the block really did the work, since a block that dropped the notes would also
    // allocate nothing.
    EXPECT_GT(host.countedCalls, callsBefore + 10);
    EXPECT_EQ(countedMidi, 3u); // two note-ons and the changed output's note-off
}

} // namespace
} // namespace nolk::audio::test
