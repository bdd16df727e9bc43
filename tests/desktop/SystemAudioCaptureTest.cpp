// The system-audio capture: its queue size for a rate, what it keeps and drops, how it turns
// the platform's sample formats into floats, how it reads, its states, and this platform's
// backend without a sound server.
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/SystemAudioSampleConversion.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeSystemAudioCaptureBackend.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

using Outcome = platform::SystemAudioCaptureStartResult::Outcome;

// The test and the backend share one fake state. Through it a test scripts the outcome of the next
// start, pushes audio in as the platform would, and sees what the capture asked for, although the
// backend itself has moved into the capture.
class SystemAudioCaptureTest : public ::testing::Test
{
protected:
    // Declared before the capture, because members are built in declaration order and the
    // capture's initializer hands this pointer to its backend.
    std::shared_ptr<nolk::test::FakeSystemAudioCaptureState> fake { std::make_shared<nolk::test::FakeSystemAudioCaptureState>() };
    DesktopSystemAudioCapture capture { std::make_unique<nolk::test::FakeSystemAudioCaptureBackend>(fake) };
    nolk::test::CapturingLogger logger;
};

// What a start is asked for, and the rate, channel count and queue size in frames that must come
// of it.
struct CapacityCase
{
    double askedRate;
    int askedChannels;
    double rate;
    int channels;
    int capacity;
};

// The queue holds 30 s at the rate, at least 4096 frames: filled past that, exactly its
// capacity stays queued and the rest counts as dropped.
TEST_F(SystemAudioCaptureTest, TheQueueHoldsThirtySecondsAtTheRateAndAtLeast4096Frames)
{
    // 30 s at 48000 Hz is 1440000 frames, at 44100 Hz 1323000. The last two rates sit on either
    // side of the minimum: 136 * 30 = 4080 is raised to 4096, while 137 * 30 = 4110 stands. An
    // asked rate of 0 falls back to 48000, and five channels are cut to two.
    const CapacityCase cases[] = {
        { 0.0, 2, 48000.0, 2, 1440000 },
        { 44100.0, 1, 44100.0, 1, 1323000 },
        { 136.0, 2, 136.0, 2, 4096 },
        { 137.0, 5, 137.0, 2, 4110 },
    };
    // One capture runs through all the cases without a stop between them, so each start has to
    // resize and empty the queue; frames left from the case before would spoil the exact counts.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.askedRate);
        ASSERT_TRUE(capture.start(c.askedRate, c.askedChannels));
        EXPECT_EQ(fake->requestedRate, c.rate);
        EXPECT_EQ(fake->requestedChannels, c.channels);
        const auto status = capture.status();
        EXPECT_EQ(status.sampleRate, c.rate);
        EXPECT_EQ(status.channelCount, c.channels);

        // Both counters are in frames, not single channel values: the stereo cases expect the same
        // number as rate times seconds, not twice that.
        ASSERT_TRUE(fake->deliverSilence(c.capacity + 10));
        EXPECT_EQ(capture.status().queuedSamples, c.capacity);
        EXPECT_EQ(capture.status().droppedSamples, 10);
    }
}

TEST_F(SystemAudioCaptureTest, ABlockLargerThanTheFreeSpaceKeepsWhatFitsAndCountsTheRest)
{
    // 100 Hz * 30 s is 3000 frames, so the minimum applies.
    ASSERT_TRUE(capture.start(100.0, 2)); // 4096 frames
    ASSERT_TRUE(fake->deliverSilence(4096 - 100));
    // 3996 frames are queued and 100 are free: of these 512 the queue takes 100 and drops 412. The
    // block is split, not refused whole.
    ASSERT_TRUE(fake->deliverSilence(512));
    EXPECT_EQ(capture.status().queuedSamples, 4096);
    EXPECT_EQ(capture.status().droppedSamples, 412);

    // Nothing has been read, so the queue is still full and all seven add to the count: 412 + 7 =
    // 419.
    ASSERT_TRUE(fake->deliverSilence(7)); // nothing fits
    EXPECT_EQ(capture.status().droppedSamples, 419);

    ASSERT_TRUE(capture.start(100.0, 2)); // a new start counts afresh
    EXPECT_EQ(capture.status().queuedSamples, 0);
    EXPECT_EQ(capture.status().droppedSamples, 0);
}

TEST_F(SystemAudioCaptureTest, ReadFillsTheFirstTwoChannelsAndClearsTheOthers)
{
    ASSERT_TRUE(capture.start(48000.0, 2));
    // More channels than the stream has and more frames than will be queued. The 9.0 marks samples
    // that the read has not written.
    juce::AudioBuffer<float> destination(4, 8);
    for (int channel = 0; channel < 4; ++channel)
        juce::FloatVectorOperations::fill(destination.getWritePointer(channel), 9.0f, 8);
    EXPECT_EQ(capture.read(destination), 0); // nothing queued

    // Three stereo frames: left is 0.1, 0.2, 0.3 and right is their negatives.
    ASSERT_TRUE(fake->deliverInterleaved({ 0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f }, 2));
    // The result is the number of frames read, here the three that were queued and not the eight
    // that would fit.
    ASSERT_EQ(capture.read(destination), 3);
    EXPECT_EQ(destination.getSample(0, 2), 0.3f);
    EXPECT_EQ(destination.getSample(1, 0), -0.1f);
    for (int channel = 2; channel < 4; ++channel)
    {
        // Channels the stream can't fill are silenced, but just over the frames read. What lies
        // after them keeps its old content, so a caller must go by the returned count.
        EXPECT_EQ(destination.getMagnitude(channel, 0, 3), 0.0f);
        EXPECT_EQ(destination.getSample(channel, 3), 9.0f); // beyond the frames read
    }
    // Reading takes the frames out of the queue; a second read finds nothing.
    EXPECT_EQ(capture.read(destination), 0);
    EXPECT_EQ(capture.status().queuedSamples, 0);
}

TEST_F(SystemAudioCaptureTest, AMonoStreamReachesBothSides)
{
    ASSERT_TRUE(capture.start(44100.0, 1));
    // With one channel each value is a frame of its own, so two values make two frames, and each
    // is copied to left and right.
    ASSERT_TRUE(fake->deliverInterleaved({ 0.25f, -0.5f }, 1));
    juce::AudioBuffer<float> destination(2, 4);
    ASSERT_EQ(capture.read(destination), 2);
    EXPECT_EQ(destination.getSample(0, 1), -0.5f);
    EXPECT_EQ(destination.getSample(1, 1), -0.5f);
    EXPECT_EQ(destination.getSample(1, 0), 0.25f);
}

// --- Sample conversion ----------------------------------------------------------------------

struct ConversionCase
{
    const char* name;
    platform::SystemAudioSampleFormat format;
    // Passed on as the delivery's count, which may be lower than the number of buffers the test
    // has filled in.
    int bufferCount;      // of the buffers below
    // The second buffer then has a null data pointer but still states its full byte size, so the
    // size alone can't show that the data is missing.
    bool secondBufferNull;
    float left;           // expected at frame 1
    float right;
};

// Two frames of source data for each layout: interleaved L R L R, or one buffer per channel.
TEST(SystemAudioSampleConversionTest, FormatsLayoutsAndMissingData)
{
    const std::vector<float> floatInterleaved { 0.1f, 0.2f, 0.3f, 0.4f };
    // Full scale is 32768: 16384 becomes 0.5 and -8192 becomes -0.25. Frame 0 is zero, so reading
    // the wrong frame shows.
    const std::vector<std::int16_t> intInterleaved { 0, 0, 16384, -8192 };
    const std::vector<float> floatLeft { 0.5f, 0.6f };
    const std::vector<float> floatRight { -0.5f, -0.6f };

    // A default format is interleaved 32-bit float. The others are copies with a field or two
    // changed, some of them copies of a changed one: int24 comes from int16, and noChannelCount
    // from planar.
    platform::SystemAudioSampleFormat float32;
    platform::SystemAudioSampleFormat int16 = float32;
    int16.floatingPoint = false;
    int16.bitsPerChannel = 16;
    platform::SystemAudioSampleFormat int24 = int16;
    int24.bitsPerChannel = 24;
    platform::SystemAudioSampleFormat notPcm = float32;
    notPcm.linearPcm = false;
    platform::SystemAudioSampleFormat float64 = float32;
    float64.bitsPerChannel = 64;
    platform::SystemAudioSampleFormat planar = float32;
    planar.nonInterleaved = true;
    platform::SystemAudioSampleFormat noChannelCount = planar;
    noChannelCount.channelsPerFrame = 0;

    // Formats that can't be converted give silence, not an error. In the planar layout a missing
    // second buffer makes the sound mono on both sides, whereas a second buffer without data
    // silences the right side alone. With no channel count the second buffer is ignored, even
    // though it is there.
    const ConversionCase cases[] = {
        { "32-bit float, interleaved", float32, 1, false, 0.3f, 0.4f },
        { "16-bit integer", int16, 1, false, 0.5f, -0.25f },
        { "24-bit integer", int24, 1, false, 0.0f, 0.0f },
        { "not linear PCM", notPcm, 1, false, 0.0f, 0.0f },
        { "64-bit float", float64, 1, false, 0.0f, 0.0f },
        { "non-interleaved", planar, 2, false, 0.6f, -0.6f },
        { "non-interleaved without a second buffer", planar, 1, false, 0.6f, 0.6f },
        { "non-interleaved, second data pointer missing", planar, 2, true, 0.6f, 0.0f },
        { "no channel count counts as one", noChannelCount, 2, false, 0.6f, 0.6f },
        { "no buffers", float32, 0, false, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<platform::SystemAudioBuffer> buffers;
        // Asked first, because the planar formats are floating point too and would otherwise get
        // the interleaved data.
        if (c.format.nonInterleaved)
            buffers = { { floatLeft.data(), floatLeft.size() * sizeof(float) },
                        { c.secondBufferNull ? nullptr : floatRight.data(), floatRight.size() * sizeof(float) } };
        else if (c.format.floatingPoint)
            buffers = { { floatInterleaved.data(), floatInterleaved.size() * sizeof(float) } };
        else
            buffers = { { intInterleaved.data(), intInterleaved.size() * sizeof(std::int16_t) } };
        // The delivery points into the vector above, which therefore has to outlive the
        // conversion.
        platform::SystemAudioDelivery delivery { buffers.data(), c.bufferCount, c.format, 2 };

        // Neither silence nor any expected value is 9.0, so the checks show that silence is really
        // written and that the slot after the one frame asked for is left alone.
        float left[2] = { 9.0f, 9.0f };
        float right[2] = { 9.0f, 9.0f };
        convertSystemAudio(delivery, 1, left, right, 1); // source frame 1 into the first slot
        EXPECT_EQ(left[0], c.left);
        EXPECT_EQ(right[0], c.right);
        EXPECT_EQ(left[1], 9.0f);
    }
}

TEST(SystemAudioSampleConversionTest, SamplesBeyondABufferReadAsSilence)
{
    const std::vector<float> oneFrame { 0.7f, -0.7f };
    const platform::SystemAudioBuffer buffer { oneFrame.data(), oneFrame.size() * sizeof(float) };
    // The buffer's eight bytes hold one stereo float frame. The byte size limits what is read, not
    // the frame count the delivery claims.
    const platform::SystemAudioDelivery delivery { &buffer, 1, {}, 3 }; // claims three frames
    float left[3] = {};
    float right[3] = {};
    convertSystemAudio(delivery, 0, left, right, 3);
    EXPECT_EQ(left[0], 0.7f);
    EXPECT_EQ(right[0], -0.7f);
    EXPECT_EQ(left[2], 0.0f);
    EXPECT_EQ(right[1], 0.0f);
}

// --- States ---------------------------------------------------------------------------------

TEST(SystemAudioPermissionDetailTest, FindsThePermissionPhrasesInAnyCase)
{
    // Both spellings count, but "authorised" without the "not" does not.
    const std::pair<const char*, bool> cases[] = {
        { "The user declined PERMISSION.", true },  { "Access Denied", true },
        { "Not Authorized to capture", true },      { "app is NOT AUTHORISED", true },
        { "The display went away.", false },        { "authorised", false },
        { "", false },
    };
    for (const auto& [detail, expected] : cases)
        EXPECT_EQ(isPermissionDeniedDetail(detail), expected) << detail;
}

TEST_F(SystemAudioCaptureTest, AStartedStreamIsActiveAndLogsItsFormat)
{
    EXPECT_TRUE(capture.isSupported());
    EXPECT_EQ(capture.status().state, "IDLE");
    // Available before the first start: until one fails, a supported capture counts as usable.
    EXPECT_TRUE(capture.status().available);

    ASSERT_TRUE(capture.start(48000.0, 2));
    const auto status = capture.status();
    EXPECT_EQ(status.state, "ACTIVE");
    EXPECT_EQ(status.detail, "System audio capture active.");
    EXPECT_TRUE(status.running);
    EXPECT_TRUE(status.available);
    // Compared as a whole list, so a second line from the same start would fail the test as well.
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio system audio capture:"),
              std::vector<juce::String> { "Nolk Studio system audio capture: active sampleRate=48000.0 channels=2" });

    capture.stop();
    EXPECT_EQ(capture.status().state, "IDLE");
    EXPECT_FALSE(capture.status().running);
    EXPECT_FALSE(fake->running());
}

// A stream whose own rate differs from the one asked for reports the rate it delivers.
TEST_F(SystemAudioCaptureTest, TheStatusShowsTheRateTheStreamDelivers)
{
    // The backend's answer to the start replaces the asked rate in the status, so a reader of the
    // queue has to take the rate from there.
    fake->nextStart.deliveredSampleRate = 44100.0;
    ASSERT_TRUE(capture.start(48000.0, 2));
    EXPECT_EQ(capture.status().sampleRate, 44100.0);
}

struct FailureCase
{
    Outcome outcome;
    const char* detail;
    const char* state;
    // Set by the outcome or by the wording of the detail, so it can be true while the state is
    // ERROR.
    bool permissionDenied;
};

TEST_F(SystemAudioCaptureTest, AFailedStartReportsItsStateAndAStopKeepsTheReason)
{
    // The first case is denied by its outcome, as its detail has no permission phrase; the second
    // by its words alone. The time-out mentions permission as well but doesn't count as denied,
    // since it leaves that open.
    const FailureCase cases[] = {
        { Outcome::permissionDenied, "Allow the capture in the system settings.", "PERMISSION_DENIED", true },
        { Outcome::failed, "The operation is Not Authorised.", "ERROR", true },
        { Outcome::failed, "No display is available.", "ERROR", false },
        { Outcome::timedOut, "Timed out; permission unknown.", "ERROR", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.detail);
        // The cases share the logger, and the line from the first one would be counted again in
        // the later ones.
        logger.clear();
        fake->nextStart = { c.outcome, c.detail, 0.0 };
        EXPECT_FALSE(capture.start(48000.0, 2));
        auto status = capture.status();
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.detail, c.detail);
        EXPECT_EQ(status.permissionDenied, c.permissionDenied);
        EXPECT_FALSE(status.available);
        EXPECT_FALSE(status.running);
        EXPECT_FALSE(fake->running());
        // The log line follows the outcome, not the wording: the second case sets the flag without
        // logging a denial.
        EXPECT_EQ(logger.linesStartingWith("Nolk Studio system audio capture: permission denied").size(),
                  c.outcome == Outcome::permissionDenied ? 1u : 0u);

        // A stop resets the state to IDLE but not the reason, the flag or the availability, so the
        // cause of the failure can still be shown afterwards.
        capture.stop();
        status = capture.status();
        EXPECT_EQ(status.state, "IDLE");
        EXPECT_EQ(status.detail, c.detail);
        EXPECT_EQ(status.permissionDenied, c.permissionDenied);
        EXPECT_FALSE(status.available);
    }
}

TEST_F(SystemAudioCaptureTest, AStreamThatStopsWithAnErrorShowsIt)
{
    ASSERT_TRUE(capture.start(48000.0, 2));
    // The backend reports this by itself, after a start that succeeded. Unlike a failed start it
    // leaves the capture available, and the rate and channel count stay readable.
    fake->sink->streamStoppedWithError("Screen capture permission was revoked.");
    const auto status = capture.status();
    EXPECT_EQ(status.state, "ERROR");
    EXPECT_TRUE(status.available);
    EXPECT_FALSE(status.running);
    // Derived from the word "permission" in the detail, as a stream error carries no outcome.
    EXPECT_TRUE(status.permissionDenied);
    EXPECT_EQ(status.sampleRate, 48000.0);
    EXPECT_EQ(status.channelCount, 2);
}

// Whether the system's capture answers is asked again when a start fails, for a capture that
// went away; a time-out keeps the last answer, since the caller already waited long enough.
TEST_F(SystemAudioCaptureTest, AStartTellsAgainWhetherTheSystemCaptureAnswers)
{
    ASSERT_TRUE(capture.isSupported());
    fake->supported = false;
    fake->nextStart = { Outcome::timedOut, "Timed out.", 0.0 };
    EXPECT_FALSE(capture.start(48000.0, 2));
    // The fake already says unsupported, so this true is the remembered answer.
    EXPECT_TRUE(capture.isSupported());

    fake->nextStart = { Outcome::failed, "Nothing answered.", 0.0 };
    EXPECT_FALSE(capture.start(48000.0, 2));
    EXPECT_FALSE(capture.isSupported());
    EXPECT_FALSE(capture.status().supported);
    // A stop doesn't bring support back; the answer from the failed start stands.
    capture.stop();
    EXPECT_FALSE(capture.status().supported);

    // It answers again: the start succeeds and the queue takes what arrives.
    fake->nextStart = { Outcome::started, {}, 0.0 };
    // The test has not set fake->supported back to true: a start that succeeds is itself the proof
    // that the system's capture answers.
    ASSERT_TRUE(capture.start(48000.0, 2));
    EXPECT_TRUE(capture.isSupported());
    EXPECT_TRUE(capture.status().supported);
    ASSERT_TRUE(fake->deliverSilence(64));
    EXPECT_EQ(capture.status().queuedSamples, 64);
}

// Without a sound server this platform's capture is unsupported and every start says why.
TEST(PlatformSystemAudioCaptureTest, WithoutASoundServerItIsUnsupportedAndEveryStartFailsWithTheReason)
{
    // Has to exist before the capture, which already asks for a sound server while it is made, and
    // it is destroyed after it.
    const nolk::test::ScopedSoundServerEnvironment noServer;
    DesktopSystemAudioCapture capture;
    EXPECT_FALSE(capture.isSupported());
    auto status = capture.status();
    EXPECT_FALSE(status.supported);
    EXPECT_FALSE(status.available);
    EXPECT_FALSE(status.running);
    EXPECT_FALSE(status.permissionDenied);
    // Missing support alone is not an error state; that comes with the first start that fails.
    EXPECT_EQ(status.state, "IDLE");

    EXPECT_FALSE(capture.start(48000.0, 2));
    status = capture.status();
    EXPECT_EQ(status.state, "ERROR");
    EXPECT_EQ(status.detail, "System audio capture needs a running sound server (PulseAudio or PipeWire), and none "
                             "answered: Connection refused");
    EXPECT_FALSE(status.supported);
    EXPECT_FALSE(status.available);
    EXPECT_FALSE(status.running);
    // A refused connection is not a permission problem, in spite of the word "refused".
    EXPECT_FALSE(status.permissionDenied);

    // Reading after a failed start is allowed and returns no frames.
    juce::AudioBuffer<float> destination(2, 16);
    EXPECT_EQ(capture.read(destination), 0);
}

} // namespace
} // namespace nolk::desktop::test
