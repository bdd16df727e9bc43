/*
 * Checks how a decode turns an audio file into min/max peaks, the coarser levels above them and
 * the facts reported beside them. A test describes a signal as a function of channel and frame,
 * writes it as a WAV file into the fixture's temporary folder, decodes it and compares the result
 * with values worked out from the same signal. A successful decode puts the base peaks in the
 * front level. A failed or cancelled one leaves the levels empty, so the tests assert on that
 * before they read front().
 */
#include "audio/waveform/WaveformPeakDecoder.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace nolk::audio
{
namespace
{

using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// 32 bits per sample let levels above 1.0, infinity and NaN reach the decoder, and keep the ramp's
// values exact enough to compare with EXPECT_EQ.
GeneratedAudio floatAudio(std::int64_t frames, int channels, nolk::test::SampleGenerator sample, double rate = 48000.0)
{
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numChannels = channels;
    audio.numFrames = frames;
    audio.bitsPerSample = 32;
    audio.sample = std::move(sample);
    return audio;
}

// A mono ramp whose sample at frame f is f / frames: every peak's range shows which frames
// it covered.
nolk::test::SampleGenerator ramp(std::int64_t frames)
{
    return [frames](int, std::int64_t frame) { return static_cast<float>(frame) / static_cast<float>(frames); };
}

class WaveformPeakDecoderTest : public testing::Test
{
protected:
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    // A failed write is recorded and the test goes on with the path.
    juce::File write(const juce::String& name, const GeneratedAudio& audio)
    {
        const auto file = folder.file(name);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    nolk::test::TemporaryFolder folder;
};

struct SpreadCase
{
    std::int64_t frames;
    int basePeakCount;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpreadCase. Without it a failing case is printed as raw bytes.
void PrintTo(const SpreadCase& testCase, std::ostream* stream)
{
    *stream << testCase.frames << " frames, " << testCase.basePeakCount << " peaks";
}

class WaveformPeakDecoderSpreadTest : public WaveformPeakDecoderTest, public testing::WithParamInterface<SpreadCase>
{
};

TEST_P(WaveformPeakDecoderSpreadTest, GivesEachPeakTheFramesThatMapToIt)
{
    const auto [frames, basePeakCount] = GetParam();
    const auto file = write("ramp.wav", floatAudio(frames, 1, ramp(frames)));

    const auto result = WaveformPeakDecoder::decode(file, basePeakCount, {});

    ASSERT_FALSE(result.levels.empty()) << result.errorReason;
    // The wanted count is raised to at least 1 and capped at the number of frames: 0 and -4 give
    // one peak, 2048 over 1000 frames gives 1000. No peak is then left without a frame.
    const auto count = std::min<std::int64_t>(std::max(basePeakCount, 1), frames);
    const auto& peaks = result.levels.front();
    ASSERT_EQ(static_cast<std::int64_t>(peaks.size()), count);

    // Frame f belongs to peak f x count / frames: peak i runs from the first frame mapping to it
    // to the last.
    std::int64_t firstFrame = 0;
    for (std::int64_t i = 0; i < count; ++i)
    {
        std::int64_t lastFrame = firstFrame;
        // With 1000 frames and 3 peaks, frame 333 maps to 999 / 1000 = 0 and frame 334 to 1002 /
        // 1000 = 1, so peak 0 covers 0 to 333, peak 1 covers 334 to 666 and peak 2 covers 667 to
        // 999.
        while (lastFrame + 1 < frames && (lastFrame + 1) * count / frames == i)
            ++lastFrame;
        // The ramp only rises, so a peak's min is its first frame and its max its last. The
        // division is the one ramp() does, which is why exact equality holds.
        EXPECT_EQ(peaks[static_cast<std::size_t>(i)].min, static_cast<float>(firstFrame) / static_cast<float>(frames))
            << "peak " << i;
        EXPECT_EQ(peaks[static_cast<std::size_t>(i)].max, static_cast<float>(lastFrame) / static_cast<float>(frames))
            << "peak " << i;
        firstFrame = lastFrame + 1;
    }
    // The last peak has to end on the last frame, so no frames are left over.
    EXPECT_EQ(firstFrame, frames);

    EXPECT_EQ(result.sourceLengthSamples, frames);
    EXPECT_EQ(result.sampleRate, 48000.0);
    EXPECT_EQ(result.numChannels, 1);
    EXPECT_TRUE(result.errorReason.isEmpty());
    EXPECT_FALSE(result.cancelled);
}

// With 70001 frames over 70000 peaks, only peak 0 gets two frames (0 and 1). The products there
// reach 70000 x 70000 = 4.9e9, beyond 32 bits, so the mapping needs 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(Spreads, WaveformPeakDecoderSpreadTest,
                         testing::Values(SpreadCase { 1000, 10 }, SpreadCase { 1000, 3 }, SpreadCase { 1000, 2048 },
                                         SpreadCase { 1000, 0 }, SpreadCase { 1000, -4 }, SpreadCase { 1, 2048 },
                                         // Several reading blocks, peaks across their edges.
                                         SpreadCase { 100000, 7 }, SpreadCase { 100000, 2048 },
                                         SpreadCase { 70001, 70000 }));

TEST_F(WaveformPeakDecoderTest, AShortFileGivesOnePeakPerSampleAndTheWholePyramid)
{
    const auto file = write("short.wav", floatAudio(1000, 1, ramp(1000)));
    const auto result = WaveformPeakDecoder::decode(file, 2048, {});

    std::vector<std::size_t> sizes;
    for (const auto& level : result.levels)
        sizes.push_back(level.size());
    // 2048 peaks are asked for but only 1000 frames exist, so the base has 1000. Each further
    // level halves, rounding up: 125 becomes 63.
    EXPECT_EQ(sizes, (std::vector<std::size_t> { 1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1 }));
    ASSERT_EQ(result.levels.back().size(), 1u);
    EXPECT_EQ(result.levels.back()[0], (WaveformPeak { 0.0f, 999.0f / 1000.0f }));
}

TEST_F(WaveformPeakDecoderTest, SilenceGivesZeroPeaks)
{
    GeneratedAudio silence;
    silence.numFrames = 5000;
    const auto result = WaveformPeakDecoder::decode(write("silence.wav", silence), 64, {});

    ASSERT_FALSE(result.levels.empty());
    for (const auto& peak : result.levels.front())
        EXPECT_EQ(peak, (WaveformPeak { 0.0f, 0.0f }));
}

// Loud audio draws at full scale; what is no audio at all (infinite, or beyond +96 dBFS as in a
// damaged file) draws as the silence it plays as.
TEST_F(WaveformPeakDecoderTest, FullScaleAndBeyondGiveMinusOneAndOneAndDamageGivesSilence)
{
    // The sign flips on each frame, so a peak of 4000 / 16 = 250 frames sees both +level and
    // -level.
    const auto square = [](float level) {
        return [level](int, std::int64_t frame) { return frame % 2 == 0 ? level : -level; };
    };
    // +96 dBFS is a factor of about 63096: 60000 lies just below it and is clamped to full scale,
    // while 2.6e38 is a finite float far above it and counts as damage.
    const struct
    {
        float level;
        WaveformPeak drawn;
    } cases[] = {
        { 1.0f, { -1.0f, 1.0f } },
        { 1.5f, { -1.0f, 1.0f } },
        { 60000.0f, { -1.0f, 1.0f } },
        { 2.6e38f, { 0.0f, 0.0f } },
        { std::numeric_limits<float>::infinity(), { 0.0f, 0.0f } },
    };
    for (const auto& testCase : cases)
    {
        const auto result =
            WaveformPeakDecoder::decode(write("loud.wav", floatAudio(4000, 2, square(testCase.level))), 16, {});
        ASSERT_FALSE(result.levels.empty()) << testCase.level;
        for (const auto& peak : result.levels.front())
            EXPECT_EQ(peak, testCase.drawn) << testCase.level;
    }
}

TEST_F(WaveformPeakDecoderTest, EveryChannelWidensThePeaks)
{
    // The left channel is silent; the right one holds the whole signal.
    const auto file = write("right.wav", floatAudio(4800, 2, [](int channel, std::int64_t frame) {
                                return channel == 1 ? (frame % 2 == 0 ? 0.5f : -0.25f) : 0.0f;
                            }));
    const auto result = WaveformPeakDecoder::decode(file, 8, {});

    ASSERT_FALSE(result.levels.empty());
    // The peak joins the channels' ranges. Reading only the left one would give 0 and 0, and
    // averaging the two would give -0.125 and 0.25.
    for (const auto& peak : result.levels.front())
        EXPECT_EQ(peak, (WaveformPeak { -0.25f, 0.5f }));
    EXPECT_EQ(result.numChannels, 2);
}

TEST_F(WaveformPeakDecoderTest, NotANumberReadsAsSilence)
{
    const auto file = write("nan.wav", floatAudio(100, 1, [](int, std::int64_t) {
                                return std::numeric_limits<float>::quiet_NaN();
                            }));
    const auto result = WaveformPeakDecoder::decode(file, 4, {});

    ASSERT_FALSE(result.levels.empty());
    // Comparisons with NaN are false, so it can slip through a plain clamp or min/max. The peaks
    // have to be real numbers within full scale.
    for (const auto& peak : result.levels.front())
    {
        EXPECT_FALSE(std::isnan(peak.min));
        EXPECT_FALSE(std::isnan(peak.max));
        EXPECT_GE(peak.min, -1.0f);
        EXPECT_LE(peak.max, 1.0f);
    }
}

TEST_F(WaveformPeakDecoderTest, FilesWithoutAudioFail)
{
    const auto notAudio = folder.file("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("no RIFF here"));
    GeneratedAudio empty;
    empty.numFrames = 0;

    // Text instead of audio, a WAV file with no frames and a path that does not exist all end in
    // the same error, with length and channel count left at 0.
    for (const auto& file : { notAudio, write("empty.wav", empty), folder.file("absent.wav") })
    {
        const auto result = WaveformPeakDecoder::decode(file, 2048, {});
        EXPECT_TRUE(result.levels.empty()) << file.getFileName();
        EXPECT_EQ(result.errorReason, "shared JUCE registry reader failed") << file.getFileName();
        EXPECT_EQ(result.sourceLengthSamples, 0);
        EXPECT_EQ(result.numChannels, 0);
        EXPECT_FALSE(result.cancelled);
    }
}

TEST_F(WaveformPeakDecoderTest, StopsSoonAfterACancelRequest)
{
    const auto file = write("long.wav", floatAudio(200000, 2, ramp(200000)));

    for (const int stopAt : { 1, 2, 20, 60 })
    {
        int asked = 0;
        // The callback says stop from its stopAt-th call on. That asked ends equal to stopAt shows
        // that the decoder does not ask again after the first yes.
        const auto result = WaveformPeakDecoder::decode(file, 2048, [&] { return ++asked >= stopAt; });
        EXPECT_TRUE(result.cancelled) << stopAt;
        EXPECT_TRUE(result.levels.empty()) << stopAt;
        EXPECT_EQ(asked, stopAt);
    }

    // Asked before each block of 32768 frames and every 2048 frames inside one.
    int asked = 0;
    const auto finished = WaveformPeakDecoder::decode(file, 2048, [&] { return ++asked < 0; });
    EXPECT_FALSE(finished.cancelled);
    // A full block asks 32768 / 2048 = 16 times. Six blocks cover 196608 frames and the remaining
    // 3392 take two more questions: 6 x 16 + 2 = 98, the rounded-up quotient.
    EXPECT_EQ(asked, (200000 + 2047) / 2048);
}

} // namespace
} // namespace nolk::audio
