// A busy project rendered by the device callback, and in render-ahead mode by the worker too,
// must not reach the heap from inside a render: counted on every thread while it renders.
#include "audio/engine/AudioRenderingThread.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/support/BusyProjectScenario.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    const int deviceBlock = mode == PadAuditionEngineOptions::renderAheadMode ? 256 : 512;
    nolk::test::TemporaryFolder folder;
    PadAuditionEngineOptions options;
    options.mode = mode;
    auto engine = makeEngine(options);
    nolk::test::FakeAudioIODevice device({ deviceRate, deviceBlock, 2, 0 });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, deviceBlock });
    driver.start();
    if (mode == PadAuditionEngineOptions::renderAheadMode)
    {
        engine->setRenderAheadProcessBlockSize(2048);
        ASSERT_TRUE(engine->reprepareForProcessBlockSize());
    }
    std::string error;
    ASSERT_TRUE(nolk::test::BusyProjectScenario::build(*engine, folder.folder(), deviceRate, error)) << error;

    const auto renderSeconds = [&](double seconds, bool paced) {
        const int blocks = static_cast<int>(seconds * deviceRate / deviceBlock);
        auto deadline = std::chrono::steady_clock::now();
        for (int block = 0; block < blocks; ++block)
        {
            driver.renderBlock(deviceBlock);
            deadline += std::chrono::microseconds(static_cast<long long>(deviceBlock * 1e6 / deviceRate));
            if (paced)
                std::this_thread::sleep_until(deadline);
        }
    };
    const bool paced = mode == PadAuditionEngineOptions::renderAheadMode; // the worker needs time
    renderSeconds(1.0, paced); // warm-up: every processor and snapshot taken once

    // The counters do see what a rendering thread allocates.
    const auto probeBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    {
        const ScopedAudioRenderingThread rendering;
        ::operator delete(::operator new(16)); // called by name: never elided
    }
    ASSERT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering(), probeBefore + 1);

    const auto newBefore = nolk::test::AllocationCounter::allocationsWhileRendering();
    const auto mallocBefore = nolk::test::MallocCounter::allocationsWhileRendering();
    renderSeconds(4.0, paced);
    EXPECT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering() - newBefore, 0u);
    EXPECT_EQ(nolk::test::MallocCounter::allocationsWhileRendering() - mallocBefore, 0u);
    if (mode == PadAuditionEngineOptions::renderAheadMode)
    {
        EXPECT_GT(Access::diagnostics(*engine).renderAheadBlocksRendered.load(), 0u);
    }
    EXPECT_GT(Access::diagnostics(*engine).maxScheduledEventsSeen.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderingAllocationTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Direct" : "RenderAhead"; });

} // namespace
} // namespace nolk::audio::test
