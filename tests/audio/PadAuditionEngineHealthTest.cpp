#include "audio/engine/AudioEngineHealthJson.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/IdleExternalPluginHost.h"

#include <gtest/gtest.h>

#include <iostream>

namespace nolk::audio::test
{
namespace
{

// One block of 512 frames at 48 kHz lasts 10.667 ms.
class EngineHealth : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so the clock must come before the
    // engine that is given it, and the engine and device before the driver.
    EngineHealth()
        : engine(makeEngine(optionsWithClock(clock))), device({ 48000.0, 512, 2, 0 }),
          driver(*engine, device, { 2, 0, 512 })
    {
    }

    std::shared_ptr<nolk::test::SteppingAudioClock> clock = std::make_shared<nolk::test::SteppingAudioClock>();
    std::unique_ptr<PadAuditionEngine> engine;
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver;
};

TEST_F(EngineHealth, BeforeAnyCallbackEveryCounterIsZero)
{
    const auto health = engine->getAudioEngineHealthSnapshot();
    // Comparing with a default snapshot covers every field its equality looks at; the lines after
    // it pin values a default could change unnoticed.
    AudioEngineHealthSnapshot expected;
    EXPECT_EQ(health, expected);
    EXPECT_EQ(health.renderAheadFifoCapacitySamples, 32768);
    EXPECT_EQ(health.callbackAverageMs, 0.0);
    EXPECT_EQ(health.renderAheadFifoFillPercent, 0.0);
    EXPECT_TRUE(health.externalPlugins.empty());
}

TEST_F(EngineHealth, CallbacksAreCountedAndTimedAndTheResetKeepsTheBlockSize)
{
    driver.start();
    driver.renderBlocks(100, 512);

    auto health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.callbackBlocks, 100u);
    EXPECT_EQ(health.actualCallbackBlockSize, 512);
    // 512 / 48000 s is 10.6667 ms, and the snapshot gives it rounded to three decimals, so exactly
    // 10.667 is expected.
    EXPECT_DOUBLE_EQ(health.callbackDeadlineMs, 10.667);
    EXPECT_EQ(health.callbackMisses, 0u);
    EXPECT_EQ(health.callbackDeadlineMisses, 0u); // the clock stands still

    // The reset clears counts and times, the deadline among them, but the block size describes the
    // running device and has to stay.
    engine->resetAudioPerformanceDiagnostics();
    health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.callbackBlocks, 0u);
    EXPECT_EQ(health.callbackDeadlineMs, 0.0);
    EXPECT_EQ(health.callbackAverageMs, 0.0);
    EXPECT_EQ(health.callbackMaximumMs, 0.0);
    EXPECT_EQ(health.actualCallbackBlockSize, 512);
}

// Callbacks that find the graph being re-prepared answer with silence and count as misses.
TEST_F(EngineHealth, SilentCallbacksAreMisses)
{
    // Three callbacks during the re-prepare and two after it give five blocks and three misses: a
    // silent callback counts in both figures.
    driver.start();
    Access::setReprepareInProgress(*engine, true);
    driver.renderBlocks(3, 512);
    Access::setReprepareInProgress(*engine, false);
    driver.renderBlocks(2, 512);
    const auto health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.callbackBlocks, 5u);
    EXPECT_EQ(health.callbackMisses, 3u);
}

// The offline driver's print-out: every field under its own name, numbers as numbers.
TEST_F(EngineHealth, TheSnapshotPrintsAsJsonUnderItsFieldNames)
{
    driver.start();
    driver.renderBlocks(100, 512);
    const auto text = audioEngineHealthJsonText(engine->getAudioEngineHealthSnapshot());
    std::cout << text << std::endl;

    const auto parsed = juce::JSON::parse(text);
    ASSERT_TRUE(parsed.isObject());
    // These names are what a reader of the JSON relies on, so renaming a field fails here with the
    // missing key in the message.
    for (const char* key :
         { "callbackBlocks", "callbackMisses", "callbackDeadlineMisses", "commandQueueOverflows", "voiceExhaustions",
           "schedulerOverflows", "insertLockSkips", "actualCallbackBlockSize", "callbackDeadlineMs", "callbackLastMs",
           "callbackAverageMs", "callbackMaximumMs", "renderAheadUnderruns", "renderAheadBlocksRendered",
           "renderAheadBlocksConsumed", "renderAheadFifoSamples", "renderAheadFifoCapacitySamples",
           "renderAheadFifoFillPercent", "renderAheadProcessBlockSize", "externalPluginProcessCalls",
           "externalPluginProcessAverageMs", "externalPluginProcessMaximumMs", "externalPluginProcessMaximumBlockSize",
           "externalPluginProcessMaximumEffectId", "externalPluginProcessMaximumPluginName", "externalPlugins",
           "maxEventsSeen", "nonFiniteSamplesReplaced", "nonFiniteEffectResets", "externalPluginNonFiniteSamples" })
        EXPECT_TRUE(parsed.hasProperty(key)) << key;
    // The list above has 30 names, so this also catches a field that was added to the output but
    // not to the list.
    EXPECT_EQ(parsed.getDynamicObject()->getProperties().size(), 30);
    // Read as a 64-bit number, which is how a large counter keeps its full value.
    EXPECT_EQ(static_cast<juce::int64>(parsed["callbackBlocks"]), 100);
    EXPECT_EQ(static_cast<int>(parsed["renderAheadFifoCapacitySamples"]), 32768);
    EXPECT_DOUBLE_EQ(static_cast<double>(parsed["callbackDeadlineMs"]), 10.667);
    EXPECT_TRUE(parsed["externalPlugins"].isArray());
}

// A host with measured plug-ins: the snapshot carries its figures, and the reset restarts them.
class MeasuredHost final : public nolk::test::IdleExternalPluginHost
{
public:
    ExternalPluginProcessMetrics externalPluginProcessMetrics() const override
    {
        ExternalPluginProcessMetrics metrics;
        metrics.processCalls = 40;
        metrics.averageProcessMs = 0.5;
        metrics.maximumProcessMs = 2.0;
        metrics.maximumProcessBlockSize = 512;
        metrics.maximumEffectId = "insert-3";
        metrics.maximumPluginName = "Big Verb";
        // The entry repeats the totals because there is one plug-in: 40 calls, 0.5 ms on average,
        // 2 ms at most, 512 frames, then the effect id and the plug-in name.
        metrics.entries.push_back({ 40, 0.5, 2.0, 512, "insert-3", "Big Verb" });
        return metrics;
    }
    // Counts calls so that the test can see the reset being passed on exactly once.
    void resetExternalPluginProcessMetrics() override { ++resets; }

    int resets { 0 };
};

TEST_F(EngineHealth, AHostsPluginFiguresAreCopiedAndResetWithTheCounters)
{
    MeasuredHost host;
    engine->setExternalPluginInsertProcessor(&host);
    const auto health = engine->getAudioEngineHealthSnapshot();
    EXPECT_EQ(health.externalPluginProcessCalls, 40u);
    EXPECT_EQ(health.externalPluginProcessMaximumMs, 2.0);
    EXPECT_EQ(health.externalPluginProcessMaximumBlockSize, 512);
    EXPECT_EQ(health.externalPluginProcessMaximumPluginName, "Big Verb");
    ASSERT_EQ(health.externalPlugins.size(), 1u);
    EXPECT_EQ(health.externalPlugins[0].effectId, "insert-3");

    // One call clears the engine's own counters and tells the attached host to clear its figures
    // as well.
    engine->resetAudioPerformanceDiagnostics();
    EXPECT_EQ(host.resets, 1);
    // The host is local to this test while the engine belongs to the fixture and lives longer, so
    // it is detached before it goes out of scope.
    engine->setExternalPluginInsertProcessor(nullptr);
}

TEST(EngineHealthJson, PluginEntriesAreWrittenAsObjects)
{
    AudioEngineHealthSnapshot health;
    // The quotes in the name must be escaped in the text, or the parse below would fail or give
    // back a shortened name.
    health.externalPlugins.push_back({ 12, 0.25, 1.5, 256, "insert-7", "Space \"Verb\"" });
    health.schedulerOverflows = 3;
    const auto parsed = juce::JSON::parse(audioEngineHealthJsonText(health));
    const auto& plugin = parsed["externalPlugins"][0];
    EXPECT_EQ(static_cast<juce::int64>(plugin["processCalls"]), 12);
    EXPECT_EQ(plugin["pluginName"].toString(), "Space \"Verb\"");
    EXPECT_EQ(plugin["effectId"].toString(), "insert-7");
    EXPECT_EQ(static_cast<juce::int64>(parsed["schedulerOverflows"]), 3);
}

} // namespace
} // namespace nolk::audio::test
