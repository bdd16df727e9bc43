// The recorder's live peaks read on the message thread while its writer thread drains, small
// enough to run under ThreadSanitizer: a device thread renders input blocks, the writer thread
// writes the take and hands its new peaks over, and the test thread reads them over and over.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/FakeSystemAudioCaptureBackend.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nolk::test
{
namespace
{

TEST(LiveTakePeaksHandOverTest, PeaksReadWhileTheWriterThreadDrainsAreWholeAndInStepWithTheirSamples)
{
    constexpr int blocks = 300;
    constexpr int blockFrames = 512;
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    audio::PadAuditionEngineTestAccess::drainAudioCommands(*engine, true);
    nolk::test::FakeAudioIODevice device(nolk::test::FakeAudioDeviceSetup { 48000.0, blockFrames, 2, 1 });
    nolk::test::OfflineAudioDriver driver(*engine, device, nolk::test::OfflineDriverBuffers { 2, 1, blockFrames });
    driver.start();
    desktop::DesktopSystemAudioCapture capture(std::make_unique<nolk::test::FakeSystemAudioCaptureBackend>(
        std::make_shared<nolk::test::FakeSystemAudioCaptureState>()));
    nolk::test::TemporaryFolder staging;
    desktop::DesktopTimelineInputRecorder recorder(*engine, capture); // drains on its own writer thread

    engine->playSequencerTransportFromTick(0);
    ASSERT_TRUE(recorder.start(staging.file("recordings"), 48000.0, { { 3, "device-mono:0", 0, 1 } }));
    std::atomic<bool> rendered { false };
    std::thread deviceThread([&] {
        for (int block = 0; block < blocks; ++block)
        {
            juce::FloatVectorOperations::fill(driver.input().getWritePointer(0), 0.5f, blockFrames);
            driver.renderBlock(blockFrames);
            // About four times real time: the capture queue never fills.
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
        }
        rendered = true;
    });

    std::int64_t lastSamples = 0;
    int reads = 0;
    bool wholeAndInStep = true;
    while (!rendered.load() || reads == 0)
    {
        const auto& view = recorder.liveTakes();
        ++reads;
        if (view.takes.size() != 1)
        {
            wholeAndInStep = false;
            break;
        }
        wholeAndInStep = wholeAndInStep && view.takes[0].audioTrackId == 3 && view.totalSamples >= lastSamples
                         && view.takes[0].peaks.size() == static_cast<std::size_t>(view.totalSamples / 1024);
        for (const auto& peak : view.takes[0].peaks)
            wholeAndInStep = wholeAndInStep && peak.min == 0.5f && peak.max == 0.5f;
        lastSamples = view.totalSamples;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    deviceThread.join();
    EXPECT_TRUE(wholeAndInStep) << "after " << reads << " reads";

    const auto result = recorder.stop();
    EXPECT_EQ(result.totalSamples, static_cast<std::int64_t>(blocks) * blockFrames);
    EXPECT_GE(result.totalSamples, lastSamples);
    driver.stop();
}

} // namespace
} // namespace nolk::test
