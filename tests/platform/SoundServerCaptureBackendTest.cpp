// This platform's system-audio backend against a sound server of the test's own: it records
// what is played into the default output at the rate and channel count asked for, as 32-bit
// float frames; without a server it is unsupported and says why a start fails; a server that
// ends while it records is reported once.
#include "platform/SystemAudioCaptureBackend.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace nolk::test
{
namespace
{

using namespace std::chrono_literals;
using Outcome = platform::SystemAudioCaptureStartResult::Outcome;

// Keeps what the capture thread delivers, interleaved as it came.
class CollectingSink final : public platform::SystemAudioCaptureSink
{
public:
    // Runs on the capture thread while the test's thread polls the counts, so everything it
    // touches is held under the mutex.
    void appendAudio(const platform::SystemAudioDelivery& delivery) noexcept override
    {
        const std::lock_guard hold(mutex);
        // The format is kept for each delivery, not just the first, so that a change in the middle
        // of a recording shows.
        formats.push_back(delivery.format);
        const int channels = delivery.format.channelsPerFrame;
        // Only the first buffer is read, which holds all channels only when frames are
        // interleaved; the format checks in the recording test assert that. A delivery without
        // buffers adds zeros for its frames, so the recording keeps its length.
        const auto* samples = delivery.bufferCount > 0 ? static_cast<const float*>(delivery.buffers[0].data) : nullptr;
        for (int index = 0; index < delivery.frames * channels; ++index)
            interleaved.push_back(samples != nullptr ? samples[index] : 0.0f);
    }

    void streamStoppedWithError(const juce::String& description) override
    {
        const std::lock_guard hold(mutex);
        errors.push_back(description);
    }

    // Counts single floats over all channels, not frames: 480 stereo frames add 960.
    std::size_t sampleCount() const
    {
        const std::lock_guard hold(mutex);
        return interleaved.size();
    }

    std::size_t errorCount() const
    {
        const std::lock_guard hold(mutex);
        return errors.size();
    }

    // One channel of what arrived since the tone began.
    std::vector<float> channelFromTone(int channel, int channels) const
    {
        const std::lock_guard hold(mutex);
        std::vector<float> samples;
        // Channel 1 of 2 takes the indices 1, 3, 5 and so on.
        for (std::size_t index = static_cast<std::size_t>(channel); index < interleaved.size();
             index += static_cast<std::size_t>(channels))
            samples.push_back(interleaved[index]);
        // Cuts the silence before the first sample above 0.05. If none is that loud, the result is
        // empty and the callers' size checks fail. Each channel is cut at its own onset, so two
        // channels need not line up sample for sample.
        const auto onset = firstSampleAbove(samples.data(), static_cast<std::int64_t>(samples.size()), 0.05f);
        samples.erase(samples.begin(), onset < 0 ? samples.end() : samples.begin() + onset);
        return samples;
    }

    // Not recursive: a test that holds it must not call the methods above, which lock it
    // themselves.
    mutable std::mutex mutex;
    std::vector<platform::SystemAudioSampleFormat> formats;
    std::vector<float> interleaved;
    std::vector<juce::String> errors;
};

TEST(SoundServerCaptureBackendTest, WithoutAServerItIsUnsupportedAndAStartSaysWhy)
{
    const ScopedSoundServerEnvironment noServer;
    auto backend = platform::createSystemAudioCaptureBackend();
    EXPECT_FALSE(backend->isSupported());
    CollectingSink sink;
    const auto result = backend->start(48000.0, 2, sink);
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.detail, "System audio capture needs a running sound server (PulseAudio or PipeWire), and "
                             "none answered: Connection refused");
    // Stopping after a failed start must be harmless.
    backend->stop();
    EXPECT_EQ(sink.sampleCount(), 0u);
}

struct FormatCase
{
    double rate;
    int channels;
};

TEST(SoundServerCaptureBackendTest, RecordsTheDefaultOutputAtTheRateAndChannelsAsked)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.isRunning()) << server.problem();
    const ScopedSoundServerEnvironment environment(server);
    // 1000 Hz on the left, 1500 Hz on the right, so swapped channels would fail the frequency
    // checks; the peak is 0.5.
    SoundServerTonePlayer player(server, { 1000.0, 1500.0, 0.5f });
    ASSERT_TRUE(player.isPlaying()) << player.problem();
    player.startTone();

    // One backend serves both cases, so the second also shows that it can start again after a
    // stop.
    auto backend = platform::createSystemAudioCaptureBackend();
    EXPECT_TRUE(backend->isSupported());
    for (const auto& c : { FormatCase { 48000.0, 2 }, FormatCase { 44100.0, 1 } })
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        CollectingSink sink;
        const auto result = backend->start(c.rate, c.channels, sink);
        ASSERT_EQ(result.outcome, Outcome::started) << result.detail;
        EXPECT_EQ(result.deliveredSampleRate, c.rate);
        // Four tenths of a second of the tone.
        const auto wanted = static_cast<std::size_t>(c.rate * c.channels * 0.4);
        // 38400 floats for the stereo case, 17640 for the mono one. Silence before the tone counts
        // too, hence the size checks after the cut.
        ASSERT_TRUE(waitUntil([&] { return sink.sampleCount() >= wanted; }, 60s)) << sink.sampleCount();
        backend->stop();
        // Taken right after the stop and compared again once the analysis is done, so a late
        // delivery would show.
        const auto afterStop = sink.sampleCount();

        ASSERT_FALSE(sink.formats.empty());
        for (const auto& format : sink.formats)
        {
            EXPECT_TRUE(format.linearPcm && format.floatingPoint && ! format.nonInterleaved);
            EXPECT_EQ(format.bitsPerChannel, 32);
            EXPECT_EQ(format.channelsPerFrame, c.channels);
        }
        if (c.channels == 2)
        {
            const auto left = sink.channelFromTone(0, 2);
            const auto right = sink.channelFromTone(1, 2);
            // A tenth of a second at this rate, as 4410 is for the mono case.
            ASSERT_GT(left.size(), 4800u);
            EXPECT_NEAR(sineFrequency(left.data(), static_cast<std::int64_t>(left.size()), c.rate), 1000.0, 0.5);
            EXPECT_NEAR(sineFrequency(right.data(), static_cast<std::int64_t>(right.size()), c.rate), 1500.0, 0.5);
            // A peak of 0.5 is 20 log10(0.5) = -6.02 dB. The window of 480 samples is 10 ms, ten
            // whole periods of 1000 Hz.
            EXPECT_NEAR(sinePeakDecibels(medianWindowRms(left.data(), static_cast<std::int64_t>(left.size()), 480)),
                        -6.02, 0.1);
        }
        else
        {
            // The server mixes both sides into the one channel.
            const auto mono = sink.channelFromTone(0, 1);
            ASSERT_GT(mono.size(), 4410u);
            // Only a lower bound: if the mix halves each side, two sines of peak 0.25 give an RMS
            // of 0.25.
            EXPECT_GT(medianWindowRms(mono.data(), static_cast<std::int64_t>(mono.size()), 441), 0.1);
        }
        EXPECT_EQ(sink.sampleCount(), afterStop) << "nothing arrives after stop";
        EXPECT_EQ(sink.errorCount(), 0u);
    }
}

TEST(SoundServerCaptureBackendTest, AServerThatEndsWhileRecordingIsReportedOnce)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.isRunning()) << server.problem();
    const ScopedSoundServerEnvironment environment(server);
    auto backend = platform::createSystemAudioCaptureBackend();
    CollectingSink sink;
    const auto result = backend->start(48000.0, 2, sink);
    ASSERT_EQ(result.outcome, Outcome::started) << result.detail;
    // Audio must have arrived before the kill, so that the server ends during a recording and not
    // during the start.
    ASSERT_TRUE(waitUntil([&] { return sink.sampleCount() > 0; }, 60s));

    ASSERT_TRUE(server.kill());
    ASSERT_TRUE(waitUntil([&] { return sink.errorCount() > 0; }, 60s));
    // Stopped before the errors are compared, so a second report made by the stop would be in the
    // list.
    backend->stop();
    const std::lock_guard hold(sink.mutex);
    // Comparing the whole list checks the wording and that there was one report.
    EXPECT_EQ(sink.errors, std::vector<juce::String> {
                               "The sound server stopped the system audio recording: Connection terminated" });
    EXPECT_FALSE(backend->isSupported());
}

} // namespace
} // namespace nolk::test
