/*
 * Checks a pad's playhead from three sides: the arithmetic that extrapolates a drawn position, the
 * table that passes snapshots from a writer to readers, and the engine that fills them while
 * blocks render. A snapshot holds a position, a rate and the time both apply to;
 * visualPadPlayheadPosition turns it and a current time into the position to draw. The engine
 * tests trigger with audition, render at least one block and then read currentPlayhead. Two tests
 * race a writing thread against a reading one and recognise torn copies by fields that can be
 * derived from one another.
 */
#include "audio/engine/PadPlayheadTable.h"
#include "tests/audio/PadVoiceEngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace nolk::audio::test
{
namespace
{

using PadPlayheads = PadVoiceEngineTest;

// Time is fixed at 10.0 and the horizon at 0.08, so a case's now of 10.05 means a snapshot 0.05 s
// old. The defaults span the whole file with the loop off.
PadPlayheadSnapshot moving(double position, double rate, double loopStart = 0.0, double loopEnd = 1.0,
                           bool loopActive = false)
{
    PadPlayheadSnapshot snapshot;
    snapshot.active = true;
    snapshot.position = position;
    snapshot.rate = rate;
    snapshot.time = 10.0;
    snapshot.horizon = 0.08;
    snapshot.loopActive = loopActive;
    snapshot.loopStart = loopStart;
    snapshot.loopEnd = loopEnd;
    return snapshot;
}

TEST(VisualPadPlayheadPosition, ExtrapolatesWithinTheHorizonAndTheLoop)
{
    // drawn is the expected result for now; what only names the case in a failure trace.
    struct Case
    {
        const char* what;
        PadPlayheadSnapshot snapshot;
        double now;
        double drawn;
    };
    auto inactive = moving(0.5, 0.5);
    inactive.active = false;
    auto noHorizon = moving(0.5, 0.5);
    noHorizon.horizon = 0.0;
    // Position and time both fail here, so there is neither a start nor an age to work from, and
    // 0.0 is expected.
    auto notANumber = moving(std::nan(""), 0.5);
    notANumber.time = std::nan("");
    // The age is limited to the horizon in both directions: at 11.0 it counts as 0.08, giving 0.5
    // + 0.08 * 0.5 = 0.54, and at 9.0 as -0.08, giving 0.46. With a loop the result wraps by the
    // loop length: 0.39 + 0.025 = 0.415 lies 0.015 past the end at 0.4 and becomes 0.215. A loop
    // of zero length has nothing to wrap by, so the clamp to 1.0 applies. A rate or now that is
    // not a number leaves the position unmoved.
    const Case cases[] = {
        { "0.05 s old", moving(0.5, 0.5), 10.05, 0.525 },
        { "1 s old: only the horizon", moving(0.5, 0.5), 11.0, 0.54 },
        { "from the future", moving(0.5, 0.5), 9.0, 0.46 },
        { "backwards", moving(0.5, -0.5), 10.05, 0.475 },
        { "clamped at the end", moving(0.99, 0.5), 10.05, 1.0 },
        { "inactive", inactive, 10.05, 0.5 },
        { "rate not a number", moving(0.5, std::nan("")), 10.05, 0.5 },
        { "no horizon", noHorizon, 10.05, 0.5 },
        { "now not a number", moving(0.5, 0.5), std::nan(""), 0.5 },
        { "position and time not numbers", notANumber, 10.05, 0.0 },
        { "wraps past the loop end", moving(0.39, 0.5, 0.2, 0.4, true), 10.05, 0.215 },
        { "loop points either way round", moving(0.39, 0.5, 0.4, 0.2, true), 10.05, 0.215 },
        { "wraps before the loop start", moving(0.21, -0.5, 0.2, 0.4, true), 10.05, 0.385 },
        { "an empty loop clamps", moving(0.99, 0.5, 0.3, 0.3, true), 10.05, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sums such as 0.39 + 0.025 - 0.2 are not exact in binary, hence the small tolerance.
        EXPECT_NEAR(visualPadPlayheadPosition(c.snapshot, c.now), c.drawn, 1e-12);
    }
}

TEST(PadPlayheadTable, WritesNonFiniteValuesAsSafeOnes)
{
    PadPlayheadTable table;
    PadPlayheadSnapshot snapshot;
    snapshot.active = true;
    // NaN and both infinities are spread over the floating-point fields, while the key is valid
    // and has to come through unchanged.
    snapshot.position = std::nan("");
    snapshot.rate = INFINITY;
    snapshot.time = -INFINITY;
    snapshot.horizon = std::nan("");
    snapshot.loopStart = std::nan("");
    snapshot.loopEnd = INFINITY;
    snapshot.key = 72;
    table.publish(5, snapshot);

    const auto read = table.read(5);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->position, 0.0);
    EXPECT_EQ(read->rate, 0.0);
    EXPECT_EQ(read->time, 0.0);
    // The horizon falls back to 0.1 rather than 0, since a zero horizon would stop extrapolation
    // altogether.
    EXPECT_EQ(read->horizon, 0.1);
    EXPECT_EQ(read->loopStart, 0.0);
    EXPECT_EQ(read->loopEnd, 1.0);
    EXPECT_EQ(read->key, 72);
    EXPECT_EQ(read->sequence % 2, 0u);
    // Valid pads end at 127, so these are the nearest indexes outside on either side; a read there
    // gives an empty optional.
    EXPECT_FALSE(table.read(128).has_value());
    EXPECT_FALSE(table.read(-1).has_value());
}

// Every field of publication n derives from n, so a copy mixing two publications shows.
PadPlayheadSnapshot numbered(std::uint32_t n)
{
    PadPlayheadSnapshot snapshot;
    // The remainders use different divisors so that fields change in different rhythms: n = 130
    // gives key 2, velocity 4 and slice 0.
    snapshot.active = n % 2 == 0;
    snapshot.position = n;
    snapshot.rate = n + 0.5;
    snapshot.time = -static_cast<double>(n);
    snapshot.horizon = n * 2.0;
    snapshot.loopActive = n % 3 == 0;
    snapshot.loopStart = n * 3.0;
    snapshot.loopEnd = n * 3.0 + 1.0;
    // The serial carries n itself, which lets a reader rebuild the expected snapshot from the copy
    // alone.
    snapshot.triggerSerial = n;
    snapshot.key = static_cast<std::int32_t>(n % 128);
    snapshot.velocity = static_cast<std::int32_t>(n % 127 + 1);
    snapshot.sliceNumber = static_cast<std::int32_t>(n % 65);
    snapshot.triggerKey = static_cast<std::int32_t>(n);
    return snapshot;
}

// A reader racing the writer gets a whole snapshot or none, never an older one than it
// already read. Run under ThreadSanitizer as well.
TEST(PadPlayheadTable, AReaderRacingTheWriterGetsAWholeSnapshotOrNone)
{
    PadPlayheadTable table;
    constexpr std::uint32_t publications = 20000;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        std::array<PadPlayheadSnapshot, PadPlayheadTable::padCount> snapshots {};
        for (std::uint32_t n = 1; n <= publications; ++n)
        {
            // All pads get the same n in one publication, so the same check serves whichever pad
            // is read.
            snapshots.fill(numbered(n));
            table.publish(snapshots);
        }
        done.store(true);
    });

    // Highest serial read so far from pad 64, the one pad whose order is followed.
    std::uint32_t newest = 0;
    std::uint64_t whole = 0;
    std::uint64_t none = 0;
    const auto check = [&](int pad) {
        const auto read = table.read(pad);
        if (! read)
        {
            ++none;
            return;
        }
        ++whole;
        auto expected = numbered(read->triggerSerial);
        // The sequence belongs to the table and cannot be derived from n, so it is taken over
        // before comparing.
        expected.sequence = read->sequence;
        // Serial 0 means nothing has been published yet. numbered(0) would not match that state:
        // it has key 0 and velocity 1, where a default snapshot has 60 and 127.
        if (read->triggerSerial == 0)
            expected = PadPlayheadSnapshot { .sequence = read->sequence };
        // A failed ASSERT leaves only this lambda, so the test still goes on to join the writer.
        ASSERT_EQ(*read, expected);
        ASSERT_EQ(read->sequence % 2, 0u);
        if (pad == 64)
        {
            ASSERT_GE(read->triggerSerial, newest);
            newest = read->triggerSerial;
        }
    };
    while (! done.load())
        for (const int pad : { 0, 64, 127 })
            check(pad);
    writer.join();
    // With the writer joined nothing competes with this read, so it must succeed and bring newest
    // to 20000.
    check(64);
    EXPECT_EQ(newest, publications); // the last read, after the writer, is whole and newest
    EXPECT_GT(whole, 0u);
    EXPECT_LT(none, whole);
}

TEST_F(PadPlayheads, APadShowsItsNewestVoice)
{
    const auto file = constantFile("long.wav", 96000);
    auto hit = request(file, 96000);
    // Room for two voices keeps the first one sounding when the second hit arrives.
    hit.voiceSettings.maxVoices = 2;
    hit.triggerId = 11;
    audition(hit);
    // Four blocks put the older voice well ahead, so the position check below can tell the two
    // voices apart.
    record(blockSize * 4);
    hit.triggerId = 12;
    hit.keyOffset = 5;
    audition(hit);
    record(blockSize);

    ASSERT_EQ(soundingVoices().size(), 2u);
    const auto playhead = engine->currentPlayhead(firstPad);
    ASSERT_TRUE(playhead.has_value());
    EXPECT_TRUE(playhead->active);
    EXPECT_EQ(playhead->triggerKey, 12);
    // Key 60 plus the second hit's offset of 5; the first hit set no offset.
    EXPECT_EQ(playhead->key, 65);
    EXPECT_EQ(playhead->triggerSerial, Access::triggerSerial(*engine));
    EXPECT_EQ(playhead->position, soundingVoices().back()->normalizedSourcePosition());
    // Stamped with the moment the block has been played, extrapolated for at least 80 ms.
    EXPECT_DOUBLE_EQ(playhead->time, 1000.0 + blockSize / deviceRate);
    EXPECT_DOUBLE_EQ(playhead->horizon, 0.08);
    EXPECT_GT(playhead->rate, 0.0);
}

TEST_F(PadPlayheads, ALoopingVoiceIsDrawnInsideItsLoop)
{
    const auto file = constantFile("loop.wav", 48000);
    auto looping = request(file, 48000);
    looping.loopSettings.loopActive = true;
    // In a file of 48000 frames the loop runs from frame 12000 to 14400, and the tolerance of 1e-3
    // below equals 48 frames.
    looping.loopSettings.loopStartNormalized = 0.25;
    looping.loopSettings.loopEndNormalized = 0.3;
    audition(looping);
    for (int block = 0; block < 100; ++block)
    {
        record(blockSize);
        const auto playhead = engine->currentPlayhead(firstPad);
        ASSERT_TRUE(playhead.has_value());
        ASSERT_TRUE(playhead->active);
        if (! playhead->loopActive)
            continue; // not yet at the loop
        EXPECT_NEAR(playhead->loopStart, 0.25, 1e-3);
        EXPECT_NEAR(playhead->loopEnd, 0.3, 1e-3);
        // Looks ahead up to the 80 ms the engine allows for extrapolation; the drawn position may
        // equal the loop start but has to stay below its end.
        for (const double ahead : { 0.0, 0.02, 0.05, 0.08 })
        {
            const double drawn = visualPadPlayheadPosition(*playhead, playhead->time + ahead);
            ASSERT_GE(drawn, playhead->loopStart);
            ASSERT_LT(drawn, playhead->loopEnd);
        }
    }
    // Without this the test could pass with each block skipped by the continue above.
    EXPECT_TRUE(engine->currentPlayhead(firstPad)->loopActive);
}

TEST_F(PadPlayheads, AnIdWithoutAPadGivesTheDefaultSnapshot)
{
    // Groups run from 1 to 8 and pads from 1 to 16, so the first three ids are just out of range;
    // the other two do not have the form of a pad id.
    for (const char* id : { "pad-track-0-3", "pad-track-2-0", "pad-track-9-1", "desktop-browser-preview", "" })
    {
        SCOPED_TRACE(id);
        const auto playhead = engine->currentPlayhead(domain::PadTrackId(id));
        // An unknown id still yields a value, unlike an index outside the table, which yields an
        // empty optional.
        ASSERT_TRUE(playhead.has_value());
        EXPECT_EQ(*playhead, PadPlayheadSnapshot {});
        EXPECT_FALSE(playhead->active);
        EXPECT_EQ(playhead->key, 60);
        EXPECT_EQ(playhead->velocity, 127);
    }
}

TEST_F(PadPlayheads, AfterTheDeviceStopsEveryPadIsInactive)
{
    const auto file = constantFile("long.wav", 96000);
    for (const char* id : { "pad-track-1-1", "pad-track-3-7", "pad-track-8-16" })
        audition(request(file, 96000, id));
    record(blockSize);
    // Proves that a pad was active before the stop, so the inactive state below comes from
    // stopping.
    ASSERT_TRUE(engine->currentPlayhead(domain::PadTrackId("pad-track-8-16"))->active);

    driver.stop();
    for (int group = 1; group <= 8; ++group)
        for (int pad = 1; pad <= 16; ++pad)
        {
            const auto playhead = engine->currentPlayhead(
                domain::PadTrackId("pad-track-" + std::to_string(group) + "-" + std::to_string(pad)));
            ASSERT_TRUE(playhead.has_value());
            ASSERT_FALSE(playhead->active) << group << "-" << pad;
        }
}

// The audio thread renders and publishes while the message thread triggers and reads: every
// copy it gets belongs to one trigger. Run under ThreadSanitizer as well.
TEST_F(PadPlayheads, TheMessageThreadReadsWholePlayheadsWhileBlocksRender)
{
    const auto file = constantFile("short.wav", 2400);
    std::atomic<bool> done { false };
    std::atomic<int> blocksRendered { 0 };
    // The audio thread renders only a few blocks per trigger: fewer than the shortest voice
    // lasts (2400 samples at up to 23 semitones up), so a busy machine that lets it run on
    // before the reads cannot end the voice the reads look at.
    constexpr int blocksPerTrigger = 6;
    // Starts at 0, so the audio thread only yields until the first trigger has been queued.
    std::atomic<int> blocksAllowed { 0 };
    std::thread audioThread([&] {
        while (! done.load())
        {
            if (blocksRendered.load() >= blocksAllowed.load())
            {
                std::this_thread::yield();
                continue;
            }
            driver.renderBlock(64);
            // Counted after the block is finished: once the count reaches blocksAllowed, no render
            // is in progress.
            blocksRendered.fetch_add(1);
        }
    });

    int whole = 0;
    for (int trigger = 1; trigger <= 400; ++trigger)
    {
        auto hit = request(file, 2400);
        hit.voiceSettings.maxVoices = 4;
        hit.triggerId = trigger;
        hit.keyOffset = trigger % 24;
        // The previous trigger's blocks all rendered: this trigger's voice starts in the first
        // block allowed below.
        while (blocksRendered.load() < blocksAllowed.load())
            std::this_thread::yield();
        engine->audition(hit);
        // Let at least one block take the trigger, however the threads are scheduled;
        // the reads below still race the blocks that follow.
        const int blocksBefore = blocksRendered.load();
        // Six blocks are 384 samples. At 23 semitones up, about 3.78 times the speed, they use
        // some 1450 of the 2400 frames if file and device rates are equal. Raising the block count
        // or the key range eats into that margin.
        blocksAllowed.store(blocksBefore + blocksPerTrigger);
        while (blocksRendered.load() < blocksBefore + 2)
            std::this_thread::yield();
        for (int read = 0; read < 20; ++read)
        {
            const auto playhead = engine->currentPlayhead(firstPad);
            // A read may come back empty or inactive during the race; such reads are skipped, and
            // the final check on whole makes sure some were not.
            if (! playhead || ! playhead->active)
                continue;
            // The serial equals the trigger number because each round auditions exactly once;
            // another audition in this test would shift it.
            ++whole;
            // Trigger n has serial n, trigger key n and key 60 + n % 24.
            ASSERT_EQ(static_cast<std::uint32_t>(playhead->triggerKey), playhead->triggerSerial);
            ASSERT_EQ(playhead->key, 60 + playhead->triggerKey % 24);
        }
    }
    // Has to come before the join, as the audio thread leaves its loop only on this flag.
    done.store(true);
    audioThread.join();
    EXPECT_GT(whole, 0);
}

} // namespace
} // namespace nolk::audio::test
