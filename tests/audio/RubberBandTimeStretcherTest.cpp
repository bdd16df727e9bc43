/*
 * Checks that a stretcher turns a given number of input frames into exactly the number of output
 * frames asked for, with the pitch kept and events at their scaled places. The tests make a sine
 * in memory, set up a stretcher for its channel count and hand both buffers to one exact() call,
 * then measure the output by peaks, onset or zero crossings. A stretcher has to be configured
 * before exact() accepts anything, and the input has to be long enough for the seek that the
 * length ratio demands. The refusal cases probe those conditions.
 */
#include "audio/samples/edit/RubberBandTimeStretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace nolk::audio
{
namespace
{

constexpr double rate = 44100.0;

// Channel buffers with a pointer array, as the stretcher takes them.
struct Channels
{
    // The pointers aim at the storage of the inner vectors, which stays where it is when the
    // object is moved. A copy would still point into the original's buffers, so pass these on by
    // move or reference.
    Channels(int numChannels, int frames, float fill = 0.0f)
        : data(static_cast<std::size_t>(numChannels), std::vector<float>(static_cast<std::size_t>(frames), fill))
    {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

Channels sine(int numChannels, int frames, double frequency, int silentFrames = 0)
{
    Channels channels(numChannels, frames);
    for (auto& channel : channels.data)
        for (int i = silentFrames; i < frames; ++i)
            channel[static_cast<std::size_t>(i)] =
                0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * i / rate));
    return channels;
}

RubberBandTimeStretcher configured(int numChannels)
{
    RubberBandTimeStretcher stretcher;
    const auto sizes = TimeStretcher::blockSizesForSampleRate(rate);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(stretcher.configure(numChannels, sizes.blockSamples, sizes.intervalSamples, rate));
    return stretcher;
}

int upwardZeroCrossings(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    int count = 0;
    for (auto i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++count;
    return count;
}

TEST(TimeStretcherBlockSizesTest, TwelveAndThreeHundredthsOfTheSinglePrecisionRate)
{
    // 0.12 x 44100 = 5292 and 0.03 x 44100 = 1323. A rate of zero or one that is not a number
    // yields the value-initialised sizes.
    EXPECT_EQ(TimeStretcher::blockSizesForSampleRate(44100.0), (TimeStretchBlockSizes { 5292, 1323 }));
    EXPECT_EQ(TimeStretcher::blockSizesForSampleRate(48000.0), (TimeStretchBlockSizes { 5760, 1440 }));
    EXPECT_EQ(TimeStretcher::blockSizesForSampleRate(96000.0), (TimeStretchBlockSizes { 11520, 2880 }));
    EXPECT_EQ(TimeStretcher::blockSizesForSampleRate(0.0), TimeStretchBlockSizes {});
    EXPECT_EQ(TimeStretcher::blockSizesForSampleRate(std::nan("")), TimeStretchBlockSizes {});
}

TEST(RubberBandTimeStretcherTest, ConfigureAcceptsOneToEightChannels)
{
    RubberBandTimeStretcher stretcher;
    EXPECT_FALSE(stretcher.configure(0, 5292, 1323, rate));
    EXPECT_FALSE(stretcher.configure(9, 5292, 1323, rate));
    EXPECT_FALSE(stretcher.configure(2, 0, 1323, rate));
    EXPECT_FALSE(stretcher.configure(2, 5292, 1323, 0.0));
    EXPECT_TRUE(stretcher.configure(1, 5292, 1323, rate));
    EXPECT_TRUE(stretcher.configure(8, 5292, 1323, rate));
}

TEST(RubberBandTimeStretcherTest, SeekLengthIsLookAheadPlusScaledOutputDelay)
{
    auto stretcher = configured(1);
    // Half a block, 2646 frames, is the fixed part; the other half is scaled by input length over
    // output length. Equal lengths give 2646 + 2646, twice the output gives 2646 + 1323, and
    // squeezing into one frame multiplies the second part by 10000.
    EXPECT_EQ(stretcher.seekLength(10000, 10000), 5292);
    EXPECT_EQ(stretcher.seekLength(10000, 20000), 2646 + 1323);
    EXPECT_EQ(stretcher.seekLength(10000, 1), 2646 + 2646LL * 10000);
}

struct LengthCase
{
    int inFrames;
    int outFrames;
    int numChannels;
};

class RubberBandTimeStretcherLengthTest : public testing::TestWithParam<LengthCase>
{
};

// Exactly outFrames frames come back, with sound up to the end and nothing written beyond.
TEST_P(RubberBandTimeStretcherLengthTest, WritesExactlyTheTargetLength)
{
    const auto [inFrames, outFrames, numChannels] = GetParam();
    auto input = sine(numChannels, inFrames, 441.0);
    // The extra frames hold 7.0, a value the 0.5 tone does not come near, so a single write past
    // the target length shows.
    constexpr int guard = 64;
    Channels output(numChannels, outFrames + guard, 7.0f);

    auto stretcher = configured(numChannels);
    ASSERT_TRUE(stretcher.exact(input.pointers.data(), inFrames, output.pointers.data(), outFrames));

    for (const auto& channel : output.data)
    {
        for (int i = outFrames; i < outFrames + guard; ++i)
            ASSERT_EQ(channel[static_cast<std::size_t>(i)], 7.0f) << "written past the end at " << i;

        float lastQuarterPeak = 0.0f;
        for (auto i = static_cast<std::size_t>(outFrames * 3 / 4); i < static_cast<std::size_t>(outFrames - 32); ++i)
            lastQuarterPeak = std::max(lastQuarterPeak, std::abs(channel[i]));
        EXPECT_GT(lastQuarterPeak, 0.2f) << "the flush at the end is missing";

        // No silent padding at the very end: the output really is outFrames long.
        float lastFramesPeak = 0.0f;
        // One cycle of 441 Hz is 100 frames at this rate, so 64 frames span more than half a cycle
        // and must contain a crest of the tone.
        for (auto i = static_cast<std::size_t>(outFrames - 64); i < static_cast<std::size_t>(outFrames); ++i)
            lastFramesPeak = std::max(lastFramesPeak, std::abs(channel[i]));
        EXPECT_GT(lastFramesPeak, 0.01f) << "the last frames are silent";
    }
}

// The last case is the tightest: 5292 frames into 5293 need a seek of about 2646 + 2645.5 frames,
// which the input only just covers. The others mix long and short ratios, near-equal lengths and
// one, two and eight channels.
INSTANTIATE_TEST_SUITE_P(Lengths, RubberBandTimeStretcherLengthTest,
                         testing::Values(LengthCase { 44100, 88200, 1 }, LengthCase { 44100, 22050, 2 },
                                         LengthCase { 30000, 30001, 1 }, LengthCase { 30001, 29999, 2 },
                                         LengthCase { 6000, 24000, 1 }, LengthCase { 100000, 77777, 8 },
                                         LengthCase { 5292, 5293, 1 }));

TEST(RubberBandTimeStretcherTest, OutputIsAlignedWithTheInput)
{
    // Silence for the first half, then a tone: the tone starts halfway through the output too.
    constexpr int inFrames = 44100;
    constexpr int outFrames = 66150;
    auto input = sine(1, inFrames, 441.0, inFrames / 2);
    Channels output(1, outFrames);

    auto stretcher = configured(1);
    ASSERT_TRUE(stretcher.exact(input.pointers.data(), inFrames, output.pointers.data(), outFrames));

    int onset = -1;
    for (int i = 0; i < outFrames && onset < 0; ++i)
        if (std::abs(output.data[0][static_cast<std::size_t>(i)]) > 0.1f)
            onset = i;
    // The tone starts at input frame 22050, which at 1.5 times the length is output frame 33075.
    // The tolerance is 1323 frames, one interval; an onset that was never found stays -1 and fails
    // here too.
    EXPECT_NEAR(onset, outFrames / 2, 0.03 * rate);
}

TEST(RubberBandTimeStretcherTest, StretchedSineKeepsItsPitch)
{
    constexpr int inFrames = 44100;
    constexpr int outFrames = 70560; // 1.6 times as long
    auto input = sine(1, inFrames, 441.0);
    Channels output(1, outFrames);

    auto stretcher = configured(1);
    ASSERT_TRUE(stretcher.exact(input.pointers.data(), inFrames, output.pointers.data(), outFrames));

    // The middle second-and-a-bit, away from the edges: about 441 cycles per second.
    const std::size_t from = 8820;
    const std::size_t to = static_cast<std::size_t>(outFrames) - 8820;
    const auto seconds = static_cast<double>(to - from) / rate;
    // The range is 52920 frames or 1.2 seconds, so about 529 crossings are expected. Merely
    // resampling to the longer length would lower the tone to about 276 Hz, far outside the three
    // percent.
    EXPECT_NEAR(upwardZeroCrossings(output.data[0], from, to) / seconds, 441.0, 441.0 * 0.03);
}

struct RefusalCase
{
    const char* name;
    int inFrames;
    int outFrames;
};

class RubberBandTimeStretcherRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(RubberBandTimeStretcherRefusalTest, RefusesAndLeavesTheOutputZeroed)
{
    const auto [name, inFrames, outFrames] = GetParam();
    auto input = sine(2, std::max(inFrames, 1), 441.0);
    // At least one frame is allocated so that the pointers are usable even for a length of zero.
    // The fill of 3.0 makes sure that zeros found later were written by the refusing call.
    Channels output(2, std::max(outFrames, 1), 3.0f);

    auto stretcher = configured(2);
    EXPECT_FALSE(stretcher.exact(input.pointers.data(), inFrames, output.pointers.data(), outFrames)) << name;
    if (outFrames > 0)
    {
        for (const auto& channel : output.data)
            for (const auto value : channel)
                ASSERT_EQ(value, 0.0f) << name;
    }
}

// The seek lengths explain the first three: 3968 into 4000 needs about 5271 frames, 1000 into 1
// needs over 2.6 million, and 100000 into 1000 needs 267246, each more than the input has.
INSTANTIATE_TEST_SUITE_P(Refusals, RubberBandTimeStretcherRefusalTest,
                         testing::Values(RefusalCase { "shorter than the seek length", 3968, 4000 },
                                         RefusalCase { "one frame out of many", 1000, 1 },
                                         RefusalCase { "squeezed below the output delay", 100000, 1000 },
                                         RefusalCase { "no input", 0, 4000 },
                                         RefusalCase { "no output", 10000, 0 }));

TEST(RubberBandTimeStretcherTest, UnconfiguredStretcherRefuses)
{
    auto input = sine(1, 10000, 441.0);
    Channels output(1, 12000, 3.0f);
    RubberBandTimeStretcher stretcher;
    // These lengths would pass on a configured stretcher, with a seek of 2646 + 2205 frames out of
    // 10000, so only the missing configuration is left to cause the refusal.
    EXPECT_FALSE(stretcher.exact(input.pointers.data(), 10000, output.pointers.data(), 12000));
}

} // namespace
} // namespace nolk::audio
