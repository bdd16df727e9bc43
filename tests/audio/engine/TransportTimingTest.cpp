// The engine's transport and clock alone: block stamps, the time signature and position jumps.
#include "audio/engine/TransportTiming.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{

// The expected reference time is now plus samples / rate, and the horizon is the larger of three
// block lengths and 0.08 s: 480 samples last 0.01 s, so 0.03 gives way to 0.08.
TEST(TransportTiming, ABlockIsStampedWhenItWillHaveBeenHeard)
{
    struct Case
    {
        double now;
        int samples;
        double rate;
        double referenceTime;
        double horizon;
    };
    const Case cases[] = {
        { 10.0, 4800, 48000.0, 10.1, 0.3 },   // three blocks of 100 ms
        { 10.0, 480, 48000.0, 10.01, 0.08 },  // never under 80 ms
        { 10.0, 0, 48000.0, 10.0, 0.08 },     // an empty block
        { 10.0, 512, 0.0, 10.0, 0.08 },       // no rate yet
    };
    for (const auto& c : cases)
    {
        // A fresh object for each case, so no stamp carries over from the one before.
        TransportTiming timing;
        timing.stampBlock(c.now, c.samples, c.rate);
        EXPECT_DOUBLE_EQ(timing.playheadReferenceTime(), c.referenceTime) << c.samples << " at " << c.rate;
        EXPECT_DOUBLE_EQ(timing.playheadHorizon(), c.horizon) << c.samples << " at " << c.rate;
    }
}

TEST(TransportTiming, TheUiSnapshotCarriesTheBlocksStamp)
{
    TransportTiming timing;
    timing.transport().prepare(48000.0);
    timing.transport().play();
    timing.stampBlock(5.0, 4800, 48000.0);
    // Published after stampBlock, since the snapshot takes its times from that stamp: 5.0 + 4800 /
    // 48000 = 5.1.
    timing.publishUiSnapshot(timing.transport().processBlock(4800));
    const auto snapshot = timing.transport().getUiSnapshot();
    EXPECT_DOUBLE_EQ(snapshot.timestampSeconds, 5.1);
    EXPECT_DOUBLE_EQ(snapshot.maxExtrapolationSeconds, 0.3);
}

TEST(TransportTiming, OnlyTheSignaturesOfTheSequencerAreTaken)
{
    TransportTiming timing;
    // 4/4 holds before any signature is set: four quarters of 96 ticks; 6/8 is six eighths of 48,
    // so 288.
    EXPECT_EQ(timing.barTicks(), 384);
    EXPECT_TRUE(timing.setSignature(6, 8));
    EXPECT_EQ(timing.barTicks(), 288);
    // A refused signature leaves the last accepted one, 6/8, in place.
    EXPECT_FALSE(timing.setSignature(5, 8));
    EXPECT_FALSE(timing.setSignature(0, 4));
    EXPECT_EQ(timing.signatureNumerator(), 6);
    EXPECT_EQ(timing.signatureDenominator(), 8);
}

TEST(TransportTiming, APositionJumpIsTakenOnce)
{
    TransportTiming timing;
    timing.transport().prepare(48000.0);
    EXPECT_FALSE(timing.takePositionJump(timing.transport().processBlock(512)));

    timing.transport().seekToTick(768);
    // The seek shows up in the block processed after it.
    const auto jumped = timing.transport().processBlock(512);
    EXPECT_TRUE(timing.takePositionJump(jumped));
    // The same block result answers false the second time, so what was taken is remembered in
    // timing, not in the block.
    EXPECT_FALSE(timing.takePositionJump(jumped));
    EXPECT_FALSE(timing.takePositionJump(timing.transport().processBlock(512)));
}

} // namespace
} // namespace nolk::audio
