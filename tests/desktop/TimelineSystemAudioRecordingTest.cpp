// System audio in timeline takes: this platform's refusal without a sound server, a capture
// that blocks while it starts, and system audio at another rate than the recording's.
#include "tests/desktop/TimelineInputRecorderTestFixture.h"
#include "tests/support/PrivateSoundServer.h"

#include <cmath>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

using Outcome = platform::SystemAudioCaptureStartResult::Outcome;

TEST_F(TimelineInputRecorderTest, WithoutASoundServerSystemAudioFailsTheStartAndLeavesNoTakeBehind)
{
    startDevice(2);
    const nolk::test::ScopedSoundServerEnvironment noServer;
    DesktopSystemAudioCapture platformCapture;
    DesktopTimelineInputRecorder platformRecorder(*engine, platformCapture, std::make_unique<ManualDrainTimer>());
    EXPECT_FALSE(platformRecorder.start(recordings(), 48000.0,
                                        { Target { 1, "device:0", 0, 2 }, Target { 2, "system:audio", 0, 2 } }));
    EXPECT_EQ(platformRecorder.getLastError(), "System audio capture needs a running sound server (PulseAudio or "
                                               "PipeWire), and none answered: Connection refused");
    EXPECT_FALSE(platformRecorder.isRecording());
    EXPECT_TRUE(platformRecorder.getTrackRecordings().empty());
    EXPECT_TRUE(staging.files("recordings").isEmpty());
    EXPECT_FALSE(engine->isTimelineInputCaptureRequested());
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio timeline recording:"),
              std::vector<juce::String> { "Nolk Studio timeline recording: failed to start system audio capture" });
}

TEST_F(TimelineInputRecorderTest, AFailedCaptureWithoutDetailGivesTheGeneralReason)
{
    startDevice(2);
    systemAudio->nextStart = { Outcome::failed, {}, 0.0 };
    EXPECT_FALSE(recorder.start(recordings(), 48000.0, { Target { 2, "system:audio", 0, 2 } }));
    EXPECT_EQ(recorder.getLastError(), "System audio capture is unavailable.");
    EXPECT_TRUE(staging.files("recordings").isEmpty());
}

// The capture's start may block the message thread for seconds while device blocks keep
// coming. Engine capture starts only after it, so its queue (2.7 s at 48 kHz) cannot overflow
// unread and the take holds every frame captured.
TEST_F(TimelineInputRecorderTest, ACaptureThatBlocksWhileStartingLosesNoCapturedFrame)
{
    startDevice(1);
    signal = [](int, std::int64_t frame) { return static_cast<float>(frame % 100000) * 1.0e-5f; };
    engine->playSequencerTransportFromTick(0);
    systemAudio->duringStart = [this] { render(3 * 48000); }; // three seconds pass
    ASSERT_TRUE(recorder.start(recordings(), 48000.0,
                               { Target { 1, "device-mono:0", 0, 1 }, Target { 2, "system:audio", 0, 2 } }));
    const auto firstRecorded = framesFed;
    render(20 * 512);
    timer->fire();
    render(512);
    const auto result = recorder.stop();

    EXPECT_EQ(result.totalSamples, 21 * 512);
    EXPECT_EQ(result.totalSamples, engine->getTimelineInputCaptureTotalSamples());
    EXPECT_EQ(result.stretches.size(), 1u); // no gap from an overflow
    const auto take = readTake(result.tracks.at(0).file);
    ASSERT_EQ(take.frames, result.totalSamples);
    for (int frame = 0; frame < take.frames; frame += 97)
        ASSERT_EQ(take.samples.getSample(0, frame), static_cast<float>((firstRecorded + frame) % 100000) * 1.0e-5f);
}

// System audio arrives at 48 kHz into a recording at 44.1 kHz, in blocks of 441 frames (10 ms),
// the capture keeping one 10 ms block ahead.
class SystemAudioAtAnotherRateTest : public TimelineInputRecorderTest
{
protected:
    static constexpr int recordingBlock = 441;

    void record(double captureRate, int deliveredPerBlock, int blocks)
    {
        startDevice(0, 44100.0, recordingBlock);
        systemAudio->nextStart.deliveredSampleRate = captureRate;
        engine->playSequencerTransportFromTick(0);
        ASSERT_TRUE(recorder.start(recordings(), 44100.0, { Target { 4, "system:audio", 0, 2 } }));
        EXPECT_EQ(systemAudio->requestedRate, 44100.0);
        // The first drain discards what was queued before; this block stays silent.
        deliver(3000);
        render(recordingBlock, recordingBlock);
        timer->fire();
        delivered = 0;

        deliver(deliveredPerBlock);
        for (int block = 0; block < blocks; ++block)
        {
            deliver(deliveredPerBlock);
            render(recordingBlock, recordingBlock);
            timer->fire();
        }
        queuedAtEnd = capture.status().queuedSamples;
        result = recorder.stop();
        take = readTake(result.tracks.at(0).file);
    }

    // Left: a 1 kHz sine at the capture rate; right: its negative.
    void deliver(int frames)
    {
        std::vector<float> samples;
        for (int frame = 0; frame < frames; ++frame)
        {
            const float value = captured(delivered + frame);
            samples.push_back(value);
            samples.push_back(-value);
        }
        ASSERT_TRUE(systemAudio->deliverInterleaved(samples, 2));
        delivered += frames;
    }

    float captured(std::int64_t frame) const
    {
        return 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0
                                                  * static_cast<double>(frame) / captureRateOfSignal));
    }

    double captureRateOfSignal { 48000.0 };
    std::int64_t delivered { 0 };
    int queuedAtEnd { 0 };
    DesktopTimelineInputRecorder::Result result;
    RecordedTake take;
};

TEST_F(SystemAudioAtAnotherRateTest, OneSecondAt48kHzRecordedAt44100HzUsesEveryInputFrameOnce)
{
    record(48000.0, 480, 100);
    ASSERT_EQ(take.frames, 101 * recordingBlock);
    ASSERT_EQ(take.frames, result.totalSamples);
    const auto consumed = delivered - queuedAtEnd;
    EXPECT_NEAR(static_cast<double>(consumed), 48000.0, 8.0);

    // A clean 1 kHz sine at 44.1 kHz never steps further than this between two samples; a
    // dropped or repeated input frame would. The interpolation's five-sample history starts
    // as silence, so the first few samples after the onset are left out.
    const float cleanStep = 0.5f * 2.0f * static_cast<float>(std::sin(juce::MathConstants<double>::pi * 1000.0 / 44100.0));
    float largestStep = 0.0f;
    for (int frame = recordingBlock + 5; frame + 1 < take.frames; ++frame)
        largestStep = std::max(largestStep, std::abs(take.samples.getSample(0, frame + 1) - take.samples.getSample(0, frame)));
    EXPECT_LT(largestStep, cleanStep + 0.002f);
    EXPECT_GT(largestStep, cleanStep - 0.002f);
    EXPECT_NEAR(take.samples.getMagnitude(0, recordingBlock, 44100), 0.5f, 0.002f);
    for (int frame = 0; frame < take.frames; frame += 37)
        ASSERT_EQ(take.samples.getSample(1, frame), -take.samples.getSample(0, frame));
}

TEST_F(SystemAudioAtAnotherRateTest, ACaptureRateWithinOneHertzIsCopiedStraight)
{
    captureRateOfSignal = 44100.0;
    record(44100.5, recordingBlock, 20);
    ASSERT_EQ(take.frames, 21 * recordingBlock);
    for (int frame = 0; frame < 20 * recordingBlock; ++frame)
        ASSERT_EQ(take.samples.getSample(0, recordingBlock + frame), captured(frame)) << frame;
}

} // namespace
} // namespace nolk::desktop::test
