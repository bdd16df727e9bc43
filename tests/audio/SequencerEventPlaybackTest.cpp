// Sequencer events played through the engine: at their exact sample, through the sequencer's
// pad table, with live-record suppression, and released by transport jumps.
#include "tests/audio/PadVoiceEngineFixture.h"
#include "tests/audio/HundredSampleTicks.h"

#include "audio/engine/SequencerEventSuppressionTable.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio::test
{
namespace
{
constexpr int fileFrames = 4096;
// The impulse lies past the edge fade a sample pad's start gets.
constexpr int impulseAt = 500;

// Gives each test an engine with the impulse file on sequencer pads 0 and 1 and one empty pattern.
// The file has a single impulse, so the position of a non-zero sample in the output tells exactly
// when a voice started.
class SequencerEventPlaybackTest : public PadVoiceEngineTest
{
protected:
    // Does not call the base class's SetUp, so engine and folder must already exist when this
    // runs. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        engine->setSequencerTempoBpm(hundredSampleTickTempo);
        impulse = folder.file("impulse.wav");
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeImpulseWav(impulse, deviceRate, 2, fileFrames, impulseAt));
        for (int pad = 0; pad < 2; ++pad)
            ASSERT_TRUE(engine->publishSequencerPad(pad, padRequest(impulse, pad)));
        patternId = patterns().createPattern(0, "P");
        ASSERT_NE(patternId, 0u);
    }

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }

    // Pad indices count from 0 but track ids from 1, so pad 0 becomes pad-track-1-1. Trigger mode
    // 0 is one-shot and 1 is gate. Eight polyphonic voices leave room for overlapping events on
    // one pad, so a later hit need not take the voice of an earlier one.
    PadAuditionRequest padRequest(const juce::File& file, int pad, int triggerMode = 0, int frames = fileFrames)
    {
        auto made = request(file, frames, "pad-track-1-" + std::to_string(pad + 1));
        made.triggerMode = triggerMode;
        made.voiceSettings.allocationMode = domain::VoiceAllocationMode::polyphonic;
        made.voiceSettings.maxVoices = 8;
        return made;
    }

    // The id is what ties a sounding voice or a suppression entry back to its event; 0 means the
    // event was not added.
    std::uint64_t addEvent(int pad, std::int64_t tick, std::int64_t lengthTicks = 1)
    {
        sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = lengthTicks;
        const auto id = patterns().addEvent(patternId, pad, tick, defaults);
        EXPECT_NE(id, 0u);
        return id;
    }

    void playPatternFrom(std::int64_t tick)
    {
        // A failing ASSERT leaves only this helper, so the calling test goes on with a transport
        // that was never started.
        ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
        engine->playSequencerTransportFromTick(tick);
    }

    // Where the pad's impulse sounds when the pad is hit by hand at a block's first sample.
    int impulseSampleOfAManualHit(int pad)
    {
        // The position is measured rather than taken from impulseAt, so the tests compare
        // sequencer timing with what the engine does for a manual hit. Call this before starting
        // the transport, because it renders blocks itself.
        audition(padRequest(impulse, pad));
        const auto found = nonZeroSamples(record(blockSize * 4, pad));
        EXPECT_EQ(found.size(), 1u);
        // Stops the voice and renders past its end, so nothing of the manual hit leaks into the
        // recording that follows.
        engine->stopPad(domain::PadTrackId("pad-track-1-" + std::to_string(pad + 1)));
        record(blockSize * 4, pad);
        return found.empty() ? -1 : found.front();
    }

    // Looks at channel 0 only and compares with exact zero, so even the faintest residue of
    // another voice would show up as an extra entry.
    static std::vector<int> nonZeroSamples(const juce::AudioBuffer<float>& buffer)
    {
        std::vector<int> found;
        for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
            if (buffer.getSample(0, sample) != 0.0f)
                found.push_back(sample);
        return found;
    }

    juce::File impulse;
    std::uint64_t patternId { 0 };
};

TEST_F(SequencerEventPlaybackTest, AnEventSoundsFromItsExactSample)
{
    const int manual = impulseSampleOfAManualHit(0);
    // Guards the reference value itself: if the manual hit was silent, manual is -1 and the
    // comparison below would mean nothing.
    ASSERT_GE(manual, impulseAt - 1);
    // Tick 1 lies inside the first block rather than at its start, so a voice started at the block
    // boundary would be samplesPerTick samples early.
    addEvent(0, 1);
    playPatternFrom(0);
    const auto recorded = record(blockSize * 4);
    EXPECT_EQ(nonZeroSamples(recorded), std::vector<int> { samplesPerTick + manual });
}

// The snapshot of a pattern edited while the transport stands is built when it is asked to play:
// the edit is heard from the first block, after a stop as well.
TEST_F(SequencerEventPlaybackTest, AnEventAddedWhileStoppedSoundsAsPlaybackStarts)
{
    const int manual = impulseSampleOfAManualHit(0);
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    addEvent(0, 1);
    engine->playSequencerTransportFromTick(0);
    EXPECT_EQ(nonZeroSamples(record(blockSize * 4)), std::vector<int> { samplesPerTick + manual });

    engine->stopSequencerTransport();
    // Lets the voices of the first playback die away before the pattern is edited and played
    // again.
    record(blockSize * 4);
    // The event at tick 1 is still in the pattern, so the second playback has to give two
    // impulses.
    addEvent(0, 2);
    engine->playSequencerTransportFromTick(0);
    EXPECT_EQ(nonZeroSamples(record(blockSize * 4)),
              (std::vector<int> { samplesPerTick + manual, 2 * samplesPerTick + manual }));
}

// Events at 0, 100 and 100 on two pads: the block is split at each distinct offset once, so
// every voice starts on its own sample and none is rendered twice.
TEST_F(SequencerEventPlaybackTest, EventsAtSharedOffsetsStartTogether)
{
    addEvent(0, 0);
    addEvent(0, 1);
    addEvent(1, 1);
    // Pad 1 gets its events in reverse order, so the result must not depend on the order in which
    // they were added.
    addEvent(1, 0);
    for (const int pad : { 0, 1 })
    {
        SCOPED_TRACE(pad);
        const int manual = impulseSampleOfAManualHit(pad);
        playPatternFrom(0);
        // Read after the manual hit, which would otherwise count as a trigger too.
        const auto serial = Access::triggerSerial(*engine);
        const auto recorded = record(blockSize * 4, pad);
        // Each pass triggers all four events, two per pad, although only one pad's output is
        // examined.
        EXPECT_EQ(Access::triggerSerial(*engine), serial + 4);
        EXPECT_EQ(nonZeroSamples(recorded), (std::vector<int> { manual, samplesPerTick + manual }));
        // Equal levels show that neither voice was mixed in twice.
        EXPECT_EQ(recorded.getSample(0, manual), recorded.getSample(0, samplesPerTick + manual));
        engine->stopSequencerTransport();
        record(blockSize * 4, pad);
    }
}

// Two events on one pad meet at tick 1, where the first is released and the second starts. In gate
// mode the release must end the first voice and spare the second; in one-shot mode it must end
// neither.
TEST_F(SequencerEventPlaybackTest, AReleaseEndsOnlyGateVoicesOfItsOwnOccurrence)
{
    // At 48000 frames the file outlasts the rendered block by far, so a voice that is ending was
    // told to end and did not just run out.
    const auto constant = constantFile("long.wav", 48000);
    struct Case
    {
        const char* name;
        int triggerMode;
        bool stopped;
    };
    for (const auto& c : { Case { "gate", 1, true }, Case { "one-shot", 0, false } })
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(engine->publishSequencerPad(2, padRequest(constant, 2, c.triggerMode, 48000)));
        // Removes the events of the previous case, which would otherwise trigger voices of their
        // own.
        patterns().clearPattern(patternId);
        const auto first = addEvent(2, 0, 1); // released at tick 1 ...
        const auto second = addEvent(2, 1, 8); // ... where the next occurrence starts
        playPatternFrom(0);
        driver.renderBlock(blockSize);

        int firstSounding = 0, secondSounding = 0;
        for (const auto* voice : soundingVoices())
        {
            // A voice told to end can still be listed while it fades, so being listed is not
            // enough to count as sounding.
            const bool ending = voice->isStopping() || voice->isReleased() || voice->isForceKilling();
            if (voice->matchesSequencerOccurrence(first, 0))
                firstSounding += ending ? 0 : 1;
            if (voice->matchesSequencerOccurrence(second, 1))
                secondSounding += ending ? 0 : 1;
        }
        EXPECT_EQ(firstSounding, c.stopped ? 0 : 1);
        EXPECT_EQ(secondSounding, 1) << "the trigger after the release at the same offset keeps its voice";

        engine->stopSequencerTransport();
        record(blockSize * 8, 2);
    }
}

TEST_F(SequencerEventPlaybackTest, StopAndSeekReleaseSequencerVoicesButNotManualOnes)
{
    const auto constant = constantFile("long.wav", 48000);
    ASSERT_TRUE(engine->publishSequencerPad(2, padRequest(constant, 2, 0, 48000)));
    // With a length of 200 ticks, the event's own release is not due when the stop or seek
    // happens, so only the jump can end the voice.
    addEvent(2, 0, 200);
    for (const bool stop : { true, false })
    {
        SCOPED_TRACE(stop ? "stop" : "seek");
        playPatternFrom(0);
        // This pad track is not one the sequencer plays, so its voice stands for a hit made by
        // hand.
        audition(request(constant, 48000, "pad-track-2-1"));
        driver.renderBlock(blockSize);
        ASSERT_EQ(soundingVoices().size(), 2u);

        if (stop)
            engine->stopSequencerTransport();
        else
            engine->seekSequencerTransportToTick(300);
        driver.renderBlock(blockSize);
        int manual = 0, sequencerSounding = 0;
        for (const auto* voice : soundingVoices())
        {
            // Force-killed voices may still be in the list during their fade, so they are left out
            // on both sides.
            if (voice->isSequencerVoice())
                sequencerSounding += voice->isForceKilling() ? 0 : 1;
            else
                manual += voice->isForceKilling() ? 0 : 1;
        }
        EXPECT_EQ(sequencerSounding, 0);
        EXPECT_EQ(manual, 1);

        engine->stopSequencerTransport();
        engine->stopPad(domain::PadTrackId("pad-track-2-1"));
        record(blockSize * 8, 2);
        // The second round expects exactly two voices, so none may be left over from the first.
        ASSERT_TRUE(soundingVoices().empty());
    }
}

TEST_F(SequencerEventPlaybackTest, ACountInBlockPlaysNoEvent)
{
    addEvent(0, 0);
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    // The event sits on the very tick where playback will begin, so it would be the first to sound
    // if the count-in let events through.
    engine->playSequencerTransportWithCountIn(0);
    const auto serial = Access::triggerSerial(*engine);
    driver.renderBlock(blockSize);
    EXPECT_EQ(Access::triggerSerial(*engine), serial);
    EXPECT_TRUE(soundingVoices().empty());
}

TEST_F(SequencerEventPlaybackTest, AClearedOrUnpreparablePadKeepsTheSequencerAsBefore)
{
    // Kept to compare by pointer: after a rejected request the pad must hold the same audio
    // object, not an equal one loaded again.
    const auto stored = Access::sequencerPad(*engine, 0).audio;
    ASSERT_NE(stored, nullptr);
    // Valid pad indices run from 0 to 127, so the first two calls fail on the index and the third
    // on a file that does not exist.
    EXPECT_FALSE(engine->publishSequencerPad(-1, padRequest(impulse, 0)));
    EXPECT_FALSE(engine->publishSequencerPad(128, padRequest(impulse, 0)));
    EXPECT_FALSE(engine->publishSequencerPad(0, padRequest(folder.file("missing.wav"), 0)));
    EXPECT_EQ(Access::sequencerPad(*engine, 0).audio, stored);
    // The stored pad and the published one are separate, and a failed request must leave both
    // alone.
    EXPECT_EQ(Access::publishedSequencerPad(*engine, 0)->audio, stored);

    engine->clearSequencerPad(0);
    engine->clearSequencerPad(500); // ignored
    EXPECT_FALSE(Access::publishedSequencerPad(*engine, 0)->valid);
    addEvent(0, 0);
    playPatternFrom(0);
    // The event on pad 0 is still played over, but with the pad cleared it must not start a voice.
    const auto serial = Access::triggerSerial(*engine);
    record(blockSize * 4);
    EXPECT_EQ(Access::triggerSerial(*engine), serial);
}

TEST_F(SequencerEventPlaybackTest, AHitRecordedLiveIsHeardFromThePatternsNextPass)
{
    ASSERT_TRUE(patterns().setPatternBars(patternId, 1)); // 384 ticks
    ASSERT_EQ(patterns().getPatternLengthTicks(patternId), 384);
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    // The playhead counts on across passes instead of wrapping: tick 690 is position 306 of the
    // pass that began at 384.
    engine->playSequencerTransportFromTick(690);
    driver.renderBlock(blockSize);

    // Played by hand at tick 700 (pass 1 at 316): silent until 768, the next pass.
    const auto eventId =
        engine->addSequencerPatternEventWithPlaybackSuppression(patternId, 0, 316, {}, 768);
    ASSERT_NE(eventId, 0u);
    EXPECT_EQ(Access::suppressedUntil(*engine, eventId), 768);
    const auto serial = Access::triggerSerial(*engine);
    // Runs past tick 700 = 384 + 316, where the new event would sound for the first time.
    while (engine->getSequencerPlayheadTick() < 1000)
        driver.renderBlock(blockSize);
    EXPECT_EQ(Access::triggerSerial(*engine), serial) << "the occurrence at 700 stays silent";
    // The entry is still there although tick 768 has passed. It is dropped only when an occurrence
    // at or after that tick comes up, here 1084 = 768 + 316.
    EXPECT_EQ(Access::suppressedUntil(*engine, eventId), 768);
    while (engine->getSequencerPlayheadTick() < 1090)
        driver.renderBlock(blockSize);
    EXPECT_EQ(Access::triggerSerial(*engine), serial + 1) << "the occurrence at 1084 plays";
    EXPECT_EQ(Access::suppressedUntil(*engine, eventId), 0) << "and frees the entry";

    // A pattern id that does not exist gives event id 0.
    EXPECT_EQ(engine->addSequencerPatternEventWithPlaybackSuppression(999, 0, 0, {}, 768), 0u);
}

// The audio thread plays, releases and suppresses events, counts in and jumps without
// touching the heap.
TEST_F(SequencerEventPlaybackTest, PlaybackAllocatesNothingOnTheAudioThread)
{
    const auto constant = constantFile("long.wav", 48000);
    ASSERT_TRUE(engine->publishSequencerPad(2, padRequest(constant, 2, 1, 48000)));
    // Sixteen events alternate between the one-shot pad 0 and the gate pad 2: ticks 0, 48, 96 and
    // so on go to pad 0, and 24, 72 and so on to pad 2. Their length of 12 ticks makes releases
    // fall between the triggers.
    for (int tick = 0; tick < 384; tick += 24)
        addEvent(tick % 48 == 0 ? 0 : 2, tick, 12);
    const auto suppressed = engine->addSequencerPatternEventWithPlaybackSuppression(patternId, 1, 30, {}, 5000);
    ASSERT_NE(suppressed, 0u);
    playPatternFrom(0);
    driver.renderBlock(blockSize);

    // Counting starts only after the pads, the pattern and one first block are done, so the
    // allocations of preparing them are left out.
    HeapUseCounter counter;
    driver.renderBlocks(300, blockSize);
    // The seek and the count-in are requested inside the counted span, so the blocks that carry
    // out these jumps are measured as well.
    engine->seekSequencerTransportToTick(10);
    driver.renderBlocks(20, blockSize);
    engine->playSequencerTransportWithCountIn(0);
    driver.renderBlocks(20, blockSize);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
}

TEST(SequencerEventSuppressionTable, TheOldestEventGivesWayWhenAllEntriesAreTaken)
{
    SequencerEventSuppressionTable table;
    // Fills the table exactly, with id 10 as the oldest entry.
    for (std::uint64_t id = 10; id < 10 + SequencerEventSuppressionTable::capacity; ++id)
        table.suppressUntil(id, 100);
    // If this took a second entry instead, it would push out id 10, and id 500 would then push out
    // id 11, which the check below would catch.
    table.suppressUntil(20, 300); // refreshes its own entry
    EXPECT_EQ(table.suppressedUntil(20), 300);

    table.suppressUntil(500, 200);
    EXPECT_EQ(table.suppressedUntil(10), 0);
    EXPECT_EQ(table.suppressedUntil(500), 200);
    EXPECT_EQ(table.suppressedUntil(11), 100);
    // Id 73 is among those filled in only if the capacity is at least 64.
    EXPECT_EQ(table.suppressedUntil(73), 100);

    table.suppressUntil(0, 100); // ignored
    table.suppressUntil(600, 0); // ignored
    EXPECT_EQ(table.suppressedUntil(600), 0);

    // The end tick is exclusive: 199 is still suppressed, 200 is not. The query at 200 also
    // removes the entry, so isSuppressed() changes the table and the order of these checks
    // matters.
    EXPECT_TRUE(table.isSuppressed(500, 199));
    EXPECT_FALSE(table.isSuppressed(500, 200));
    EXPECT_EQ(table.suppressedUntil(500), 0);
    EXPECT_FALSE(table.isSuppressed(999, 0));
    table.clear();
    EXPECT_EQ(table.suppressedUntil(11), 0);
}

// Checks the latency values in the playback snapshot that song playback works from, not the sound
// itself.
TEST_F(SequencerEventPlaybackTest, SongPlaybackStartsMidiInstrumentPadsEarlierByTheirLatency)
{
    addEvent(0, 0);
    ASSERT_NE(engine->createSequencerSequenceBlock(patternId, 0), 0u);
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementSong());

    auto midiPad = padRequest(impulse, 5);
    midiPad.midiInstrument = domain::MidiInstrumentSource {};
    midiPad.midiInstrument->midiOutputIdentifier = "out-1";
    midiPad.midiInstrument->latencyCompensationMs = 150;
    ASSERT_TRUE(engine->publishSequencerPad(5, midiPad));
    const auto& snapshot = Access::playbackScratch(*engine);
    // The requested 150 ms is limited to 100 ms.
    EXPECT_EQ(snapshot.padLatencyMs[5], 100);
    EXPECT_EQ(snapshot.maxPadLatencyMs, 100);
    // A pad without a MIDI instrument has no latency, so only pad 5 sets the maximum.
    EXPECT_EQ(snapshot.padLatencyMs[0], 0);

    engine->clearSequencerPad(5);
    // Clearing the pad must work out the maximum again, or the cleared instrument's 100 ms would
    // remain.
    EXPECT_EQ(Access::playbackScratch(*engine).maxPadLatencyMs, 0);
}

} // namespace
} // namespace nolk::audio::test
