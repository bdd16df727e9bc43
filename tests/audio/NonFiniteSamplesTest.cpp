/*
 * Runs the finite check, the in-place replacement and the copying replacement over the same
 * samples, so that the three have to agree. Bad samples must turn into 0 and be counted in the
 * return value, while finite ones come through unchanged. The lengths and positions are picked to
 * reach both the vector loops and the leftover samples after them.
 */
#include "audio/effects/NonFiniteSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nolk::audio
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Every position of ranges that end in and out of the vector loops' steps, each value alone.
TEST(NonFiniteSamplesTest, EachNonFiniteValueIsFoundAndReplacedWhereverItIs)
{
    // With steps of eight, 7 is all leftover, 8 fits exactly, 9 leaves one and 37 leaves five. The
    // negative values show that the sign bit does not hide a bad sample.
    for (const int length : { 1, 3, 4, 7, 8, 9, 16, 37 })
        for (const float bad : { nan, -nan, infinity, -infinity })
            for (int position = 0; position < length; ++position)
            {
                std::vector<float> samples(static_cast<std::size_t>(length), 0.5f);
                samples[static_cast<std::size_t>(position)] = bad;
                // Kept because the replacement below overwrites samples, while the copying variant
                // needs the bad value too.
                const auto source = samples;
                EXPECT_FALSE(allSamplesFinite(samples.data(), length)) << length << "/" << position;

                // Filled with -1, so a position the copy skips shows up as neither 0 nor 0.5.
                std::vector<float> copy(samples.size(), -1.0f);
                EXPECT_EQ(copyReplacingNonFiniteSamples(copy.data(), source.data(), length), 1);
                EXPECT_EQ(replaceNonFiniteSamples(samples.data(), length), 1);
                for (int index = 0; index < length; ++index)
                {
                    const float expected = index == position ? 0.0f : 0.5f;
                    ASSERT_EQ(samples[static_cast<std::size_t>(index)], expected) << length << "/" << position;
                    ASSERT_EQ(copy[static_cast<std::size_t>(index)], expected) << length << "/" << position;
                }
                EXPECT_TRUE(allSamplesFinite(samples.data(), length));
            }
}

// The largest and the smallest floats are numbers like any other and pass bit for bit.
TEST(NonFiniteSamplesTest, FiniteExtremesAndZeroLengthsPassUntouched)
{
    // Nine values, so one falls past a step of eight. The denormal would reveal flushing to zero.
    const std::vector<float> extremes { std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f,
                                        std::numeric_limits<float>::min(), 1.0f, -1.0f, 3.0e38f };
    auto samples = extremes;
    const int length = static_cast<int>(samples.size());
    EXPECT_TRUE(allSamplesFinite(samples.data(), length));
    EXPECT_EQ(replaceNonFiniteSamples(samples.data(), length), 0);
    std::vector<float> copy(samples.size());
    EXPECT_EQ(copyReplacingNonFiniteSamples(copy.data(), samples.data(), length), 0);
    for (std::size_t index = 0; index < extremes.size(); ++index)
    {
        // -0.0f == 0.0f holds, so the value comparison alone would miss a lost sign.
        EXPECT_EQ(std::signbit(samples[index]), std::signbit(extremes[index]));
        EXPECT_EQ(samples[index], extremes[index]);
        EXPECT_EQ(copy[index], extremes[index]);
    }
    EXPECT_TRUE(allSamplesFinite(samples.data(), 0));

    const float* channels[] = { extremes.data(), samples.data() };
    EXPECT_TRUE(allSamplesFinite(channels, 2, length));
    // channels[1] points into samples, so this reaches the check below: length 9 meets the NaN at
    // index 2, length 2 stops before it.
    samples[2] = nan;
    EXPECT_FALSE(allSamplesFinite(channels, 2, length));
    EXPECT_TRUE(allSamplesFinite(channels, 2, 2));
}

TEST(NonFiniteSamplesTest, EveryBadSampleOfABlockIsCounted)
{
    std::vector<float> samples(100, 0.25f);
    // Even indices get NaN, odd ones -infinity. 5, 6 and 7 are neighbours, so one vector step
    // holds several; 0 and 99 are the block's two ends.
    for (const std::size_t index : { 0u, 5u, 6u, 7u, 50u, 99u })
        samples[index] = index % 2 == 0 ? nan : -infinity;
    const auto source = samples;
    std::vector<float> copy(samples.size());
    EXPECT_EQ(copyReplacingNonFiniteSamples(copy.data(), source.data(), 100), 6);
    EXPECT_EQ(replaceNonFiniteSamples(samples.data(), 100), 6);
    // Also fails if a NaN is left in either, since NaN is unequal to itself.
    EXPECT_EQ(samples, copy);
    EXPECT_EQ(replaceNonFiniteSamples(samples.data(), 100), 0);
}

} // namespace
} // namespace nolk::audio
