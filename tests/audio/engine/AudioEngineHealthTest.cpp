// The health counters alone: what a snapshot derives from them and what a reset keeps.
#include "audio/engine/AudioEngineHealth.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{

TEST(AudioEngineHealth, ASnapshotDerivesTimesAndFillFromTheCounters)
{
    AudioEngineHealth health;
    health.deviceStarted(512);
    // Times go in as microseconds and come out as milliseconds. The budget of 10667 is what 512
    // frames last at 48 kHz, so 2000 is in time and 12000 is the one deadline miss.
    health.recordCallbackTiming(2000, 10667, 512);
    health.recordCallbackTiming(12000, 10667, 512); // over its deadline
    health.countCallback();
    health.countCallback();
    health.countSilentBlock();
    health.countVoiceExhaustion();
    health.noteScheduledEvents(7);
    // The smaller count comes second, so keeping the latest value would give 3 where the largest
    // seen, 7, is expected.
    health.noteScheduledEvents(3);

    // These figures are handed in with the snapshot call and are not counted by the health object.
    // A quarter of the FIFO's capacity reads as 25 percent.
    AudioEngineHealth::Sources sources;
    sources.schedulerOverflows = 2;
    sources.renderAheadFifoFrames = AudioEngineHealthSnapshot::renderAheadFifoCapacity / 4;
    sources.renderAheadProcessBlockSize = 1024;
    const auto snapshot = health.snapshot(sources);
    EXPECT_EQ(snapshot.callbackBlocks, 2u);
    EXPECT_EQ(snapshot.callbackMisses, 1u);
    EXPECT_EQ(snapshot.callbackDeadlineMisses, 1u);
    EXPECT_EQ(snapshot.voiceExhaustions, 1u);
    EXPECT_EQ(snapshot.schedulerOverflows, 2u);
    EXPECT_EQ(snapshot.actualCallbackBlockSize, 512);
    EXPECT_DOUBLE_EQ(snapshot.callbackLastMs, 12.0);
    // The mean of both callbacks: (2000 + 12000) / 2 = 7000 microseconds.
    EXPECT_DOUBLE_EQ(snapshot.callbackAverageMs, 7.0);
    EXPECT_DOUBLE_EQ(snapshot.callbackMaximumMs, 12.0);
    EXPECT_DOUBLE_EQ(snapshot.callbackDeadlineMs, 10.667);
    EXPECT_DOUBLE_EQ(snapshot.renderAheadFifoFillPercent, 25.0);
    EXPECT_EQ(snapshot.renderAheadProcessBlockSize, 1024);
    EXPECT_EQ(snapshot.maxEventsSeen, 7);
}

TEST(AudioEngineHealth, AResetKeepsTheBlockSizeAndAStopForgetsIt)
{
    AudioEngineHealth health;
    health.deviceStarted(256);
    health.recordCallbackTiming(1000, 5333, 256);
    // A dropped command is what the snapshot shows as a command queue overflow, so the reset has a
    // count to clear.
    health.countDroppedCommand();
    health.resetPerformance(nullptr);
    auto snapshot = health.snapshot({});
    EXPECT_EQ(snapshot.commandQueueOverflows, 0u);
    EXPECT_DOUBLE_EQ(snapshot.callbackMaximumMs, 0.0);
    // The device is still running after a reset, so its block size of 256 must survive; only
    // deviceStopped brings it to 0, and the deadline with it.
    EXPECT_EQ(snapshot.actualCallbackBlockSize, 256);

    health.deviceStopped();
    snapshot = health.snapshot({});
    EXPECT_EQ(snapshot.actualCallbackBlockSize, 0);
    EXPECT_DOUBLE_EQ(snapshot.callbackDeadlineMs, 0.0);
}

} // namespace
} // namespace nolk::audio
