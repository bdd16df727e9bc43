/*
 * Pins the sequencer's tick arithmetic to literal values: bar and pattern lengths, rounding to
 * bars, grid sizes, pad numbering and the limits of values. The numbers rest on 96 ticks to a
 * quarter note, so a 4/4 bar is 384. The tests share no state and call free functions, partly over
 * tables whose trace names the failing row. Many rows are bad input, for which the functions
 * return a fallback or a neutral value, and callers may come to depend on which one.
 */
#include "sequencer/realtime/SequencerTimeBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace nolk::sequencer;

namespace
{
// A bar is numerator * 384 / denominator ticks, so 7/8 gives 7 * 48 = 336. Well-formed but
// unsupported signatures such as 2/4 and 4/8 are treated like 0/0: invalid, with the 384 ticks and
// one-bar minimum of 4/4.
TEST(TimeBaseTest, BarLengthOfEachSignatureAndFallback)
{
    struct Case
    {
        int numerator, denominator;
        std::int64_t ticks;
        int minimumBars;
        bool valid;
    };
    const Case cases[] = {
        { 3, 4, 288, 1, true },  { 4, 4, 384, 1, true },  { 5, 4, 480, 2, true },   { 6, 8, 288, 1, true },
        { 7, 8, 336, 2, true },  { 2, 4, 384, 1, false }, { 4, 8, 384, 1, false },  { 0, 0, 384, 1, false },
        { -4, 4, 384, 1, false }, { 4, -4, 384, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        EXPECT_EQ(ticksPerBar(c.numerator, c.denominator), c.ticks);
        EXPECT_EQ(minimumPatternBars(c.numerator, c.denominator), c.minimumBars);
        EXPECT_EQ(isValidSignature(c.numerator, c.denominator), c.valid);
    }
}

// The bar count is raised to the signature's minimum or cut to 64 before the other values are
// derived. One 5/4 bar becomes two: 2 * 480 = 960 ticks, 960 / 24 = 40 steps, and 3 pages because
// a page holds 16 steps and a part-filled page counts.
TEST(TimeBaseTest, PatternMetricsRaiseToMinimumAndCapAtSixtyFour)
{
    struct Case
    {
        int bars, numerator, denominator, timing;
        PatternMetrics expected;
    };
    const Case cases[] = {
        // bars, signature, timing -> ticksPerBar, length, grid, steps, pages, minimum bars
        { 1, 3, 4, 4, { 288, 288, 24, 12, 1, 1 } },
        { 1, 4, 4, 4, { 384, 384, 24, 16, 1, 1 } },
        { 1, 5, 4, 4, { 480, 960, 24, 40, 3, 2 } },
        { 1, 6, 8, 4, { 288, 288, 24, 12, 1, 1 } },
        { 1, 7, 8, 4, { 336, 672, 24, 28, 2, 2 } },
        { 0, 4, 4, 4, { 384, 384, 24, 16, 1, 1 } },
        { -5, 4, 4, 4, { 384, 384, 24, 16, 1, 1 } },
        { 100, 4, 4, 4, { 384, 24576, 24, 1024, 64, 1 } },
        { 1, 4, 4, 8, { 384, 384, 24, 16, 1, 1 } },   // NoGrid steps like 1/16
        { 1, 4, 4, 42, { 384, 384, 24, 16, 1, 1 } },  // so does an invalid division
        { 2, 4, 4, 0, { 384, 768, 96, 8, 1, 1 } },
        { 1, 7, 8, 1, { 336, 672, 64, 10, 1, 2 } },   // steps round down
        { 1, 2, 4, 4, { 384, 384, 24, 16, 1, 1 } },   // corrupt signature behaves as 4/4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bars << " bars " << c.numerator << "/" << c.denominator << " timing " << c.timing);
        // The cast lets numbers outside the enumeration, such as 42, reach the function as a
        // damaged value would.
        EXPECT_EQ(patternMetrics(c.bars, c.numerator, c.denominator, static_cast<TimingDivision>(c.timing)), c.expected);
    }
}

// Bar counts outside 1 to 64 give length 0 here, where patternMetrics would clamp them. A bar
// length of 0 or less is replaced by 384 before multiplying, so 3 bars of -10 ticks give 1152.
TEST(TimeBaseTest, LengthsInTicks)
{
    EXPECT_EQ(patternLengthTicks(1), 384);
    EXPECT_EQ(patternLengthTicks(2), 768);
    EXPECT_EQ(patternLengthTicks(64), 24576);
    EXPECT_EQ(patternLengthTicks(0), 0);
    EXPECT_EQ(patternLengthTicks(65), 0);
    EXPECT_EQ(patternLengthTicks(1, 5, 4), 480); // no raise to the 2-bar minimum
    EXPECT_EQ(patternLengthTicks(3, 7, 8), 1008);
    EXPECT_EQ(patternLengthTicks(-1, 4, 4), 0);
    EXPECT_EQ(lengthTicksForBars(3, 0), 1152);
    EXPECT_EQ(lengthTicksForBars(3, -10), 1152);
    EXPECT_EQ(lengthTicksForBars(0, 288), 0);
    EXPECT_EQ(lengthTicksForBars(2, 336), 672);
    // The product does not fit in 64 bits, so the answer is 0 instead of a signed overflow, which
    // is undefined behaviour.
    EXPECT_EQ(lengthTicksForBars(64, std::numeric_limits<std::int64_t>::max()), 0); // no overflow
}

TEST(TimeBaseTest, BarArithmetic)
{
    struct RoundCase
    {
        std::int64_t tick, barTicks, expected;
    };
    // A tick on a bar line stays and one past it moves on: 384 stays, 385 gives 768. Ticks below 0
    // give 0. The bar line after the largest tick is not representable, so the last one below it
    // is expected.
    const RoundCase roundCases[] = {
        { 0, 384, 0 }, { -5, 384, 0 }, { 1, 384, 384 }, { 384, 384, 384 }, { 385, 384, 768 },
        { 300, 336, 336 }, { 5, 0, 384 }, { 289, 288, 576 },
        { std::numeric_limits<std::int64_t>::max(), 384, (std::numeric_limits<std::int64_t>::max() / 384) * 384 },
    };
    for (const auto& c : roundCases)
        EXPECT_EQ(tickRoundedUpToBarEnd(c.tick, c.barTicks), c.expected) << c.tick << " in bars of " << c.barTicks;

    EXPECT_EQ(tickRoundedUpToBarEnd(385), 768);
    EXPECT_EQ(tickRoundedUpToBarEnd(300, 7, 8), 336);
    EXPECT_EQ(tickRoundedUpToBarEnd(300, 2, 4), 384);

    // Division truncates toward zero, so tick -1 shares index 0 with the first bar and -385 gives
    // -1.
    EXPECT_EQ(barIndexForTick(-1, 384), 0);
    EXPECT_EQ(barIndexForTick(-385, 384), -1);
    EXPECT_EQ(barIndexForTick(767, 384), 1);
    EXPECT_EQ(barIndexForTick(672, 7, 8), 2);
    EXPECT_EQ(barIndexForTick(400, 0), 1);

    // Negative bars start at 0, so a negative index does not lead back to its tick: -385 is in bar
    // -1, whose start is 0.
    EXPECT_EQ(barStartTick(-3, 384), 0);
    EXPECT_EQ(barStartTick(2, 384), 768);
    EXPECT_EQ(barStartTick(3, 3, 4), 864);
    EXPECT_EQ(barStartTick(1, -1), 384);
}

TEST(TimeBaseTest, TimingDivisionTable)
{
    struct Case
    {
        int value;
        std::int64_t ticks;
        const char* name;
        bool swing;
        bool valid;
    };
    // Swing belongs to the straight 1/8, 1/16 and 1/32 only. Value 8 is valid yet has the 24 ticks
    // of 1/16; unknown values share those ticks but have an empty name.
    const Case cases[] = {
        { 0, 96, "1/4", false, true },   { 1, 64, "1/4t", false, true }, { 2, 48, "1/8", true, true },
        { 3, 32, "1/8t", false, true },  { 4, 24, "1/16", true, true },  { 5, 16, "1/16t", false, true },
        { 6, 12, "1/32", true, true },   { 7, 8, "1/32t", false, true }, { 8, 24, "NO", false, true },
        { 9, 24, "", false, false },     { -1, 24, "", false, false },
    };
    for (const auto& c : cases)
    {
        const auto division = static_cast<TimingDivision>(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(gridTicks(division), c.ticks);
        EXPECT_STREQ(timingDivisionName(division), c.name);
        EXPECT_EQ(supportsSwing(division), c.swing);
        EXPECT_EQ(isValidTimingDivision(division), c.valid);
    }
}

TEST(TimeBaseTest, SongTimelineGridTable)
{
    struct Case
    {
        int value;
        std::int64_t fixedTicks;
        const char* name;
        bool valid;
    };
    // Unknown values behave as 1/16 in both ticks and name, so only the validity check tells 7
    // from 5. NO has 0 ticks, which a caller must not divide by.
    const Case cases[] = {
        { 0, 0, "NO", true },   { 1, 384, "BAR", true }, { 2, 192, "1/2", true },  { 3, 96, "1/4", true },
        { 4, 48, "1/8", true }, { 5, 24, "1/16", true }, { 6, 12, "1/32", true },  { 7, 24, "1/16", false },
        { -1, 24, "1/16", false },
    };
    for (const auto& c : cases)
    {
        const auto grid = static_cast<SongTimelineGrid>(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(songTimelineGridTicks(grid), c.fixedTicks);
        EXPECT_STREQ(songTimelineGridName(grid), c.name);
        EXPECT_EQ(isValidSongTimelineGrid(grid), c.valid);
    }

    // Only Bar and HalfBar follow the bar length passed in, with 384 standing in for 0. Half of an
    // odd length rounds down, 7 to 3, while Quarter stays 96 in a 288-tick bar.
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::Bar, 288), 288);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::Bar, 0), 384);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::HalfBar, 336), 168);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::HalfBar, 0), 192);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::HalfBar, 7), 3);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::NoSnap, 384), 0);
    EXPECT_EQ(songTimelineGridTicks(SongTimelineGrid::Quarter, 288), 96);
    EXPECT_EQ(songTimelineGridTicks(static_cast<SongTimelineGrid>(9), 288), 24);
}

// A global index is group * 16 + pad, so 37 is group 2, pad 5.
TEST(TimeBaseTest, PadAddressing)
{
    EXPECT_EQ(globalPadIndexFromAddress({ 7, 15 }), 127);
    EXPECT_EQ(globalPadIndexFromAddress({ 0, 0 }), 0);
    EXPECT_EQ(globalPadIndexFromAddress({ 8, 0 }), -1);
    EXPECT_EQ(globalPadIndexFromAddress({ 0, 16 }), -1);
    EXPECT_EQ(addressFromGlobalPadIndex(37), (PadAddress { 2, 5 }));
    // An invalid index yields the address of pad 0, so the result alone cannot show the error; the
    // index has to be checked first.
    EXPECT_EQ(addressFromGlobalPadIndex(128), (PadAddress { 0, 0 }));
    EXPECT_EQ(addressFromGlobalPadIndex(-1), (PadAddress { 0, 0 }));
    EXPECT_EQ(groupIndexFromGlobalPadIndex(127), 7);
    EXPECT_EQ(groupIndexFromGlobalPadIndex(128), -1);
    EXPECT_EQ(groupIndexFromGlobalPadIndex(-1), -1);
    EXPECT_TRUE(globalPadIndexBelongsToGroup(16, 1));
    EXPECT_TRUE(globalPadIndexBelongsToGroup(31, 1));
    EXPECT_FALSE(globalPadIndexBelongsToGroup(16, 0));
    EXPECT_FALSE(globalPadIndexBelongsToGroup(16, 8));
    // 128 / 16 is 8, so comparing the quotient alone would match; the range check must reject it.
    EXPECT_FALSE(globalPadIndexBelongsToGroup(128, 8));
    EXPECT_FALSE(globalPadIndexBelongsToGroup(-1, 0));

    for (int pad = 0; pad < 128; ++pad)
        EXPECT_EQ(globalPadIndexFromAddress(addressFromGlobalPadIndex(pad)), pad);
}

// Both ends of each range are inclusive.
TEST(TimeBaseTest, ValueLimits)
{
    EXPECT_TRUE(isValidGroupIndex(0));
    EXPECT_TRUE(isValidGroupIndex(7));
    EXPECT_FALSE(isValidGroupIndex(8));
    EXPECT_FALSE(isValidGroupIndex(-1));
    EXPECT_TRUE(isValidGlobalPadIndex(127));
    EXPECT_FALSE(isValidGlobalPadIndex(128));
    EXPECT_TRUE(isValidSequenceNumber(1));
    EXPECT_TRUE(isValidSequenceNumber(99));
    EXPECT_FALSE(isValidSequenceNumber(0));
    EXPECT_FALSE(isValidSequenceNumber(100));
    EXPECT_TRUE(isValidTempoBpm(20.0));
    EXPECT_TRUE(isValidTempoBpm(300.0));
    EXPECT_FALSE(isValidTempoBpm(19.99));
    EXPECT_FALSE(isValidTempoBpm(300.01));
    // NaN compares false with everything, so a check written as "below 20 or above 300" would let
    // it through.
    EXPECT_FALSE(isValidTempoBpm(std::nan("")));
    EXPECT_FALSE(isValidTempoBpm(std::numeric_limits<double>::infinity()));
}
} // namespace
