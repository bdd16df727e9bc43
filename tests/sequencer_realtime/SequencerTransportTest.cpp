/*
 * Checks the transport that turns play, pause, stop, reset and seek requests into a tick position
 * for each audio block. A request only waits until processBlock, which applies what is waiting in
 * order, advances the position by tempo and sample count if playing, and returns the block's tick
 * range. The generation in that result tells a reader that the position or play state was changed
 * by a request. The last tests follow a block into the UI snapshot and from there to the tick to
 * draw at a given time.
 */
#include "sequencer/realtime/SequencerTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace nolk::sequencer;

namespace
{
// prepare(48000) at the default 120 BPM gives 192 ticks per second, or 0.004 per sample; the
// expected values in the fixture tests build on that unless they prepare another rate.
class TransportTest : public ::testing::Test
{
protected:
    TransportTest() : transport(std::make_unique<SequencerTransport>()) { transport->prepare(48000.0); }

    std::unique_ptr<SequencerTransport> transport;
};

TEST_F(TransportTest, ANewTransportIsStoppedAtZeroAt120Bpm)
{
    SequencerTransport fresh;
    EXPECT_EQ(fresh.getTempoBpm(), 120.0);
    EXPECT_EQ(fresh.getPlayheadTick(), 0);
    EXPECT_FALSE(fresh.isPlaying());
    EXPECT_FALSE(fresh.getUiSnapshot().valid);

    // prepare was not called on this one. A stopped block reports 0 ticks per sample, so code that
    // divides by that value has to check for it first.
    const auto block = fresh.processBlock(512);
    EXPECT_FALSE(block.playing);
    EXPECT_EQ(block.ticksPerSample, 0.0);
    EXPECT_EQ(block.generation, 0u);
}

TEST_F(TransportTest, OneSecondOfPlayAdvancesByTheTempo)
{
    struct Case
    {
        // setTempo is what the test asks for and bpm what the transport keeps. Tempos are limited
        // to 30 to 320, so 10 becomes 30 and 1000 becomes 320.
        double bpm, setTempo;
        double endTick, ticksPerSample;
    };
    const Case cases[] = {
        { 120, 120, 192, 0.004 }, { 30, 30, 48, 0.001 }, { 320, 320, 512, 512.0 / 48000 },
        { 30, 10, 48, 0.001 },    { 320, 1000, 512, 512.0 / 48000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("tempo " + std::to_string(c.setTempo));
        SequencerTransport fresh;
        fresh.prepare(48000.0);
        fresh.setTempoBpm(c.setTempo);
        EXPECT_EQ(fresh.getTempoBpm(), c.bpm);
        fresh.play();
        // 48000 samples are one second, so the end tick is bpm / 60 x 96: 192 at 120 BPM, 48 at 30
        // and 512 at 320.
        const auto block = fresh.processBlock(48000);
        EXPECT_TRUE(block.playing);
        EXPECT_EQ(block.startTick, 0);
        EXPECT_EQ(block.endTick, static_cast<std::int64_t>(c.endTick));
        EXPECT_EQ(block.endTickExact, c.endTick);
        EXPECT_DOUBLE_EQ(block.ticksPerSample, c.ticksPerSample);
        EXPECT_EQ(block.bpm, c.bpm);
        EXPECT_EQ(block.numSamples, 48000);
        EXPECT_TRUE(fresh.isPlaying());
        EXPECT_EQ(fresh.getPlayheadTick(), static_cast<std::int64_t>(c.endTick));
    }

    // NaN does not compare with either limit, so it needs handling of its own; the tempo has to
    // stay at 120.
    transport->setTempoBpm(std::nan(""));
    EXPECT_EQ(transport->getTempoBpm(), 120.0);
}

TEST_F(TransportTest, RequestsTakeEffectAtTheNextBlock)
{
    struct Case
    {
        const char* name;
        // The lambdas below capture nothing and so convert to this plain function pointer.
        void (*post)(SequencerTransport&);
        bool playing;
        double startTick;
        // The generation rises by at most 1 per block, however many requests were waiting. Play
        // while already playing adds nothing, but pause followed by play adds 1 even though the
        // position and play state end up as they were.
        std::uint64_t generationStep;
    };
    // Each case starts from playing at tick 96 with generation 1 (from playFromTick).
    const Case cases[] = {
        { "play keeps the position and the generation", [](SequencerTransport& t) { t.play(); }, true, 96, 0 },
        { "pause keeps the position", [](SequencerTransport& t) { t.pause(); }, false, 96, 1 },
        { "stop returns to 0", [](SequencerTransport& t) { t.stop(); }, false, 0, 1 },
        { "reset returns to 0 and keeps playing", [](SequencerTransport& t) { t.reset(); }, true, 0, 1 },
        { "seek keeps playing", [](SequencerTransport& t) { t.seekToTick(144); }, true, 144, 1 },
        { "seek then play plays from the seek", [](SequencerTransport& t) { t.seekToTick(144); t.play(); }, true, 144, 1 },
        { "seek then pause pauses at the seek", [](SequencerTransport& t) { t.seekToTick(144); t.pause(); }, false, 144, 1 },
        { "pause then seek pauses at the seek", [](SequencerTransport& t) { t.pause(); t.seekToTick(144); }, false, 144, 1 },
        { "stop then seek stays stopped at the seek", [](SequencerTransport& t) { t.stop(); t.seekToTick(1536); }, false, 1536, 1 },
        { "seek, play, pause in one block", [](SequencerTransport& t) { t.seekToTick(300); t.play(); t.pause(); }, false, 300, 1 },
        { "pause then play keeps the position", [](SequencerTransport& t) { t.pause(); t.play(); }, true, 96, 1 },
        { "stop then reset then play", [](SequencerTransport& t) { t.stop(); t.reset(); t.play(); }, true, 0, 1 },
        { "play from a negative tick plays from 0", [](SequencerTransport& t) { t.playFromTick(-5); }, true, 0, 1 },
        { "the last request wins", [](SequencerTransport& t) { t.stop(); t.playFromTick(200); }, true, 200, 1 },
        { "an unknown command is ignored", [](SequencerTransport& t) { t.postCommand(static_cast<SequencerTransport::Command>(9), 50); }, true, 96, 0 },
        { "an unknown command leaves the waiting ones", [](SequencerTransport& t) { t.seekToTick(40); t.postCommand(static_cast<SequencerTransport::Command>(0), 50); }, true, 40, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SequencerTransport t;
        t.prepare(48000.0);
        t.playFromTick(96);
        // An empty block applies the request without moving, so each case starts on tick 96
        // exactly.
        const auto first = t.processBlock(0);
        ASSERT_EQ(first.generation, 1u);

        c.post(t);
        const auto block = t.processBlock(480);
        EXPECT_EQ(block.playing, c.playing);
        EXPECT_EQ(block.startTickExact, c.startTick);
        EXPECT_EQ(block.generation, 1 + c.generationStep);
        // While playing, 480 samples at 0.004 add 1.92 ticks, so a case that starts at 96 ends at
        // 97.92. A block that is not playing ends where it starts.
        EXPECT_EQ(block.endTickExact, c.playing ? c.startTick + 480 * block.ticksPerSample : c.startTick);

        // A request is applied once: the next block simply continues.
        const auto next = t.processBlock(480);
        EXPECT_EQ(next.startTickExact, block.endTickExact);
        EXPECT_EQ(next.generation, block.generation);
    }
}

// However many requests arrive within one block, the block applies them all in order.
TEST_F(TransportTest, ManyRequestsInOneBlockAreAllApplied)
{
    // Only the last two requests decide the result: stop returns to 0 and ends playback, and the
    // seek after it moves to 1536 without starting it again. Losing or swapping either would give
    // another position or a playing block.
    for (int i = 0; i < 1000; ++i)
        transport->seekToTick(i);
    transport->pause();
    transport->playFromTick(7);
    transport->seekToTick(20000);
    transport->stop();
    transport->seekToTick(1536);
    const auto block = transport->processBlock(480);
    EXPECT_FALSE(block.playing);
    EXPECT_EQ(block.startTickExact, 1536.0);
    EXPECT_EQ(transport->getPlayheadTick(), 1536);

    // Requests posted after a block took the others start afresh.
    transport->play();
    // Play resumes from the stopped position. Starting alone is no jump, so the generation stays
    // the same.
    const auto next = transport->processBlock(480);
    EXPECT_TRUE(next.playing);
    EXPECT_EQ(next.startTickExact, 1536.0);
    EXPECT_EQ(next.generation, block.generation);
}

// play() must not pull the position back to a seek the audio thread already applied.
TEST_F(TransportTest, PlayAfterAnAppliedSeekContinuesFromWhereThePlayheadIs)
{
    transport->play();
    transport->processBlock(480);
    transport->seekToTick(144);
    // The first of these blocks applies the seek. Ten blocks of 1.92 ticks then bring the position
    // to 163.2, clearly past the 144 that a repeated seek would return to.
    for (int i = 0; i < 10; ++i)
        transport->processBlock(480);
    const double before = transport->getPlayheadTickExactForAudio();
    ASSERT_GT(before, 144.0);

    transport->play();
    const auto block = transport->processBlock(480);
    EXPECT_DOUBLE_EQ(block.startTickExact, before);
    EXPECT_GT(block.endTickExact, before);
}

TEST_F(TransportTest, BlockTicksAreFloorAndCeilingOfTheExactTicks)
{
    transport->prepare(19200.0); // 0.01 ticks per sample at 120 BPM
    transport->play();
    // 1025 samples at 0.01 make 10.25 ticks, so the second block covers 10.25 to 20.5. Its integer
    // range is widened to 10 and 21 to contain the exact one, while the playhead is rounded down
    // to 20.
    transport->processBlock(1025);
    const auto block = transport->processBlock(1025);
    EXPECT_DOUBLE_EQ(block.startTickExact, 10.25);
    EXPECT_DOUBLE_EQ(block.endTickExact, 20.5);
    EXPECT_EQ(block.startTick, 10);
    EXPECT_EQ(block.endTick, 21);
    EXPECT_EQ(transport->getPlayheadTick(), 20);
    EXPECT_DOUBLE_EQ(transport->getPlayheadTickExactForAudio(), 20.5);
}

TEST_F(TransportTest, AnEmptyBlockOrAStoppedOneDoesNotMove)
{
    transport->seekToTick(100);
    const auto empty = transport->processBlock(0);
    // A seek made while stopped raises the generation too, even in a block without samples.
    EXPECT_EQ(empty.startTickExact, 100.0); // the request is applied all the same
    EXPECT_EQ(empty.endTickExact, 100.0);
    EXPECT_EQ(empty.ticksPerSample, 0.0);
    EXPECT_EQ(empty.generation, 1u);
    EXPECT_EQ(transport->getPlayheadTick(), 100);

    // A rate of 0 or less is ignored. The position is also kept, so one second of play goes from
    // 100 to 100 + 192 = 292.
    transport->prepare(0.0); // keeps 48000
    transport->prepare(-1.0);
    transport->play();
    const auto block = transport->processBlock(48000);
    EXPECT_NEAR(block.endTickExact, 292.0, 1e-9);
}

TEST_F(TransportTest, UiSnapshotCarriesTheLastBlock)
{
    transport->play();
    const auto block = transport->processBlock(4800);
    transport->publishUiSnapshot(block, 12.5, 0.08);

    const auto ui = transport->getUiSnapshot();
    EXPECT_TRUE(ui.valid);
    EXPECT_TRUE(ui.playing);
    EXPECT_DOUBLE_EQ(ui.tickExact, block.endTickExact);
    // 0.004 ticks per sample at 48000 samples per second. The snapshot carries the speed per
    // second because the UI extrapolates by time, not by samples.
    EXPECT_DOUBLE_EQ(ui.ticksPerSecond, 192.0);
    EXPECT_EQ(ui.timestampSeconds, 12.5);
    EXPECT_EQ(ui.maxExtrapolationSeconds, 0.08);
    EXPECT_EQ(ui.generation, block.generation);
    EXPECT_NE(ui.sequence, 0u);
    // An even number marks a finished write, as in a sequence lock, and a number other than 0
    // shows that something has been published.
    EXPECT_EQ(ui.sequence % 2, 0u);

    // Non-finite values are published as 0; a stopped block moves at 0 ticks per second.
    auto odd = block;
    odd.playing = false;
    odd.endTickExact = std::numeric_limits<double>::infinity();
    transport->publishUiSnapshot(odd, std::nan(""), -std::numeric_limits<double>::infinity());
    const auto next = transport->getUiSnapshot();
    EXPECT_GT(next.sequence, ui.sequence);
    EXPECT_EQ(next.tickExact, 0.0);
    EXPECT_EQ(next.ticksPerSecond, 0.0);
    EXPECT_EQ(next.timestampSeconds, 0.0);
    EXPECT_EQ(next.maxExtrapolationSeconds, 0.0);
}

// A snapshot is carried forward or back by the time since it was taken, at its own speed: 0.05 s x
// 192 = 9.6 ticks. The limit of 0.08 s stops this at 15.36 ticks, so a display whose snapshots
// stop coming does not run away.
TEST(VisualTickTest, ExtrapolatesWithinTheLimit)
{
    TransportUiSnapshot playing;
    playing.valid = true;
    playing.playing = true;
    playing.tickExact = 1000.0;
    playing.ticksPerSecond = 192.0;
    playing.timestampSeconds = 50.0;
    playing.maxExtrapolationSeconds = 0.08;

    auto stopped = playing;
    stopped.playing = false;
    auto invalid = playing;
    invalid.valid = false;
    auto noLimit = playing;
    // Without a usable limit or time there is nothing to extrapolate by, and the result is the
    // snapshot's own tick, 1000. An invalid snapshot gives 0 instead.
    noLimit.maxExtrapolationSeconds = std::nan("");

    struct Case
    {
        const char* name;
        TransportUiSnapshot snapshot;
        double now, expected;
    };
    const Case cases[] = {
        { "0.05 s after", playing, 50.05, 1009.6 },
        { "0.05 s before", playing, 49.95, 990.4 },
        { "1 s after stops at the limit", playing, 51.0, 1000.0 + 0.08 * 192.0 },
        { "stopped", stopped, 51.0, 1000.0 },
        { "invalid", invalid, 50.05, 0.0 },
        { "a NaN limit", noLimit, 50.05, 1000.0 },
        { "a NaN time", playing, std::nan(""), 1000.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(visualTickForSnapshot(c.snapshot, c.now), c.expected, 1e-9) << c.name;
}

} // namespace
