/*
 * Checks that the live rack and its processor classes leave the heap alone while they process
 * audio. Both tests follow the same order: buffers and processors are built and prepared first,
 * then the two counters are created, and from there on the calls under test may neither allocate
 * nor, for the rack, free. Anything that needs memory must therefore be set up above the counters,
 * or it would be counted against the audio code.
 */
#include "tests/audio/LiveFxProcessorTestAccess.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MallocCounter.h"

#include <gtest/gtest.h>

namespace nolk::audio::live
{
namespace
{

using nolk::test::AllocationCounter;
using nolk::test::MallocCounter;

juce::AudioBuffer<float> fullScaleNoise(int channels, int samples)
{
    juce::Random random(5);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// Every effect in every slot, switched on and off, changing type, synced and free, on stereo,
// mono, long and empty blocks: after prepare none of it may reach the heap, through operator
// new or through the C allocator that JUCE's buffers call directly.
TEST(LiveFxProcessorAllocation, NothingAllocatesAfterPrepare)
{
    auto stereo = fullScaleNoise(2, 512);
    auto mono = fullScaleNoise(1, 512);
    // 1553 samples are three prepared blocks of 512 and a rest of 17, so the rack has to cope with
    // more than it was prepared for without growing a buffer.
    auto longBlock = fullScaleNoise(2, 512 * 3 + 17);
    auto cleared = fullScaleNoise(2, 512);
    cleared.clear();
    auto rack = makePreparedRack(48000.0, 512);

    LiveTransportInfo synced;
    synced.bpm = 128.0;
    synced.playing = true;
    synced.synced = true;

    AllocationCounter newCounter;
    MallocCounter mallocCounter;
    for (int round = 0; round < 3; ++round)
    {
        for (int value = 0; value < liveEffectTypeCount; ++value)
        {
            for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
            {
                // As value runs through the whole range, the remainder takes each slot through
                // each type once per round, with neighbouring slots on different types.
                rack->setSlotType(slot, static_cast<LiveEffectType>((value + slot) % liveEffectTypeCount));
                rack->setSlotValues(slot, 0.1f * static_cast<float>(slot + round), 0.9f - 0.1f * static_cast<float>(slot));
                // A slot is off in one round out of three: slot 0 in round 0, slot 2 in round 1,
                // slot 1 in round 2.
                rack->setSlotActive(slot, (slot + round) % 3 != 0);
            }
            rack->setDryWet(round == 1 ? 0.6f : 1.0f);
            for (int block = 0; block < 4; ++block)
            {
                rack->process(stereo, 512, 2, synced);
                rack->process(mono, 512, 1, {});
                rack->process(longBlock, longBlock.getNumSamples(), 2, synced);
                rack->process(cleared, 512, 2, {});
                rack->process(stereo, 0, 2, {});
                // The two synced calls cover 2065 samples, about 0.09 beat at 128 BPM, so adding 2
                // beats makes the position jump, and the synced effects must handle that without
                // allocating as well.
                synced.beatPosition += 2.0;
            }
            // Checked after each type, so that a failure names the type and round that caused it.
            // These assertions run while the counters are live, so passing ones must not allocate
            // either.
            ASSERT_EQ(newCounter.allocations(), 0u) << "type " << value << " round " << round;
            ASSERT_EQ(mallocCounter.allocations(), 0u) << "type " << value << " round " << round;
            ASSERT_EQ(newCounter.deallocations() + mallocCounter.deallocations(), 0u);
        }
        // Everything off: the slots fade out and reset on the audio thread.
        for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
            rack->setSlotActive(slot, false);
        // Eight blocks are 4096 samples, about 85 ms at 48000 Hz, for the fades to finish.
        for (int block = 0; block < 8; ++block)
            rack->process(stereo, 512, 2, {});
    }
    EXPECT_EQ(newCounter.allocations() + mallocCounter.allocations(), 0u);
}

// The processor classes on their own, as the resample render or a test would drive them.
TEST(LiveFxProcessorAllocation, TheProcessorClassesAllocateNothingAfterPrepare)
{
    auto stereo = fullScaleNoise(2, 512);
    TapeStopProcessor tape;
    BeatRepeatProcessor repeat;
    GrainScatterProcessor grains;
    VinylWarpProcessor warp;
    ResonatorProcessor resonator;
    RingModProcessor ring;
    PitchDiveProcessor dive;
    StereoSpinProcessor spin;
    LiveFxProcessor::OutputSafetyProcessor safety;
    tape.prepare(44100.0, 512, 2);
    repeat.prepare(44100.0, 512, 2);
    grains.prepare(44100.0, 512, 2);
    warp.prepare(44100.0, 512, 2);
    resonator.prepare(44100.0, 512, 2);
    ring.prepare(44100.0, 512, 2);
    dive.prepare(44100.0, 512, 2);
    spin.prepare(44100.0, 512, 2);
    safety.prepare(44100.0);

    AllocationCounter newCounter;
    MallocCounter mallocCounter;
    RhythmicSyncState sync;
    // One buffer passes through the whole chain and on into the next block, so after the first
    // block the processors work on their own earlier output.
    for (int block = 0; block < 200; ++block)
    {
        const float x = static_cast<float>(block % 10) / 9.0f;
        tape.setStopControls(x, 1.0f - x);
        tape.process(stereo, 2, 512);
        // On for 40 blocks and off for 10, so the 200 blocks run through starting and stopping
        // four times.
        repeat.setParameters(x, 1.0f, block % 50 < 40, {}, sync);
        repeat.process(stereo, 2, 512);
        grains.captureInput(stereo, 2, 512);
        grains.setControls(x, 1.0f);
        grains.render(stereo, 2, 512);
        warp.setParameters(x, x, true);
        warp.process(stereo, 2, 512);
        resonator.setParameters(x, x, true);
        resonator.process(stereo, 2, 512);
        ring.setParameters(x, x, true);
        ring.process(stereo, 2, 512);
        dive.setParameters(x, x, true);
        dive.process(stereo, 2, 512);
        spin.setParameters(x, x, true);
        spin.process(stereo, 2, 512);
        safety.process(stereo, 512, 2);
        // Resets come after blocks 59, 119 and 179, while the beat repeat is switched on, and at
        // least 20 more blocks follow each, so starting again after a reset is counted too.
        if (block % 60 == 59)
        {
            tape.fastReset();
            repeat.fastReset();
            grains.fastReset();
            warp.fastReset();
            resonator.fastReset();
            dive.fastReset();
        }
    }
    EXPECT_EQ(newCounter.allocations(), 0u);
    EXPECT_EQ(mallocCounter.allocations(), 0u);
}

} // namespace
} // namespace nolk::audio::live
