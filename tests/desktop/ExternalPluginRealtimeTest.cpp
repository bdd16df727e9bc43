// The audio thread's side of the real host with real plug-ins: how an insert call finds its
// slot, what it does to the buffer, how it fails and reports, the metrics, and hosted
// instruments' note queue and render. The test thread plays the audio thread.
#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"
#include "tests/desktop/HostedPluginFixture.h"
#include "tests/support/MessageLoop.h"

#include <utility>
#include <vector>

namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;

// The tests call the audio functions directly and in sequence, so the state of a slot can be read
// between two calls without racing a real audio thread.
class ExternalPluginRealtimeTest : public HostedPluginTest
{
protected:
    ExternalPluginRealtimeTest()
    {
        // Reports are delivered through the message loop, so the list stays empty until a test
        // dispatches messages, even when the load status already shows the failure.
        host.setPluginProblemCallback([this](std::string effectId, ExternalPluginLoadResult result) {
            problems.emplace_back(std::move(effectId), result.message);
        });
    }

    // Test Gain halves what it is given.
    static bool halved(const juce::AudioBuffer<float>& buffer, int channel, float input)
    {
        // The largest absolute value and the minimum both equal half the input, so every sample
        // does: 0.5 in must give exactly 0.25. Halving is exact in floating point, which allows
        // the plain comparison. The input must not be negative, because a magnitude never is.
        return buffer.getMagnitude(channel, 0, buffer.getNumSamples()) == input * 0.5f
            && buffer.findMinMax(channel, 0, buffer.getNumSamples()).getStart() == input * 0.5f;
    }
    static bool untouched(const juce::AudioBuffer<float>& buffer, float input)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            // When minimum and maximum both equal the input, no sample in between can differ.
            // Unlike the check for halving, this one covers all channels.
            const auto range = buffer.findMinMax(channel, 0, buffer.getNumSamples());
            if (range.getStart() != input || range.getEnd() != input)
                return false;
        }
        return true;
    }

    // Effect id and message of each report in order of arrival; the success flag is not kept.
    std::vector<std::pair<std::string, juce::String>> problems;
};

TEST_F(ExternalPluginRealtimeTest, AnInsertIsFoundByItsTableEntryOrElseByItsEffectId)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 3));

    struct Case
    {
        int bank;
        int position;
        const char* effectId;
        bool processed;
    };
    const Case cases[] = {
        { 0, 3, "fx-a", true },   // the table entry
        { 5, 3, "fx-a", true },   // no such bank: by the effect id
        { 0, 40, "fx-a", true },  // no such position: by the effect id
        { 1, 3, "fx-a", true },   // an empty entry: by the effect id
        { 0, 3, "fx-zz", false }, // never prepared: the table entry names another insert
        { 5, 40, "", false },
    };
    for (const auto& each : cases)
    {
        // Each case needs a fresh buffer, since one that was already processed would come in at
        // 0.25 and no longer match the expected level.
        auto buffer = filled(2, 512, 0.5f);
        EXPECT_EQ(host.processExternalPluginInsert(each.bank, each.position, each.effectId, buffer), each.processed)
            << each.bank << "/" << each.position << " " << each.effectId;
        // The return value and the audio must agree. "Not halved" alone would also accept a partly
        // written buffer, so a refused call is checked for untouched input as well.
        EXPECT_EQ(halved(buffer, 0, 0.5f) && halved(buffer, 1, 0.5f), each.processed);
        if (! each.processed)
        {
            EXPECT_TRUE(untouched(buffer, 0.5f));
        }
    }
}

// A bank prepared for a newer routing puts another plug-in at the same position; it fails to
// prepare. Its calls must not run the plug-in the table still names there.
TEST_F(ExternalPluginRealtimeTest, AStaleTableEntryNeverProcessesAnotherEffect)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 3));
    auto unscanned = gainState;
    unscanned.identifier = "VST3-Not Scanned";
    // The failed preparation leaves entry 0/3 as it was, still naming the slot of fx-a. A caller
    // that trusted the position alone would now run the wrong plug-in for fx-b.
    EXPECT_FALSE(prepareInsert("fx-b", unscanned, 0, 3));

    auto buffer = filled(2, 512, 0.5f);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 3, "fx-b", buffer));
    EXPECT_TRUE(untouched(buffer, 0.5f));
    // The failure of fx-b costs fx-a nothing: its own calls at the same position go on being
    // processed. The buffer can be used again because the refused call left it at 0.5.
    EXPECT_TRUE(host.processExternalPluginInsert(0, 3, "fx-a", buffer));
    EXPECT_TRUE(halved(buffer, 0, 0.5f));
}

// The audio thread found the slot of "fx-a"; before it counted itself in, the message thread
// emptied that slot and published it for "fx-b". The call must not run fx-b's plug-in.
TEST_F(ExternalPluginRealtimeTest, ACallCountedInAfterItsSlotWentToAnotherEffectLeavesItAlone)
{
    using Call = desktop::DesktopExternalPluginHostTestAccess::Impl::RealtimeCall;
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 3));
    // This is the lookup half of an audio call, done by hand. Splitting the call here lets the
    // test put the release and the reuse of the slot between finding it and entering it, without
    // needing a second thread.
    auto* found = impl().insertSlotFor(0, 3, desktop::effectIdHash("fx-a"));
    ASSERT_NE(found, nullptr);

    host.retainExternalPluginInserts({});
    ASSERT_TRUE(prepareInsert("fx-b", gainState, 1, 0));
    ASSERT_EQ(slotOf("fx-b"), found) << "the freed slot is taken again";
    {
        // Entering compares the hash the caller expects with the one the slot carries now. They
        // differ, so the call ends up with neither slot nor processor and takes its count back.
        const Call stale(found, desktop::effectIdHash("fx-a"));
        EXPECT_EQ(stale.slot, nullptr);
        EXPECT_EQ(stale.processor, nullptr);
        EXPECT_EQ(found->realtimeCallsInside.load(), 0) << "counted out again";
    }
    // With the matching hash the call keeps the slot and stays counted for as long as this object
    // lives, which is why the counter reads 1 here.
    const Call own(found, desktop::effectIdHash("fx-b"));
    EXPECT_EQ(own.slot, found);
    EXPECT_EQ(found->realtimeCallsInside.load(), 1);
}

TEST_F(ExternalPluginRealtimeTest, ABufferLargerThanPreparedIsRefusedReportedAndPreparedAgainLater)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 0, 512));

    auto large = filled(2, 1024, 0.5f);
    // The slot was prepared for 512 samples and gets 1024. The whole block is refused instead of
    // being processed in part, and the plug-in is unpublished, so the calls that follow are
    // refused too.
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-a", large));
    EXPECT_TRUE(untouched(large, 0.5f));
    EXPECT_EQ(slotOf("fx-a")->realtimeProcessor.load(), nullptr) << "unpublished";

    const juce::String expected
        = "PLUGIN PROCESS BUFFER LAYOUT MISMATCH: expected 2ch/512 samples got 2ch/1024 samples";
    // The status is available as soon as the call returns, whereas the callback gets the same text
    // only once messages are dispatched.
    EXPECT_EQ(host.loadStatusForEffectId("fx-a"), (ExternalPluginLoadResult { false, expected }));
    ASSERT_TRUE(dispatchMessagesUntil([this] { return ! problems.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(problems, (std::vector<std::pair<std::string, juce::String>> { { "fx-a", expected } }));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: process skipped buffer-layout effect=fx-a").size(), 1u);

    auto fitting = filled(2, 512, 0.5f);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-a", fitting)) << "off the audio path until prepared";
    // Only another preparation publishes the plug-in again; a buffer of the right size is not
    // enough. Afterwards the same buffer is processed, since the refusal left its samples alone.
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 0, 512));
    EXPECT_TRUE(host.processExternalPluginInsert(0, 0, "fx-a", fitting));
    EXPECT_TRUE(halved(fitting, 1, 0.5f));

    // Shorter blocks than prepared are accepted, as other tests here do with 256, but a block of
    // zero samples counts as a mismatch and unpublishes the plug-in like one that is too long.
    juce::AudioBuffer<float> empty(2, 0);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-a", empty));
    EXPECT_EQ(slotOf("fx-a")->realtimeProcessor.load(), nullptr) << "no samples is a mismatch too";
}

TEST_F(ExternalPluginRealtimeTest, TheSixCallsAfterAnEditorOpensAreLoggedFromTheMessageThread)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState));
    // Grants a budget of six logged calls without opening an editor. The loop makes seven calls,
    // so the last one shows that logging stops when the budget is used up.
    impl().scheduleEditorProcessLogging("fx-a");
    const juce::String prefix = "Nolk Studio VST runtime: process ";
    for (int call = 0; call < 7; ++call)
    {
        auto buffer = filled(2, 256, 0.5f);
        ASSERT_TRUE(host.processExternalPluginInsert(0, 0, "fx-a", buffer));
    }
    // Each wider buffer is refused: it begins a logged call that never finishes.
    impl().scheduleEditorProcessLogging("fx-a");
    // The second budget meets a refused call. It takes one from the budget and leaves a begin
    // record, but no done record can follow because the plug-in does not run.
    auto large = filled(2, 1024, 0.5f);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-a", large));
    // The audio calls only leave records; collecting turns them into log lines. It has to run
    // before the log is read.
    impl().collectRealtimeReports();

    std::vector<juce::String> lines;
    // The prefix also matches the line about the refused layout, so only lines with "begin" or
    // "done" are kept, and the common prefix is cut off before comparing.
    for (const auto& line : log.linesStartingWith(prefix))
        if (line.contains(" begin ") || line.contains(" done "))
            lines.push_back(line.fromFirstOccurrenceOf(prefix, false, false));
    std::vector<juce::String> expected;
    // The number logged is what remains after the call has taken its share, so six calls show 5,
    // 4, 3, 2, 1 and 0, each begin followed by its own done.
    for (int budget = 5; budget >= 0; --budget)
    {
        expected.push_back("begin effect=fx-a samples=256 channels=2 budget=" + juce::String(budget));
        expected.push_back("done effect=fx-a");
    }
    expected.push_back("begin effect=fx-a samples=1024 channels=2 budget=5");
    EXPECT_EQ(lines, expected);
}

// Extra channels are treated differently from extra samples: the call succeeds and channels 2 and
// 3 fall silent, so no dry signal is left beside the processed pair.
TEST_F(ExternalPluginRealtimeTest, OfAWiderBufferTheStereoPairIsProcessedAndTheRestCleared)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState));
    auto buffer = filled(4, 512, 0.5f);
    ASSERT_TRUE(host.processExternalPluginInsert(0, 0, "fx-a", buffer));
    EXPECT_TRUE(halved(buffer, 0, 0.5f));
    EXPECT_TRUE(halved(buffer, 1, 0.5f));
    EXPECT_EQ(buffer.getMagnitude(2, 0, 512), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(3, 0, 512), 0.0f);
}

TEST_F(ExternalPluginRealtimeTest, ALatencyChangeSeenWhileProcessingRaisesTheRevisionOnce)
{
    const auto latent = knownVariant("Test Gain Latency 512");
    // The revision is compared with its value at the start, because what counts is how often it
    // rises. Preparing a plug-in with 512 samples of latency raises it once.
    const auto before = host.externalPluginLatencyRevision();
    ASSERT_TRUE(prepareInsert("fx-l", latent, 0, 2));
    EXPECT_EQ(host.externalPluginLatencyRevision(), before + 1);
    EXPECT_EQ(host.externalPluginLatencySamples(0, 2, "fx-l"), 512);
    EXPECT_EQ(host.externalPluginLatencySamples(2, 9, "fx-l"), 512) << "by the effect id";
    // The entry at 0/2 belongs to fx-l, so an unknown effect id gets 0 there and not the latency
    // of its neighbour.
    EXPECT_EQ(host.externalPluginLatencySamples(0, 2, "fx-none"), 0);

    // As if the plug-in had reported 0 before: the next block sees 512 again, once.
    slotOf("fx-l")->latencySamples = 0;
    // The first block finds 512 against the stored 0, stores it and raises the revision. The
    // second and third find 512 against 512 and change nothing, so three blocks add one.
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = filled(2, 512, 0.5f);
        host.processExternalPluginInsert(0, 2, "fx-l", buffer);
    }
    EXPECT_EQ(host.externalPluginLatencyRevision(), before + 2);
}

TEST_F(ExternalPluginRealtimeTest, APluginThatThrowsOnSoundPassesItsProbeThenStaysDryUntilPreparedAgain)
{
    const auto throwing = knownVariant("Test Gain Throw On Sound");
    ASSERT_TRUE(prepareInsert("fx-t", throwing)) << host.loadStatusForEffectId("fx-t").message;

    // Silence goes through without an exception, which is how this plug-in can be prepared
    // successfully and still fail on the first block with sound.
    auto silent = filled(2, 512, 0.0f);
    EXPECT_TRUE(host.processExternalPluginInsert(0, 0, "fx-t", silent));
    auto loud = filled(2, 512, 0.5f);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-t", loud));
    EXPECT_TRUE(untouched(loud, 0.5f)) << "the failing block keeps its dry input";
    // This block is refused without reaching the plug-in, since the exception took it off the
    // audio path. The single exception line in the log confirms that it was not called again.
    auto next = filled(2, 512, 0.5f);
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "fx-t", next));
    EXPECT_TRUE(untouched(next, 0.5f));

    const juce::String expected = "PLUGIN PROCESS FAILED: Test plug-in failed in processBlock with sound";
    EXPECT_EQ(host.loadStatusForEffectId("fx-t"), (ExternalPluginLoadResult { false, expected }));
    ASSERT_TRUE(dispatchMessagesUntil([this] { return ! problems.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(problems.front().second, expected);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: process exception effect=fx-t message=").size(), 1u);

    // The plug-in still throws on sound, so the check afterwards uses the silent buffer. It shows
    // that the slot is published again, not that the plug-in has changed.
    ASSERT_TRUE(prepareInsert("fx-t", throwing));
    EXPECT_TRUE(host.processExternalPluginInsert(0, 0, "fx-t", silent)) << "prepared again, it plays again";
}

TEST_F(ExternalPluginRealtimeTest, MetricsCountEachSlotSinceTheLastReset)
{
    ASSERT_TRUE(prepareInsert("fx-a", gainState, 0, 0));
    ASSERT_TRUE(prepareInsert("fx-b", gainState, 0, 1));
    // The reset comes after both preparations, so that only the blocks below are counted. A loaded
    // plug-in without calls since the reset gets no entry, which is why the metrics equal an empty
    // object.
    host.resetExternalPluginProcessMetrics();
    EXPECT_EQ(host.externalPluginProcessMetrics(), audio::ExternalPluginProcessMetrics {});

    for (int block = 0; block < 3; ++block)
    {
        auto buffer = filled(2, 256, 0.5f);
        host.processExternalPluginInsert(0, 0, "fx-a", buffer);
        // The second insert runs in the first round only, so the counts are 3 for fx-a, 1 for fx-b
        // and 4 in total. Unequal counts would reveal calls booked to the wrong slot.
        if (block == 0)
            host.processExternalPluginInsert(0, 1, "fx-b", buffer);
    }
    const auto metrics = host.externalPluginProcessMetrics();
    EXPECT_EQ(metrics.processCalls, 4u);
    ASSERT_EQ(metrics.entries.size(), 2u);
    EXPECT_EQ(metrics.entries[0].effectId, "fx-a");
    EXPECT_EQ(metrics.entries[0].processCalls, 3u);
    EXPECT_EQ(metrics.entries[1].effectId, "fx-b");
    EXPECT_EQ(metrics.entries[1].processCalls, 1u);
    for (const auto& entry : metrics.entries)
    {
        EXPECT_EQ(entry.pluginName, "Test Gain");
        // Times vary from run to run, so only their relation is checked: a maximum cannot lie
        // below the average.
        EXPECT_GE(entry.maximumProcessMs, entry.averageProcessMs);
    }
    EXPECT_FALSE(metrics.maximumPluginName.empty());

    host.resetExternalPluginProcessMetrics();
    EXPECT_EQ(host.externalPluginProcessMetrics(), audio::ExternalPluginProcessMetrics {});
}

class HostedInstrumentTest : public ExternalPluginRealtimeTest
{
protected:
    // Success is read from the load status. An assertion in a helper ends only the helper, so a
    // test goes on after a failed preparation, with the failure already recorded.
    void prepareSynth(const std::string& effectId, int outputs = 2)
    {
        host.prepareExternalInstrument(effectId, synthState, 48000.0, 512, outputs);
        ASSERT_TRUE(host.loadStatusForEffectId(effectId).ok) << host.loadStatusForEffectId(effectId).message;
    }

    // Reads the slot's queue without emptying it, so it can be called before and after a render.
    // The effect id must have a slot, because the result of the lookup is used unchecked. Each
    // event must sit at sample 0.
    std::vector<juce::MidiMessage> queued(const std::string& effectId)
    {
        std::vector<juce::MidiMessage> messages;
        for (const auto event : slotOf(effectId)->instrumentMidi)
        {
            EXPECT_EQ(event.samplePosition, 0);
            messages.push_back(event.getMessage());
        }
        return messages;
    }
};

TEST_F(HostedInstrumentTest, NotesAreClampedOnChannelOneAndDroppedForAnUnpreparedInstrument)
{
    prepareSynth("inst-1");
    struct Case
    {
        int note;
        int velocity;
        int sentNote;
        int sentVelocity;
    };
    // Velocity 0 is raised to 1 because MIDI reads a note-on with velocity 0 as a note-off. Note
    // 200 becomes 127, note -3 becomes 0 and velocity 300 becomes 127. The note-off must be
    // clamped alike, or it would not end the note that was started.
    for (const auto& each : { Case { 69, 0, 69, 1 }, Case { 200, 100, 127, 100 }, Case { -3, 300, 0, 127 } })
    {
        host.noteOnExternalInstrument("inst-1", each.note, each.velocity, 0);
        host.noteOffExternalInstrument("inst-1", each.note, 0);
        const auto messages = queued("inst-1");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(messages[0].isNoteOn());
        EXPECT_EQ(messages[0].getChannel(), 1);
        EXPECT_EQ(messages[0].getNoteNumber(), each.sentNote);
        EXPECT_EQ(messages[0].getVelocity(), each.sentVelocity);
        EXPECT_TRUE(messages[1].isNoteOff());
        EXPECT_EQ(messages[1].getNoteNumber(), each.sentNote);
        // The event counter is kept apart from the buffer, so both are reset together; clearing
        // only the buffer would leave the counter claiming room that is free.
        slotOf("inst-1")->instrumentMidi.clear();
        slotOf("inst-1")->instrumentMidiEvents = 0;
    }

    host.noteOnExternalInstrument("inst-unprepared", 60, 100, 0);
    auto buffer = filled(2, 512, 0.0f);
    EXPECT_FALSE(host.processExternalInstrument("inst-unprepared", buffer, 0, 512));
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
}

TEST_F(HostedInstrumentTest, ARangeOutsideTheBufferRendersNothingAndKeepsTheQueue)
{
    prepareSynth("inst-1");
    host.noteOnExternalInstrument("inst-1", 69, 100, 0);
    auto buffer = filled(2, 512, 0.0f);
    // The ranges start at the end of the buffer, hold no samples, or start before the buffer. Each
    // is refused before the queue is handed over, so the note is kept for the next valid render.
    for (const auto& [start, count] : { std::pair { 512, 64 }, std::pair { 0, 0 }, std::pair { -1, 64 } })
    {
        EXPECT_FALSE(host.processExternalInstrument("inst-1", buffer, start, count)) << start << "+" << count;
        EXPECT_EQ(queued("inst-1").size(), 1u);
    }
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
}

TEST_F(HostedInstrumentTest, APartialRangeRendersOneWholeBlockAndAddsItsFirstSamples)
{
    prepareSynth("inst-1");
    host.noteOnExternalInstrument("inst-1", 69, 127, 0);
    auto buffer = filled(2, 512, 0.0f);
    // The range covers the last 64 samples, since 448 + 64 is exactly 512. The instrument still
    // renders its full block of 512, of which only the first 64 samples are added, at 448 and
    // after.
    ASSERT_TRUE(host.processExternalInstrument("inst-1", buffer, 448, 64));
    EXPECT_TRUE(queued("inst-1").empty()) << "delivered";

    // This is a reference to the slot's own buffer, so after the second render below it holds that
    // render's samples, and the mono comparison uses the right ones.
    const auto& rendered = slotOf("inst-1")->instrumentBuffer;
    EXPECT_EQ(rendered.getNumSamples(), 512);
    EXPECT_GT(rendered.getMagnitude(0, 64, 448), 0.0f) << "the whole block was rendered";
    EXPECT_EQ(buffer.getMagnitude(0, 448), 0.0f);
    for (int index = 0; index < 64; ++index)
        ASSERT_EQ(buffer.getSample(0, 448 + index), rendered.getSample(0, index)) << index;
    EXPECT_GT(buffer.getMagnitude(0, 448, 64), 0.0f);

    // Two outputs into one channel: the first output only, added to what is there.
    juce::AudioBuffer<float> mono(1, 512);
    // The channel is filled with 0.25 first, so that adding and overwriting give different
    // results: a rendered 0.1 must come out as 0.35. The addition can round, hence the tolerant
    // comparison.
    juce::FloatVectorOperations::fill(mono.getWritePointer(0), 0.25f, 512);
    ASSERT_TRUE(host.processExternalInstrument("inst-1", mono, 0, 512));
    for (int index = 0; index < 512; ++index)
        ASSERT_FLOAT_EQ(mono.getSample(0, index), 0.25f + rendered.getSample(0, index)) << index;
}

// The two events do not cancel out or change places although they share one sample position: the
// note-on stays first, and one render takes both.
TEST_F(HostedInstrumentTest, ANoteOnAndOffQueuedForOneRenderArriveTogetherAtItsStart)
{
    prepareSynth("inst-1");
    host.noteOnExternalInstrument("inst-1", 60, 100, 0);
    host.noteOffExternalInstrument("inst-1", 60, 0);
    const auto messages = queued("inst-1"); // both at sample 0
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].isNoteOn());
    EXPECT_TRUE(messages[1].isNoteOff());

    auto buffer = filled(2, 512, 0.0f);
    EXPECT_TRUE(host.processExternalInstrument("inst-1", buffer, 0, 512));
    EXPECT_TRUE(queued("inst-1").empty());
}

TEST_F(HostedInstrumentTest, TheQueueDropsAndCountsEventsBeyondItsReservedRoom)
{
    prepareSynth("inst-1");
    const int capacity = desktop::ExternalPluginSlot::instrumentMidiCapacity;
    // Three events more than fit are sent. The queue stops at its capacity, so it never has to
    // grow on the audio thread, and the counter shows how many were lost.
    for (int event = 0; event < capacity + 3; ++event)
        host.noteOnExternalInstrument("inst-1", 60, 100, 0);
    EXPECT_EQ(queued("inst-1").size(), static_cast<std::size_t>(capacity));
    EXPECT_EQ(slotOf("inst-1")->droppedMidiEvents.load(), 3u);
}

TEST_F(HostedInstrumentTest, AnInstrumentThatThrowsAddsNothingAndIsReported)
{
    const auto throwing = knownVariant("Test Synth Throw On Note 69");
    // Preparation succeeds because this variant throws on a particular note. The note queued below
    // therefore causes the failure during the render itself.
    host.prepareExternalInstrument("inst-t", throwing, 48000.0, 512, 2);
    ASSERT_TRUE(host.loadStatusForEffectId("inst-t").ok) << host.loadStatusForEffectId("inst-t").message;

    host.noteOnExternalInstrument("inst-t", 69, 100, 0);
    auto buffer = filled(2, 512, 0.0f);
    // The buffer is silent beforehand, so any output added before the exception would show. The
    // failure is recorded under its own message, distinct from that of an insert, and can be read
    // without dispatching messages.
    EXPECT_FALSE(host.processExternalInstrument("inst-t", buffer, 0, 512));
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
    EXPECT_EQ(host.loadStatusForEffectId("inst-t"),
              (ExternalPluginLoadResult { false,
                                          "PLUGIN INSTRUMENT PROCESS FAILED: Test plug-in failed in processBlock with note" }));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: instrument process exception effect=inst-t").size(), 1u);
}

} // namespace
} // namespace nolk::test
