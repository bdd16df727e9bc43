/*
 * Checks how base peaks are merged into ever coarser levels and how a level is chosen for a zoom.
 * Building works on plain vectors, while choosing takes a list of shared, immutable levels, so
 * shared() converts between the two. The choice depends on the source length divided by a level's
 * peak count.
 */
#include "audio/waveform/WaveformPeakPyramid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

std::vector<std::size_t> levelSizes(const std::vector<std::vector<WaveformPeak>>& levels)
{
    std::vector<std::size_t> sizes;
    for (const auto& level : levels)
        sizes.push_back(level.size());
    return sizes;
}

// Takes the levels by value so that each vector can be moved into its shared owner without copying
// peaks.
std::vector<WaveformPeakList> shared(std::vector<std::vector<WaveformPeak>> levels)
{
    std::vector<WaveformPeakList> lists;
    for (auto& level : levels)
        lists.push_back(std::make_shared<const std::vector<WaveformPeak>>(std::move(level)));
    return lists;
}

TEST(WaveformPeakPyramidTest, HalvesEachLevelUntilOnePeakIsLeft)
{
    const auto levels = WaveformPeakPyramid::build(std::vector<WaveformPeak>(1000, WaveformPeak { -0.5f, 0.5f }));
    EXPECT_EQ(levelSizes(levels), (std::vector<std::size_t> { 1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1 }));

    // No peaks give no levels at all, not one empty level; a single peak is already the top.
    EXPECT_TRUE(WaveformPeakPyramid::build({}).empty());
    EXPECT_EQ(levelSizes(WaveformPeakPyramid::build({ { -0.1f, 0.1f } })), (std::vector<std::size_t> { 1 }));
}

TEST(WaveformPeakPyramidTest, MergesNeighboursAndCopiesAnOddLastPeak)
{
    const auto levels = WaveformPeakPyramid::build({ { -0.1f, 0.2f }, { -0.5f, 0.1f }, { -0.2f, 0.9f } });
    ASSERT_EQ(levels.size(), 3u);
    // The first two peaks join to the lower min and higher max; the third has no partner and moves
    // up unchanged.
    EXPECT_EQ(levels[1], (std::vector<WaveformPeak> { { -0.5f, 0.2f }, { -0.2f, 0.9f } }));
    EXPECT_EQ(levels[2], (std::vector<WaveformPeak> { { -0.5f, 0.9f } }));
}

TEST(WaveformPeakPyramidTest, PicksTheCoarsestLevelWithAPeakPerPixel)
{
    // 1000 samples over 100 base peaks: 10, 20, 40, 76.9, ... samples per peak.
    const auto levels = shared(WaveformPeakPyramid::build(std::vector<WaveformPeak>(100)));
    ASSERT_EQ(levels.size(), 8u);

    struct Case
    {
        double samplesPerPixel;
        std::int64_t length;
        std::size_t level;
    };
    // A level qualifies once its samples per peak are no more than samples per pixel: 20.0 already
    // takes level 1, 39.9 still does, 40.0 takes level 2. Zooms finer than the base, and zooms or
    // lengths of zero or less, fall back to level 0.
    const Case cases[] = {
        { 25.0, 1000, 1 },   { 9.0, 1000, 0 },    { 10.0, 1000, 0 }, { 20.0, 1000, 1 }, { 39.9, 1000, 1 },
        { 40.0, 1000, 2 },   { 1.0e9, 1000, 7 },  { 0.0, 1000, 0 },  { -5.0, 1000, 0 }, { 25.0, 0, 0 },
        { 25.0, -1000, 0 },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(WaveformPeakPyramid::levelForSamplesPerPixel(levels, testCase.length, testCase.samplesPerPixel),
                  testCase.level)
            << testCase.samplesPerPixel << " samples per pixel over " << testCase.length;

    // 0 also comes back for an empty list, where it is no valid index.
    EXPECT_EQ(WaveformPeakPyramid::levelForSamplesPerPixel({}, 1000, 25.0), 0u);
}

TEST(WaveformPeakPyramidTest, StopsBelowAnEmptyOrMissingLevel)
{
    auto levels = shared(WaveformPeakPyramid::build(std::vector<WaveformPeak>(100)));
    levels[2] = std::make_shared<const std::vector<WaveformPeak>>();
    // This zoom would take level 7, but the search climbs from the base and stops at the first
    // gap, even with intact levels above it.
    EXPECT_EQ(WaveformPeakPyramid::levelForSamplesPerPixel(levels, 1000, 1.0e9), 1u);
    levels[1] = nullptr;
    EXPECT_EQ(WaveformPeakPyramid::levelForSamplesPerPixel(levels, 1000, 1.0e9), 0u);
}

} // namespace
} // namespace nolk::audio
