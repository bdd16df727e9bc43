// The system-audio capture's hand-off between the backend's thread and the message thread,
// small enough to run under ThreadSanitizer: a producer thread writes while the capture starts,
// reads, stops and is destroyed over and over; and the same with this platform's backend, whose
// sound server connection's thread writes what a private sound server's output plays.
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "platform/SystemAudioCaptureBackend.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

struct ProducerRecord
{
    std::atomic<int> deliveries { 0 };
    std::atomic<bool> captureStopped { false }; // set by the test once the capture's stop returned
    std::atomic<int> deliveriesAfterStop { 0 };
};

// Delivers 256-frame stereo blocks from a thread of its own as fast as it can, and once per
// stream reports an error, as a system stream may.
class ProducingBackend final : public platform::SystemAudioCaptureBackend
{
public:
    explicit ProducingBackend(std::shared_ptr<ProducerRecord> sharedRecord) : record(std::move(sharedRecord))
    {
        samples.assign(512, 0.25f);
    }

    ~ProducingBackend() override { stop(); }

    bool isSupported() const override { return true; }
    juce::String startingDetail() const override { return "Starting."; }

    platform::SystemAudioCaptureStartResult start(double, int, platform::SystemAudioCaptureSink& sink) override
    {
        quit.store(false);
        producer = std::thread([this, &sink] {
            const platform::SystemAudioBuffer buffer { samples.data(), samples.size() * sizeof(float) };
            platform::SystemAudioDelivery delivery { &buffer, 1, {}, 256 };
            for (int block = 0; ! quit.load(); ++block)
            {
                if (record->captureStopped.load())
                    record->deliveriesAfterStop.fetch_add(1);
                sink.appendAudio(delivery);
                if (block == 3)
                    sink.streamStoppedWithError("The stream was interrupted.");
                record->deliveries.fetch_add(1);
                std::this_thread::yield();
            }
        });
        return { platform::SystemAudioCaptureStartResult::Outcome::started, {}, 0.0 };
    }

    void stop() override
    {
        quit.store(true);
        if (producer.joinable())
            producer.join();
    }

private:
    std::shared_ptr<ProducerRecord> record;
    std::vector<float> samples;
    std::atomic<bool> quit { false };
    std::thread producer;
};

// A failure guard only: the producer runs freely, so this normally returns at once.
bool waitForDeliveries(const ProducerRecord& record, int atLeast)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (record.deliveries.load() < atLeast)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SystemAudioCaptureConcurrencyTest, StartReadStopAndDestructionWhileAProducerWrites)
{
    auto record = std::make_shared<ProducerRecord>();
    juce::AudioBuffer<float> destination(2, 300);
    for (int round = 0; round < 20; ++round)
    {
        DesktopSystemAudioCapture capture(std::make_unique<ProducingBackend>(record));
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            record->captureStopped.store(false);
            ASSERT_TRUE(capture.start(cycle == 1 ? 100.0 : 48000.0, 2));
            const int before = record->deliveries.load();
            int read = 0;
            while (read < 600)
            {
                ASSERT_TRUE(waitForDeliveries(*record, before + 1));
                read += capture.read(destination);
                (void) capture.status();
            }
            EXPECT_EQ(destination.getSample(1, 0), 0.25f);

            capture.stop();
            record->captureStopped.store(true);
            const auto status = capture.status();
            EXPECT_EQ(status.queuedSamples, 0);
            EXPECT_FALSE(status.running);
        }
        // The last stream runs until the capture is destroyed.
        record->captureStopped.store(false);
        ASSERT_TRUE(capture.start(48000.0, 2));
        ASSERT_TRUE(waitForDeliveries(*record, record->deliveries.load() + 2));
    }
    EXPECT_EQ(record->deliveriesAfterStop.load(), 0);
}

TEST(SystemAudioCaptureConcurrencyTest, TheSoundServersThreadFillsTheQueueWhileItIsReadStartedAndStopped)
{
    nolk::test::PrivateSoundServer server;
    ASSERT_TRUE(server.isRunning()) << server.problem();
    const nolk::test::ScopedSoundServerEnvironment environment(server);
    // Nothing plays: the monitor delivers the server's silence all the same. (A player in this
    // process would be a second client of the server's library, whose own hand-overs between
    // its clients' threads the sanitizer cannot see.)
    juce::AudioBuffer<float> destination(2, 512);
    {
        DesktopSystemAudioCapture capture; // this platform's backend
        ASSERT_TRUE(capture.isSupported());
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            ASSERT_TRUE(capture.start(cycle == 1 ? 44100.0 : 48000.0, 2)) << capture.status().detail;
            int read = 0;
            // A tenth of a second, read as it arrives.
            ASSERT_TRUE(nolk::test::waitUntil(
                [&] {
                    read += capture.read(destination);
                    return read >= 4800 && capture.status().running;
                },
                std::chrono::seconds(60)))
                << capture.status().detail;
            capture.stop();
            EXPECT_EQ(capture.status().queuedSamples, 0);
        }
        // The last stream runs until the capture goes.
        ASSERT_TRUE(capture.start(48000.0, 2)) << capture.status().detail;
        ASSERT_TRUE(nolk::test::waitUntil([&] { return capture.status().queuedSamples > 0; }, std::chrono::seconds(60)));
    }
}

} // namespace
} // namespace nolk::desktop::test
