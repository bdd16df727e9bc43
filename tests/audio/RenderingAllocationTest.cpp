// A busy project rendered by the device callback, and in render-ahead mode by the worker too,
// must not reach the heap from inside a render: counted on every thread while it renders.
#include "audio/engine/AudioRenderingThread.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/BusyProjectScenario.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::audio::test
{
namespace
{

constexpr double deviceRate = 48000.0;

class RenderingAllocationTest : public ::testing::TestWithParam<int>
{
};

TEST_P(RenderingAllocationTest, ABusyProjectRendersWithoutAllocating)
{
    const int mode = GetParam();
    const bool renderAhead = mode == PadAuditionEngineOptions::renderAheadMode;
    const int deviceBlock = renderAhead ? 256 : 512;
    nolk::test::TemporaryFolder folder;
    PadAuditionEngineOptions options;
    options.mode = mode;
    // The test runs the worker's steps itself between device blocks, so it never falls behind.
    options.renderAheadWorkerThread = false;
    auto engine = makeEngine(options);
    nolk::test::FakeAudioIODevice device({ deviceRate, deviceBlock, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, deviceBlock });
    driver.start();
    if (renderAhead)
    {
        engine->setRenderAheadProcessBlockSize(2048);
        ASSERT_TRUE(engine->reprepareForProcessBlockSize());
    }
    std::string error;
    ASSERT_TRUE(nolk::test::BusyProjectScenario::build(*engine, folder.folder(), deviceRate, error)) << error;

    const auto renderSeconds = [&](double seconds) {
        const int blocks = static_cast<int>(seconds * deviceRate / deviceBlock);
        for (int block = 0; block < blocks; ++block)
        {
            driver.renderBlock(deviceBlock);
            while (renderAhead && Access::stepRenderAheadWorker(*engine) == Access::RenderAheadWorkerStep::rendered)
            {
            }
        }
    };
    renderSeconds(1.0); // warm-up: every processor and snapshot taken once

    // The counters do see what a rendering thread allocates.
    const auto probeBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    {
        const ScopedAudioRenderingThread rendering;
        ::operator delete(::operator new(16)); // called by name: never elided
    }
    ASSERT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering(), probeBefore + 1);

    const auto newBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    const auto mallocBefore = nolk::test::MallocCounter::allocationsWhileRendering();
    const auto renderedBefore = Access::diagnostics(*engine).renderAheadBlocksRendered.load();
    renderSeconds(4.0);
    EXPECT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering() - newBefore, 0u);
    EXPECT_EQ(nolk::test::MallocCounter::allocationsWhileRendering() - mallocBefore, 0u);
    if (renderAhead)
    {
        // Four seconds of the worker's 2048-frame blocks, all of them played.
        EXPECT_GE(Access::diagnostics(*engine).renderAheadBlocksRendered.load() - renderedBefore, 93u);
        // The block that engaged rendered directly: none was silent.
        EXPECT_EQ(Access::diagnostics(*engine).renderAheadUnderruns.load(), 0u);
    }
    EXPECT_GT(Access::diagnostics(*engine).maxScheduledEventsSeen.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderingAllocationTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Direct" : "RenderAhead"; });

} // namespace
} // namespace nolk::audio::test
