/*
 * Checks the rules for a set of cue positions, given as fractions of a length: a valid set is
 * empty or starts at exactly 0, rises strictly and stays below 1. Appending and moving also keep
 * cues a minimum slice apart, a distance derived from the frame count, while sanitizing builds a
 * valid set from arbitrary numbers. Validity itself ignores that distance, so sets with closer
 * cues are legal input to a move. Refused edits leave the set as it was.
 */
#include "domain/ChopCuePoints.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;
constexpr long long thousandFrames = 1000; // minimum slice 0.001

// Writes the positions in the order given and counts them as it goes, without sorting or checking,
// so invalid sets can be built too. The caller must not pass more positions than the array holds.
ChopCuePoints cuesOf(std::initializer_list<double> positions, ChopCreationMode mode = ChopCreationMode::manual)
{
    ChopCuePoints cues;
    for (const double position : positions)
        cues.cuePositionsNormalized[static_cast<std::size_t>(cues.cueCount++)] = position;
    cues.creationMode = mode;
    return cues;
}

// Copies just the counted slots; cueCount has to lie between 0 and the array size, or the end
// iterator would be out of range.
std::vector<double> positionsOf(const ChopCuePoints& cues)
{
    return { cues.cuePositionsNormalized.begin(), cues.cuePositionsNormalized.begin() + cues.cueCount };
}

// Spaces 64 cues evenly from 0 to 63/64 = 0.984375, so the set is valid and has no free slot.
ChopCuePoints fullSet()
{
    ChopCuePoints cues;
    for (int i = 0; i < ChopCuePoints::maximumCueCount; ++i)
        cues.cuePositionsNormalized[static_cast<std::size_t>(i)] = i / 64.0;
    cues.cueCount = ChopCuePoints::maximumCueCount;
    return cues;
}

TEST(ChopCuePointsTest, DefaultSetIsEmptyManualAndValid)
{
    const ChopCuePoints cues;
    EXPECT_EQ(cues.cueCount, 0);
    EXPECT_EQ(cues.creationMode, ChopCreationMode::manual);
    EXPECT_TRUE(cues.isValid());
    EXPECT_EQ(static_cast<int>(ChopCreationMode::split), 1);
    EXPECT_EQ(static_cast<int>(ChopCreationMode::detect), 2);
}

TEST(ChopCuePointsTest, ValidityRules)
{
    EXPECT_TRUE(cuesOf({ 0.0 }).isValid());
    EXPECT_TRUE(cuesOf({ 0.0, 0.5, 0.500001 }).isValid()) << "spacing is not part of validity";
    EXPECT_TRUE(cuesOf({ 0.0, 0.3 }, ChopCreationMode::detect).isValid());
    EXPECT_TRUE(fullSet().isValid());

    EXPECT_FALSE(cuesOf({ 0.0, 0.5, 0.5 }).isValid());
    EXPECT_FALSE(cuesOf({ 0.0, 0.6, 0.5 }).isValid());
    EXPECT_FALSE(cuesOf({ 0.1, 0.5 }).isValid());
    EXPECT_FALSE(cuesOf({ 0.0, 1.0 }).isValid());
    EXPECT_FALSE(cuesOf({ 0.0, nan }).isValid());
    EXPECT_FALSE(cuesOf({ 0.0 }, static_cast<ChopCreationMode>(3)).isValid());

    // The count has to be judged before any position is read, since a 65th cue would lie past the
    // 64 that the set can hold.
    auto tooMany = fullSet();
    tooMany.cueCount = 65;
    EXPECT_FALSE(tooMany.isValid());

    auto negative = ChopCuePoints {};
    negative.cueCount = -1;
    EXPECT_FALSE(negative.isValid());
}

// From two frames up the slice is 1 / frames. One frame would give 1.0, the whole length, so
// counts of one or less use 0.0001 instead. That value is no lower limit: 100000 frames give
// 0.00001.
TEST(ChopCuePointsTest, MinimumSliceIsOneFrame)
{
    EXPECT_EQ(chopMinimumSliceLengthNormalized(0), 0.0001);
    EXPECT_EQ(chopMinimumSliceLengthNormalized(1), 0.0001);
    EXPECT_EQ(chopMinimumSliceLengthNormalized(-5), 0.0001);
    EXPECT_EQ(chopMinimumSliceLengthNormalized(2), 0.5);
    EXPECT_DOUBLE_EQ(chopMinimumSliceLengthNormalized(100000), 0.00001);
}

TEST(AppendChopCuePointTest, NeedsAFirstCueAndRoom)
{
    EXPECT_FALSE(appendChopCuePoint(ChopCuePoints {}, 0.5, thousandFrames).has_value());
    // 0.999 lies more than a slice after the last cue at 0.984375, so the full count is what
    // refuses it.
    EXPECT_FALSE(appendChopCuePoint(fullSet(), 0.999, thousandFrames).has_value());

    auto almostFull = fullSet();
    // Clears the slot that is no longer counted; the last cue is then 62/64 = 0.96875, leaving
    // room for 0.99.
    almostFull.cuePositionsNormalized[63] = 0.0;
    almostFull.cueCount = 63;
    const auto appended = appendChopCuePoint(almostFull, 0.99, thousandFrames);
    ASSERT_TRUE(appended.has_value());
    EXPECT_EQ(appended->cueCount, 64);
}

// The new cue must lie at least one slice after the last cue and one slice before 1. With cues at
// 0 and 0.5 that allows 0.501 to 0.999, both ends included. Appending does not insert, so 0.4 is
// refused although it is far from both cues.
TEST(AppendChopCuePointTest, KeepsMinimumSliceOnBothSides)
{
    const auto cues = cuesOf({ 0.0, 0.5 }, ChopCreationMode::split);
    const double m = chopMinimumSliceLengthNormalized(thousandFrames);

    EXPECT_FALSE(appendChopCuePoint(cues, 0.5, thousandFrames).has_value());
    EXPECT_FALSE(appendChopCuePoint(cues, 0.4, thousandFrames).has_value());
    EXPECT_FALSE(appendChopCuePoint(cues, 1.0 - m + 1e-9, thousandFrames).has_value());
    EXPECT_FALSE(appendChopCuePoint(cues, 1.0, thousandFrames).has_value());
    EXPECT_FALSE(appendChopCuePoint(cues, nan, thousandFrames).has_value());

    // Built from the same m as the limit, so the test lands exactly on the boundary instead of a
    // rounding error beside it.
    const auto justAfter = appendChopCuePoint(cues, 0.5 + m, thousandFrames);
    ASSERT_TRUE(justAfter.has_value());
    EXPECT_EQ(positionsOf(*justAfter), (std::vector<double> { 0.0, 0.5, 0.5 + m }));
    EXPECT_EQ(justAfter->creationMode, ChopCreationMode::split);

    const auto atEnd = appendChopCuePoint(cues, 1.0 - m, thousandFrames);
    ASSERT_TRUE(atEnd.has_value());
    EXPECT_EQ(atEnd->cueCount, 3);
    EXPECT_TRUE(atEnd->isValid());
}

TEST(AppendChopCuePointTest, NeverDuplicatesACueWhenOneFrameVanishesInRounding)
{
    // A length read from a damaged file can make one frame smaller than the spacing of doubles.
    const long long absurdLength = 1LL << 60;
    // One slice is 2^-60 here, but doubles just above 0.5 are 2^-53 apart, so 0.5 plus a slice
    // rounds back to 0.5. A check for "at least one slice later" would pass; the position must
    // also be strictly greater than the last cue.
    EXPECT_FALSE(appendChopCuePoint(cuesOf({ 0.0, 0.5 }), 0.5, absurdLength).has_value());
}

struct MoveCase
{
    const char* name;
    std::vector<double> before;
    int index;
    double position;
    std::vector<double> after;
};

class MoveChopCuePointTest : public testing::TestWithParam<MoveCase> {};

// Sets detect, which is not the default mode, so the test notices if a move loses the mode.
ChopCuePoints cuesFrom(const std::vector<double>& positions)
{
    ChopCuePoints cues;
    for (const double position : positions)
        cues.cuePositionsNormalized[static_cast<std::size_t>(cues.cueCount++)] = position;
    cues.creationMode = ChopCreationMode::detect;
    return cues;
}

TEST_P(MoveChopCuePointTest, ClampsBetweenNeighbours)
{
    const auto& c = GetParam();
    const auto moved = moveChopCuePoint(cuesFrom(c.before), c.index, c.position, thousandFrames);

    // Stops here on a wrong count, because the loop below takes its range from the expected list.
    ASSERT_EQ(moved.cueCount, static_cast<int>(c.after.size()));
    for (std::size_t i = 0; i < c.after.size(); ++i)
        EXPECT_DOUBLE_EQ(moved.cuePositionsNormalized[i], c.after[i]) << "cue " << i;
    EXPECT_EQ(moved.creationMode, ChopCreationMode::detect);
    EXPECT_TRUE(moved.isValid());
}

// A cue is clamped to one slice after the previous cue and one before the next, or before 1 for
// the last cue: moving 0.3 to 0.9 below a cue at 0.6 gives 0.6 - 0.001 = 0.599. In
// collapsedButRoomForCue the limits cross, 0.001 against 0.0005, and the lower one is used as
// 0.001 is still below 0.0015. In collapsedWouldReachOne it would be 0.9991 + 0.001 = 1.0001, so
// nothing moves.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    MoveChopCuePointTest,
    testing::Values(
        MoveCase { "towardsNextCue", { 0.0, 0.3, 0.6 }, 1, 0.9, { 0.0, 0.599, 0.6 } },
        MoveCase { "towardsPreviousCue", { 0.0, 0.3, 0.6 }, 1, 0.0, { 0.0, 0.001, 0.6 } },
        MoveCase { "inside", { 0.0, 0.3, 0.6 }, 1, 0.45, { 0.0, 0.45, 0.6 } },
        MoveCase { "firstCueNeverMoves", { 0.0, 0.3, 0.6 }, 0, 0.2, { 0.0, 0.3, 0.6 } },
        MoveCase { "indexPastEnd", { 0.0, 0.3, 0.6 }, 3, 0.2, { 0.0, 0.3, 0.6 } },
        MoveCase { "negativeIndex", { 0.0, 0.3, 0.6 }, -1, 0.2, { 0.0, 0.3, 0.6 } },
        MoveCase { "lastCuePastEnd", { 0.0, 0.3 }, 1, 1.5, { 0.0, 0.999 } },
        MoveCase { "nanPosition", { 0.0, 0.3, 0.6 }, 1, nan, { 0.0, 0.3, 0.6 } },
        MoveCase { "closeCuesStayValid", { 0.0, 0.5, 0.500001 }, 1, 0.7, { 0.0, 0.499001, 0.500001 } },
        MoveCase { "closeCuesLastMoves", { 0.0, 0.5, 0.500001 }, 2, 0.2, { 0.0, 0.5, 0.501 } },
        // Neighbours closer than two slices: the cue goes one slice after the previous cue
        // while that still lies before the next one...
        MoveCase { "collapsedButRoomForCue", { 0.0, 0.0002, 0.0015 }, 1, 0.9, { 0.0, 0.001, 0.0015 } },
        // ...and the move is refused when it would not.
        MoveCase { "collapsedWouldPassNextCue", { 0.0, 0.5, 0.500001, 0.500002 }, 2, 0.3, { 0.0, 0.5, 0.500001, 0.500002 } },
        MoveCase { "collapsedWouldReachOne", { 0.0, 0.9991, 0.9995 }, 2, 0.9, { 0.0, 0.9991, 0.9995 } }),
    [] (const auto& testInfo) { return std::string(testInfo.param.name); });

// Unlike moveChopCuePoint, which returns the resulting set, this changes its argument and reports
// whether it did. Without the result a caller could not tell a refused move from one that ends
// where it began.
TEST(TryMoveChopCuePointTest, ReportsRefusalAndLeavesSetUnchanged)
{
    auto cues = cuesOf({ 0.0, 0.5, 0.500001, 0.500002 });
    const auto original = cues;

    // The lowest allowed place is 0.500001 + 0.001 = 0.501001, already past the next cue at
    // 0.500002.
    EXPECT_FALSE(tryMoveChopCuePoint(cues, 2, 0.3, thousandFrames));
    EXPECT_EQ(cues, original);
    EXPECT_FALSE(tryMoveChopCuePoint(cues, 0, 0.3, thousandFrames));
    EXPECT_FALSE(tryMoveChopCuePoint(cues, 4, 0.3, thousandFrames));
    EXPECT_FALSE(tryMoveChopCuePoint(cues, 1, nan, thousandFrames));
    EXPECT_EQ(cues, original);

    EXPECT_TRUE(tryMoveChopCuePoint(cues, 1, 0.25, thousandFrames));
    EXPECT_EQ(positionsOf(cues), (std::vector<double> { 0.0, 0.25, 0.500001, 0.500002 }));
}

// The index has to be limited by the array as well as by cueCount: 64 is below 1000 but has no
// slot. Index 63 must count as the last cue, with 1 as its upper neighbour, since looking for a
// next cue would read slot 64.
TEST(TryMoveChopCuePointTest, CountAboveCapacityNeverReadsPastTheArray)
{
    auto cues = fullSet();
    cues.cueCount = 1000;
    EXPECT_FALSE(tryMoveChopCuePoint(cues, 64, 0.5, thousandFrames));
    EXPECT_TRUE(tryMoveChopCuePoint(cues, 63, 0.99, thousandFrames));
    EXPECT_DOUBLE_EQ(cues.cuePositionsNormalized[63], 0.99);
}

// -0.1, 1.0 and nan are dropped, the two 0.3 become one, and a leading 0 is added because the
// input has none. A nan has no place in an ordering, so it must not take part in the sort.
TEST(SanitizeChopCuePointsTest, DropsOutOfRangeSortsAndDeduplicates)
{
    const auto cues = sanitizeChopCuePoints({ 0.7, -0.1, 0.3, 1.0, 0.3, nan }, thousandFrames);
    EXPECT_EQ(positionsOf(cues), (std::vector<double> { 0.0, 0.3, 0.7 }));
    EXPECT_EQ(cues.creationMode, ChopCreationMode::manual);
    EXPECT_TRUE(cues.isValid());
}

TEST(SanitizeChopCuePointsTest, InsertedZeroPushesOutCuesTooCloseToIt)
{
    EXPECT_EQ(positionsOf(sanitizeChopCuePoints({ 0.0005, 0.5 }, thousandFrames)), (std::vector<double> { 0.0, 0.5 }));
    EXPECT_EQ(positionsOf(sanitizeChopCuePoints({ 0.0, 0.0004, 0.5 }, thousandFrames)), (std::vector<double> { 0.0, 0.5 }));
    EXPECT_EQ(positionsOf(sanitizeChopCuePoints({ 0.001, 0.5 }, thousandFrames)), (std::vector<double> { 0.0, 0.001, 0.5 }));
    // 0.0012 went with the 0.0005 it was too close to: spacing is judged before the 0 goes in.
    EXPECT_EQ(positionsOf(sanitizeChopCuePoints({ 0.0005, 0.0009, 0.0012 }, thousandFrames)),
              (std::vector<double> { 0.0 }));
}

TEST(SanitizeChopCuePointsTest, KeepsCuesAtLeastOneSliceApart)
{
    const auto cues = sanitizeChopCuePoints({ 0.2, 0.2005, 0.2012, 0.2015, 0.3 }, thousandFrames);
    EXPECT_EQ(positionsOf(cues), (std::vector<double> { 0.0, 0.2, 0.2012, 0.3 }));
}

// The input already starts at 0, so no cue is added and the kept ones run from 0 to 0.63; the
// surplus is cut from the high end.
TEST(SanitizeChopCuePointsTest, KeepsTheFirst64AndZeroesTheRest)
{
    std::vector<double> positions;
    for (int i = 0; i < 100; ++i)
        positions.push_back(i / 100.0);

    const auto cues = sanitizeChopCuePoints(positions, thousandFrames);
    ASSERT_EQ(cues.cueCount, 64);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_DOUBLE_EQ(cues.cuePositionsNormalized[i], static_cast<double>(i) / 100.0);
    EXPECT_TRUE(cues.isValid());
}

TEST(SanitizeChopCuePointsTest, UnusedSlotsAreZero)
{
    const auto cues = sanitizeChopCuePoints({ 0.25, 0.5 }, thousandFrames);
    ChopCuePoints expected = cuesOf({ 0.0, 0.25, 0.5 });
    // Compares whole sets because positionsOf stops at cueCount and would not show values left in
    // the slots behind it.
    EXPECT_EQ(cues, expected);
}

// The leading 0 is added only if some position survives; otherwise the result is the default set,
// not a single cue at 0.
TEST(SanitizeChopCuePointsTest, NothingUsableGivesEmptySet)
{
    EXPECT_EQ(sanitizeChopCuePoints({}, thousandFrames), ChopCuePoints {});
    EXPECT_EQ(sanitizeChopCuePoints({ -1.0, 1.0, 2.0, nan }, thousandFrames), ChopCuePoints {});
}

// The lengths cover the fallback slice, very wide slices and, at 2^60, one so small that adding it
// to 0.5 changes nothing, where the repeated 0.5 must still be dropped.
TEST(SanitizeChopCuePointsTest, ResultIsValidForAnyLength)
{
    for (const long long length : { -1LL, 0LL, 1LL, 2LL, 3LL, 1000LL, 1LL << 60 })
    {
        const auto cues = sanitizeChopCuePoints({ -0.0, 0.5, 0.5, 0.75, 0.999999, 0.3 }, length);
        EXPECT_TRUE(cues.isValid()) << length;
        // -0.0 compares equal to 0.0, so the validity check cannot tell them apart; only the sign
        // bit shows that the first cue was normalised.
        EXPECT_FALSE(std::signbit(cues.cuePositionsNormalized[0])) << length;
    }
}
} // namespace
