// A JACK device's stream without a server: a shutdown notice stops the callback on the library's
// thread, and the message thread that stops or starts the device meanwhile goes on only once that
// stop is over, so the callback is never told to start while it is still stopping.
#include "audio/devices/JackDeviceStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nolk::audio::test
{
namespace
{

// A callback whose stop takes a while and notes whether a start came in the middle of it.
class SlowStoppingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        if (stopping.load())
            startedWhileStopping = true;
    }
    void audioDeviceStopped() override
    {
        stopping = true;
        stopEntered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stopping = false;
        stops.fetch_add(1);
    }
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
    }

    std::atomic<bool> stopping { false }, stopEntered { false }, startedWhileStopping { false };
    std::atomic<int> stops { 0 };
};

TEST(JackDeviceStreamTest, AStopOrStartWaitsForTheStopAShutdownNoticeIsRunning)
{
    for (const bool startAgain : { false, true })
    {
        SCOPED_TRACE(startAgain ? "started again" : "stopped");
        auto stream = std::make_shared<JackDeviceStream>(std::vector<juce::String> {}, std::vector<juce::String> {});
        SlowStoppingCallback callback;
        stream->exchangeCallback(&callback);

        std::thread notice([&] { stream->serverLost(); });
        while (!callback.stopEntered.load())
            std::this_thread::yield();
        // As the device manager does on the message thread: a stop, then maybe a start.
        stream->exchangeCallback(nullptr);
        EXPECT_FALSE(callback.stopping.load()) << "returned in the middle of the notice's stop";
        if (startAgain)
        {
            callback.audioDeviceAboutToStart(nullptr);
            stream->exchangeCallback(&callback);
        }
        notice.join();
        EXPECT_FALSE(callback.startedWhileStopping.load());
        EXPECT_EQ(callback.stops.load(), 1) << "stopped once, by the notice";
        EXPECT_TRUE(stream->serverIsGone());
        stream->exchangeCallback(nullptr);
    }
}

} // namespace
} // namespace nolk::audio::test
