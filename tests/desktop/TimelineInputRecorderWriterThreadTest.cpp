// The recorder's default drain runs on a writer thread: a take keeps every frame while the
// message thread is busy for longer than the capture queue lasts.
#include "desktop/recording/RecordingDrainThread.h"
#include "tests/desktop/TimelineInputRecorderTestFixture.h"

#include <chrono>
#include <thread>

namespace nolk::desktop::test
{
namespace
{

// Frame f of the counter signal; exact in float, so every frame of the take can be checked.
float counter(std::int64_t frame)
{
    return static_cast<float>(frame % 65536) / 65536.0f;
}

TEST_F(TimelineInputRecorderTest, ATakeKeepsEveryFrameWhileTheMessageThreadIsBusyLongerThanTheQueueLasts)
{
    startDevice(1);
    signal = [](int, std::int64_t frame) { return counter(frame); };
    DesktopTimelineInputRecorder threaded(*engine, capture); // the application's drain
    engine->playSequencerTransportFromTick(0);
    ASSERT_TRUE(threaded.start(recordings(), 48000.0, { Target { 3, "device-mono:0", 0, 1 } }));

    // This test's thread is the message thread, and it never returns to the message loop while
    // it renders: one and a half queues' worth of frames, never more than half a queue ahead
    // of the drain (as a device at real time would be).
    constexpr std::int64_t frames = audio::TimelineInputCapture::fifoCapacity * 3 / 2;
    constexpr std::int64_t maximumLead = audio::TimelineInputCapture::fifoCapacity / 2;
    while (framesFed < frames)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (framesFed - threaded.getTotalSamples() > maximumLead)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the takes were not drained meanwhile";
            std::this_thread::yield();
        }
        render(512);
    }
    const auto result = threaded.stop();

    ASSERT_EQ(result.totalSamples, frames);
    ASSERT_EQ(result.tracks.size(), 1u);
    const auto take = readTake(result.tracks[0].file);
    ASSERT_EQ(take.frames, frames);
    std::int64_t wrong = 0;
    for (int frame = 0; frame < static_cast<int>(frames); ++frame)
        if (take.samples.getSample(0, frame) != counter(frame) || take.samples.getSample(1, frame) != counter(frame))
            ++wrong;
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace nolk::desktop::test
