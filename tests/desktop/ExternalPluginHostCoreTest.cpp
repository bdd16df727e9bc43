// The plug-in host as the engine and the controller first meet it: its empty slots and realtime
// table, the effect-id hash, the housekeeping tick and the stored callbacks.
#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"
#include "desktop/pluginhost/ExternalPluginHousekeeping.h"
#include "tests/desktop/PluginHostTestFixture.h"

#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using desktop::DesktopExternalPluginHostTestAccess;
using desktop::ExternalPluginRealtimeSlotTable;
using desktop::ExternalPluginSlot;

TEST_F(PluginHostTest, ANewHostHasFreeSlotsAnEmptyTableAndItsDefaults)
{
    auto& data = impl();
    for (const auto& slot : data.slots)
    {
        EXPECT_TRUE(slot.isFree());
        EXPECT_EQ(slot.instance, nullptr);
        EXPECT_FALSE(slot.prepared.load());
        EXPECT_EQ(slot.realtimeProcessor.load(), nullptr);
        EXPECT_EQ(slot.effectIdHash.load(), 0u);
        EXPECT_EQ(slot.state, domain::ExternalPluginInsertState {});
    }
    EXPECT_EQ(data.slots.size(), 32u);

    // Counts empty entries instead of asserting each one, so the 96 below also pins the table's
    // size: 3 banks of 32 positions. Changing either constant breaks the count even if every entry
    // is null.
    int nullEntries = 0;
    for (int bank = 0; bank < ExternalPluginRealtimeSlotTable::bankCount; ++bank)
        for (int position = 0; position < ExternalPluginRealtimeSlotTable::positionCount; ++position)
            nullEntries += data.realtimeSlots.find(bank, position) == nullptr ? 1 : 0;
    EXPECT_EQ(nullEntries, 96);

    EXPECT_EQ(host.externalPluginLatencyRevision(), 0u);
    EXPECT_EQ(data.lastSampleRate, 44100.0);
    EXPECT_EQ(data.lastBlockSize, 512);
    EXPECT_EQ(data.lastOutputChannels, 2);
    EXPECT_EQ(data.preserveUnpinnedEditorsUntilMs, 0.0);

    EXPECT_TRUE(DesktopExternalPluginHostTestAccess::timerRunning(host));
    // Integer division: 1000 / 30 is 33 ms, so the tick runs slightly faster than 30 times a
    // second.
    EXPECT_EQ(DesktopExternalPluginHostTestAccess::timerIntervalMs(host), 1000 / 30);

    // Hosts VST3 only on this platform.
    ASSERT_EQ(data.formatManager.getNumFormats(), 1);
    // Reached only when the assertion before it found one format, so index 0 is valid here.
    EXPECT_EQ(data.formatManager.getFormat(0)->getName(), "VST3");
}

TEST_F(PluginHostTest, UntilHostingArrivesEveryInsertAndInstrumentIsMissing)
{
    domain::ExternalPluginInsertState state;
    state.name = "Anything";
    state.formatName = "VST3";
    state.identifier = "VST3-Anything-1-2";

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    // One non-zero sample in an otherwise silent buffer makes a call that clears, scales or
    // overwrites the audio show up in the comparison at the end.
    buffer.setSample(0, 3, 0.25f);
    const juce::AudioBuffer<float> before(buffer);

    EXPECT_FALSE(host.prepareExternalPluginInsert(0, 0, "insert-1", state, 7, 48000.0, 64, 2));
    EXPECT_FALSE(host.processExternalPluginInsert(0, 0, "insert-1", buffer));
    EXPECT_EQ(host.externalPluginLatencySamples(0, 0, "insert-1"), 0);
    // Nothing is checked on the prepare and note calls themselves. Their effect is judged by the
    // process call after them, which must return false, and by the slots, which must all still be
    // free.
    host.prepareExternalInstrument("pad-instrument:a", state, 48000.0, 64, 2);
    host.noteOnExternalInstrument("pad-instrument:a", 60, 100, 1);
    EXPECT_FALSE(host.processExternalInstrument("pad-instrument:a", buffer, 0, 64));
    EXPECT_FALSE(host.captureStateForEffectId("insert-1").has_value());
    EXPECT_EQ(host.externalPluginProcessMetrics(), audio::ExternalPluginProcessMetrics {});
    // A failed prepare must not move the latency revision, since no latency has changed.
    EXPECT_EQ(host.externalPluginLatencyRevision(), 0u);

    // The comparison uses ASSERT so that the first differing sample ends the test instead of
    // reporting up to 128 failures.
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 64; ++sample)
            ASSERT_EQ(buffer.getSample(channel, sample), before.getSample(channel, sample));
    for (const auto& slot : impl().slots)
        EXPECT_TRUE(slot.isFree());
}

TEST_F(PluginHostTest, TheLockSkipCallbackIsKeptButNeverCalled)
{
    int skips = 0;
    host.setInsertLockSkippedCallback([&skips] { ++skips; });
    juce::AudioBuffer<float> buffer(2, 32);
    buffer.clear();
    // Each round uses a new position and effect id, from 0 with "insert-0" to 3 with "insert-3",
    // and then a tick, so neither the process path nor the timer path may call the callback.
    for (int block = 0; block < 4; ++block)
    {
        host.processExternalPluginInsert(0, block, "insert-" + std::to_string(block), buffer);
        DesktopExternalPluginHostTestAccess::tick(host);
    }
    EXPECT_EQ(skips, 0);
    ASSERT_TRUE(impl().insertLockSkippedCallback);

    // Empty braces make an empty function, which is how a caller removes the callback. The stored
    // function must then test false.
    host.setInsertLockSkippedCallback({});
    EXPECT_FALSE(impl().insertLockSkippedCallback);
}

TEST_F(PluginHostTest, CallbackSettersStoreWithoutCalling)
{
    // All the callbacks share this counter, so a call to one of them from a setter or from the
    // tick makes the zero check fail. Those that return bool count and answer true in one
    // expression.
    int calls = 0;
    host.setShortcutPressedCallback([&](const juce::KeyPress&) { return ++calls > 0; });
    host.setUndoableActionRecordedCallback([&](std::unique_ptr<juce::UndoableAction>, juce::String) { ++calls; });
    host.setAudioDragCallbacks([&](const juce::var&) { return ++calls > 0; },
                               [&](const juce::var&, juce::Component&) { return ++calls > 0; });
    host.setPluginProblemCallback([&](std::string, desktop::ExternalPluginLoadResult) { ++calls; });
    DesktopExternalPluginHostTestAccess::tick(host);
    EXPECT_EQ(calls, 0);

    auto& data = impl();
    EXPECT_TRUE(data.shortcutPressedCallback && data.undoableActionRecordedCallback && data.canRenderAudioDragCallback
                && data.startAudioDragCallback && data.pluginProblemCallback);
    // Calling a stored callback by hand proves that the counter works, so the zero above means
    // that nothing was called and not that the lambdas were broken.
    data.pluginProblemCallback("insert-1", { false, "PLUGIN PROBE TIMED OUT" });
    EXPECT_EQ(calls, 1);
}

TEST_F(PluginHostTest, ATickWithoutADragHoldLeavesTheHoldAtZero)
{
    DesktopExternalPluginHostTestAccess::tick(host);
    EXPECT_EQ(impl().preserveUnpinnedEditorsUntilMs, 0.0);
}

// The tick's order of steps, with a clock moved by hand.
class HousekeepingTickTest : public ::testing::Test
{
protected:
    // The four functions are given in order: the clock, ending the hold, flushing closes, flushing
    // undo. They capture this and read members declared further down, so they may only run once
    // the fixture is fully built, which holds because only tick calls them.
    desktop::ExternalPluginHousekeeping housekeeping { { [this] { return nowMs; },
                                                         [this] { steps.push_back("end hold"); },
                                                         [this] { steps.push_back("closes"); },
                                                         [this] { steps.push_back("undo"); } } };
    double nowMs { 1000.0 };
    std::vector<std::string> steps;
};

TEST_F(HousekeepingTickTest, WithoutAHoldNoWindowIsTouchedAndBothFlushesRun)
{
    // Zero means that there is no hold. The clock stands at 1000, already past zero, so a bare
    // comparison of times would end a hold that does not exist.
    double hold = 0.0;
    housekeeping.tick(hold);
    EXPECT_EQ(steps, (std::vector<std::string> { "closes", "undo" }));
    EXPECT_EQ(hold, 0.0);
}

TEST_F(HousekeepingTickTest, AHoldEndsOnlyOnceItsTimeHasPassed)
{
    // The hold ends 500 ms after the clock's 1000, so this tick must leave the value alone while
    // both flushes still run.
    double hold = 1500.0;
    housekeeping.tick(hold);
    EXPECT_EQ(steps, (std::vector<std::string> { "closes", "undo" }));
    EXPECT_EQ(hold, 1500.0);

    steps.clear();
    // Half a millisecond past the end is enough. The hold is ended before the flushes, and tick
    // sets the caller's variable back to zero.
    nowMs = 1500.5;
    housekeeping.tick(hold);
    EXPECT_EQ(steps, (std::vector<std::string> { "end hold", "closes", "undo" }));
    EXPECT_EQ(hold, 0.0);

    // With the hold back at zero, a further tick at the same time must not end it a second time.
    steps.clear();
    housekeeping.tick(hold);
    EXPECT_EQ(steps, (std::vector<std::string> { "closes", "undo" }));
}

TEST(ExternalPluginEffectIdHashTest, MatchesHandComputedValues)
{
    struct Case
    {
        std::string effectId;
        std::uint64_t expected;
    };
    // FNV-1a 64 from the host's own start value, computed independently.
    const Case cases[] = {
        { "", 0x14650fb0739d0383ull },
        { "a", 0x44bd8ad473cd9906ull },
        { "fx", 0x9bb66700c6642905ull },
        { "insert-1", 0x531aa4b7b82e1074ull },
        { "pad-instrument:pad-track-1-1", 0xc820c7d4e4a92e1full },
    };
    // The id is printed in quotes on failure, because the two hashes alone would not tell which
    // case broke.
    for (const auto& testCase : cases)
        EXPECT_EQ(desktop::effectIdHash(testCase.effectId), testCase.expected) << '"' << testCase.effectId << '"';
}

TEST(ExternalPluginEffectIdHashTest, ZeroBecomesOneAndNothingElseChanges)
{
    // Checked at compile time, so the function must stay constexpr. A free slot holds hash 0, so
    // an id may not hash to 0; the price is that 0 and 1 both give 1.
    static_assert(desktop::nonZeroEffectIdHash(0) == 1);
    static_assert(desktop::nonZeroEffectIdHash(1) == 1);
    static_assert(desktop::nonZeroEffectIdHash(0xffffffffffffffffull) == 0xffffffffffffffffull);
    EXPECT_EQ(desktop::nonZeroEffectIdHash(0x14650fb0739d0383ull), 0x14650fb0739d0383ull);
}

TEST(ExternalPluginRealtimeSlotTableTest, ClearingLeavesEntriesGivenToAnotherSlot)
{
    ExternalPluginRealtimeSlotTable table;
    // The table keeps the addresses of the slots it is given, as the comparison with &second
    // shows, so a slot must outlive its entries.
    ExternalPluginSlot first;
    ExternalPluginSlot second;
    // The first slot gets the two opposite corners of the valid range, banks 0 to 2 and positions
    // 0 to 31, so a clearing loop that stops one short leaves an entry behind.
    table.publish(0, 0, first);
    table.publish(2, 31, first);
    table.publish(1, 5, second);
    table.publish(3, 0, first);  // outside: ignored
    table.publish(0, -1, first); // outside: ignored

    // Clearing goes by slot and not by position: both entries of the first slot become null while
    // (1, 5), which belongs to the second, stays.
    table.clearEntriesFor(first);
    EXPECT_EQ(table.find(0, 0), nullptr);
    EXPECT_EQ(table.find(2, 31), nullptr);
    EXPECT_EQ(table.find(1, 5), &second);
    // Lookups outside the range answer null instead of indexing past the array, on both sides of
    // the bank range and just past the last position.
    EXPECT_EQ(table.find(3, 0), nullptr);
    EXPECT_EQ(table.find(-1, 0), nullptr);
    EXPECT_EQ(table.find(0, 32), nullptr);
}

} // namespace
} // namespace nolk::test
