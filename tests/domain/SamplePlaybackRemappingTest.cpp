/*
 * Checks how loop settings are fitted to a region by clampLoopToRegion and carried over to a
 * shortened file by remapPlaybackSettingsAfterTruncate. Positions are fractions of a file's
 * length, while crossfades and durations are in seconds, so the duration argument matters only to
 * the crossfade. The expected values fix a shortest loop of 0.0005 and a longest crossfade of half
 * the loop. The helpers build and compare loops, and a table holds the edge cases of truncation.
 */
#include "domain/SamplePlaybackRemapping.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;

// Takes release before crossfade, the reverse of their order in LoopSettings, so the initializer
// swaps them; most cases can then leave the crossfade out.
LoopSettings loopOf(double start, double end, double release = 1.0, double crossfade = 0.0)
{
    return LoopSettings { true, start, end, crossfade, release };
}

void expectLoop(const LoopSettings& loop, double start, double end, double release, double crossfade)
{
    EXPECT_DOUBLE_EQ(loop.loopStartNormalized, start);
    EXPECT_DOUBLE_EQ(loop.loopEndNormalized, end);
    EXPECT_DOUBLE_EQ(loop.loopReleaseNormalized, release);
    EXPECT_DOUBLE_EQ(loop.crossfadeSeconds, crossfade);
}

TEST(ClampLoopToRegionTest, FitsLoopAndReleaseInsideRegion)
{
    const auto loop = clampLoopToRegion(loopOf(0.125, 0.875), { 0.25, 0.75 }, 2.0);
    expectLoop(loop, 0.25, 0.75, 0.75, 0.0);
    EXPECT_TRUE(loop.loopActive);
    EXPECT_TRUE(loop.isValid());
}

TEST(ClampLoopToRegionTest, KeepsTheShortestLoop)
{
    // The loop is only 0.0001 wide, so its end moves out to 0.5 + 0.0005 while its start stays;
    // the release of 1.0 comes back to the region end.
    const auto loop = clampLoopToRegion(loopOf(0.5, 0.5001), { 0.25, 0.75 }, 2.0);
    EXPECT_EQ(loop.loopStartNormalized, 0.5);
    EXPECT_EQ(loop.loopEndNormalized, 0.5 + 0.0005);
    EXPECT_EQ(loop.loopReleaseNormalized, 0.75);
}

TEST(ClampLoopToRegionTest, LoopStartingPastTheRegionEndMovesBackInside)
{
    // Clamping both ends to 0.75 would leave an empty loop, so the start stops one shortest loop
    // before the region end.
    const auto loop = clampLoopToRegion(loopOf(0.9, 0.95), { 0.25, 0.75 }, 2.0);
    EXPECT_DOUBLE_EQ(loop.loopStartNormalized, 0.75 - 0.0005);
    EXPECT_DOUBLE_EQ(loop.loopEndNormalized, 0.75);
    EXPECT_TRUE(loop.isValid());
}

TEST(ClampLoopToRegionTest, RegionShorterThanShortestLoopGivesWholeRegion)
{
    // The region is 0.0002 wide, less than the shortest loop, so here the minimum gives way rather
    // than push the loop outside the region.
    const auto loop = clampLoopToRegion(loopOf(0.0, 1.0), { 0.5, 0.5002 }, 2.0);
    EXPECT_DOUBLE_EQ(loop.loopStartNormalized, 0.5);
    EXPECT_DOUBLE_EQ(loop.loopEndNormalized, 0.5002);
    EXPECT_TRUE(loop.isValid());
}

TEST(ClampLoopToRegionTest, EmptyOrNaNRegionLeavesLoopUntouched)
{
    // The crossfade of 3.0 is longer than half this loop, 0.8 * 2 s / 2 = 0.8 s, so equality also
    // shows that the crossfade limit is skipped for an unusable region.
    const auto original = LoopSettings { false, 0.1, 0.9, 3.0, 0.95 };
    EXPECT_EQ(clampLoopToRegion(original, { 0.5, 0.5 }, 2.0), original);
    EXPECT_EQ(clampLoopToRegion(original, { 0.6, 0.4 }, 2.0), original);
    EXPECT_EQ(clampLoopToRegion(original, { nan, 0.4 }, 2.0), original);
}

TEST(ClampLoopToRegionTest, CrossfadeIsLimitedToHalfTheLoop)
{
    struct Case
    {
        double crossfade;
        double duration;
        double expected;
    };

    // The loop covers half the file: 1 s of 2 s, so 1.0 is cut to 0.5 and 0.25 stays. A duration
    // that is zero, negative or NaN leaves no room for a fade, and a negative or NaN crossfade
    // becomes 0.
    for (const auto& c : { Case { 1.0, 2.0, 0.5 },
                           Case { 0.25, 2.0, 0.25 },
                           Case { 1.0, 0.0, 0.0 },
                           Case { 1.0, -1.0, 0.0 },
                           Case { 1.0, nan, 0.0 },
                           Case { -0.5, 2.0, 0.0 },
                           Case { nan, 2.0, 0.0 } })
    {
        const auto loop = clampLoopToRegion(loopOf(0.25, 0.75, 1.0, c.crossfade), { 0.0, 1.0 }, c.duration);
        EXPECT_DOUBLE_EQ(loop.crossfadeSeconds, c.expected) << c.crossfade << " over " << c.duration << " s";
    }
}

TEST(ClampLoopToRegionTest, NaNLoopPositionsComeOutValid)
{
    // NaN compares false with every number, so an ordinary clamp can let it through; the start
    // must fall back to the region start instead.
    const auto loop = clampLoopToRegion({ true, nan, nan, 0.0, nan }, { 0.25, 0.75 }, 2.0);
    EXPECT_TRUE(loop.isValid());
    EXPECT_DOUBLE_EQ(loop.loopStartNormalized, 0.25);
}

// Gives the fields outside the loop values that differ from their defaults, so a remap that
// rebuilt the record and forgot one would be noticed.
AudioSamplePlaybackSettings settingsWithLoop(LoopSettings loop)
{
    AudioSamplePlaybackSettings settings;
    settings.region = { 0.1, 0.9 };
    settings.loop = loop;
    settings.pitchSemitones = -7;
    settings.reverse = true;
    settings.muteGroup = 4;
    settings.voice.chokeGroup = 3;
    settings.adsr.attackFraction = 0.2;
    settings.character.activeEngine = CharacterEngine::tessik;
    return settings;
}

TEST(RemapAfterTruncateTest, MapsLoopOntoTheNewFileAndKeepsEverythingElse)
{
    // Half the old file is kept, so a position p becomes (p - 0.5) / 0.5: 0.75 gives 0.5, 0.875
    // gives 0.75 and 1.0 stays 1.0. The new loop lasts 1 s of 4 s, so the 0.2 s crossfade is under
    // its limit of 0.5 s.
    const auto before = settingsWithLoop(loopOf(0.75, 0.875, 1.0, 0.2));
    const auto after = remapPlaybackSettingsAfterTruncate(before, { 0.5, 1.0 }, 4.0);

    EXPECT_EQ(after.region, SampleRegion {});
    expectLoop(after.loop, 0.5, 0.75, 1.0, 0.2);
    EXPECT_TRUE(after.isValid());

    auto expected = before;
    expected.region = SampleRegion {};
    expected.loop = after.loop;
    EXPECT_EQ(after, expected);
}

struct TruncateCase
{
    const char* name;
    LoopSettings loop;
    SampleRegion kept;
    double newDuration;
    double start;
    double end;
    double release;
    double crossfade;
};

class RemapAfterTruncateCaseTest : public testing::TestWithParam<TruncateCase> {};

TEST_P(RemapAfterTruncateCaseTest, GivesExpectedLoop)
{
    const auto& c = GetParam();
    const auto after = remapPlaybackSettingsAfterTruncate(settingsWithLoop(c.loop), c.kept, c.newDuration);

    expectLoop(after.loop, c.start, c.end, c.release, c.crossfade);
    EXPECT_TRUE(after.loop.isValid());
    EXPECT_TRUE(after.loop.loopActive);
}

// The first loop maps to negative positions, (0.1 - 0.5) / 0.5 = -0.8, which become 0, and the
// shortest loop then pushes end and release to 0.0005. Loops at or past the kept end collect at
// 0.9995 to 1.0. A kept region of zero width has nothing to divide by and still has to give a
// valid loop at the start. The 10 s crossfade falls to 1 s, half of the new 2 s file.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    RemapAfterTruncateCaseTest,
    testing::Values(
        TruncateCase { "loopBeforeKeptRegion", loopOf(0.1, 0.2, 0.3), { 0.5, 1.0 }, 1.0, 0.0, 0.0005, 0.0005, 0.0 },
        TruncateCase { "loopAtKeptEnd", loopOf(0.5, 0.6, 0.7), { 0.0, 0.5 }, 1.0, 0.9995, 1.0, 1.0, 0.0 },
        TruncateCase { "loopPastKeptEnd", loopOf(0.8, 0.9, 0.95), { 0.0, 0.5 }, 1.0, 0.9995, 1.0, 1.0, 0.0 },
        TruncateCase { "zeroWidthKeptRegion", loopOf(0.2, 0.6, 0.8), { 0.4, 0.4 }, 1.0, 0.0, 0.0005, 0.0005, 0.0 },
        TruncateCase { "crossfadeLimitedByNewLength", loopOf(0.0, 0.5, 1.0, 10.0), { 0.0, 0.5 }, 2.0, 0.0, 1.0, 1.0, 1.0 },
        TruncateCase { "crossfadeDroppedWithoutDuration", loopOf(0.0, 0.5, 1.0, 10.0), { 0.0, 0.5 }, 0.0, 0.0, 1.0, 1.0, 0.0 },
        TruncateCase { "negativeCrossfadeBecomesZero", loopOf(0.0, 0.5, 1.0, -1.0), { 0.0, 0.5 }, 2.0, 0.0, 1.0, 1.0, 0.0 },
        TruncateCase { "nanLoopBecomesStart", LoopSettings { true, nan, nan, 0.0, nan }, { 0.0, 0.5 }, 1.0, 0.0, 0.0005, 0.0005, 0.0 }),
    [] (const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace
