/*
 * Checks that the insert processor leaves the heap alone while it runs, by counting allocations on
 * the current thread. Each test builds its buffers and processor first and creates the counter
 * afterwards, so that setup is not counted. The first test shows that the counter does register a
 * vector's growth, without which the zero counts in the others would prove nothing.
 */
#include "tests/audio/KvistEffectProcessorTestFixture.h"
#include "tests/support/AllocationCounter.h"

#include <vector>

namespace nolk::audio::kvist::test
{
namespace
{

using nolk::test::AllocationCounter;

TEST(KvistEffectProcessorAllocation, TheCounterSeesAnAllocation)
{
    AllocationCounter counter(AllocationCounter::Scope::currentThread);
    std::vector<float> grown;
    grown.resize(1024);
    EXPECT_GT(counter.allocations(), 0u);
    EXPECT_EQ(grown.size(), 1024u);
}

// Stereo, mono and over-long blocks, parameter and coefficient changes, type changes and
// resets: after `prepare`, none of it may touch the heap.
TEST(KvistEffectProcessorAllocation, NothingAllocatesAfterPrepare)
{
    auto stereo = noise(2, testBlockSize);
    auto mono = noise(1, testBlockSize);
    // The processor is prepared for two channels of `testBlockSize`, so these buffers fall below,
    // beyond and outside that: one channel, over four times the length, three channels and no
    // samples.
    auto longStereo = noise(2, 4 * testBlockSize + 100);
    auto threeChannels = noise(3, testBlockSize);
    auto empty = silence(2, 0);

    KvistEffectProcessor processor;
    processor.prepare(testSampleRate, testBlockSize, 2);

    AllocationCounter counter(AllocationCounter::Scope::currentThread);
    // The second pass comes back to each type after the others have run, with the first parameter
    // at 0.3 instead of 0.7.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The range includes `insertEffectTypeCount` itself.
        for (int value = 0; value < static_cast<int>(domain::insertEffectTypeCount) + 1; ++value)
        {
            const auto type = static_cast<InsertEffectType>(value);
            processor.setType(type);
            auto params = domain::defaultInsertEffectParams(type);
            params[0] = pass == 0 ? 0.7f : 0.3f;
            setParams(processor, params);
            processor.setTempo(100.0 + value);

            processor.process(stereo);
            processor.process(stereo);
            processor.process(mono);
            processor.process(stereo);
            processor.process(longStereo);
            processor.process(threeChannels);
            processor.process(empty);

            // Every knob moves, so the equalisers remake their coefficients on each block.
            for (int step = 0; step < 4; ++step)
            {
                setParams(processor, { 0.2f * step, 0.9f - 0.2f * step, 0.1f + 0.2f * step, 0.5f, 0.25f * step });
                processor.process(step % 2 == 0 ? stereo : mono);
            }
            processor.resetState();
            processor.process(mono);

            // The counts run on from the counter's creation, so checking after each type stops at
            // the first one that touches the heap and names it.
            ASSERT_EQ(counter.allocations(), 0u) << "type " << value << " pass " << pass;
            ASSERT_EQ(counter.deallocations(), 0u) << "type " << value << " pass " << pass;
        }
    }
}

// `prepare` is never called here, yet changing type, setting a parameter and processing must still
// not allocate.
TEST(KvistEffectProcessorAllocation, AnUnpreparedProcessorAllocatesNothing)
{
    auto stereo = noise(2, testBlockSize);
    KvistEffectProcessor processor;

    AllocationCounter counter(AllocationCounter::Scope::currentThread);
    for (auto type : { InsertEffectType::delay, InsertEffectType::tapeDelay, InsertEffectType::flanger, InsertEffectType::eqLow })
    {
        processor.setType(type);
        processor.setParam(0, 0.8f);
        processor.process(stereo);
    }
    EXPECT_EQ(counter.allocations(), 0u);
}

} // namespace
} // namespace nolk::audio::kvist::test
