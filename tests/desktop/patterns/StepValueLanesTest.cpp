/*
 * Checks how one event's value is shown as text and stepped up or down in each of six lanes, and
 * where stepping stops. A helper builds an event with the tested value in its lane; that event and
 * a context of ticks per step, pattern length and slice count then go to the functions under test.
 * The limits depend on the lane: LENGTH also on the event's start and the pattern's end, SLICE on
 * the slice count. The tests share only constants, so their order does not matter.
 */
#include "desktop/patterns/StepValueLanes.h"

#include "sequencer/PadEvent.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::StepValueContext;
using nolk::sequencer::PadEvent;

// Unscoped, so that a lane passes as the plain int the functions take. The numbers follow the
// label order from 1, which the label loop below relies on.
enum ValueLane : int
{
    vel = 1,
    pan = 2,
    nudge = 3,
    key = 4,
    length = 5,
    slice = 6,
};

// The value is narrowed to the field's type, so it must fit it. Only the length lane replaces the
// 24-tick length, and a lane outside the enum leaves the other defaults alone.
PadEvent event(int lane, std::int64_t value, std::int64_t start = 0)
{
    PadEvent e;
    e.eventId = 1;
    e.startTick = start;
    e.lengthTicks = 24;
    switch (lane)
    {
    case vel: e.velocity = static_cast<std::uint8_t>(value); break;
    case pan: e.panPercent = static_cast<std::int8_t>(value); break;
    case nudge: e.nudgePercent = static_cast<std::int8_t>(value); break;
    case key: e.key = static_cast<std::uint8_t>(value); break;
    case length: e.lengthTicks = value; break;
    case slice: e.sliceNumber = static_cast<std::uint8_t>(value); break;
    default: break;
    }
    return e;
}

// A two-bar 4/4 pattern at 1/16: 24 ticks a step, 768 ticks long.
constexpr StepValueContext sixteenths { 24, 768, 0 };
// The same at 1/8.
constexpr StepValueContext eighths { 48, 768, 0 };

struct LaneCase
{
    const char* what;
    int lane;
    std::int64_t value;
    std::int64_t start;
    // Ticks per step, pattern length in ticks, slice count. A step of 0 means no grid.
    StepValueContext context;
    const char* text;
    bool down;
    bool up;
    // The value after one step up; at an upper limit it equals the starting value.
    std::int64_t afterUp;
};

TEST(StepValueLanesTest, TextsLimitsAndStepsByTheTable)
{
    // LENGTH moves by a whole grid step and keeps its remainder: 30 at 1/8 becomes 30 + 48 = 78.
    // Its room is the pattern's end less the start: from 720 there are 768 - 720 = 48 ticks, so 24
    // can grow once, while from 744 only 24 remain. Without a slice count the upper limit is 0, so
    // slice 3 steps "up" to 0.
    const LaneCase cases[] = {
        { "VEL 100", vel, 100, 0, sixteenths, "100", true, true, 101 },
        { "VEL 1", vel, 1, 0, sixteenths, "1", false, true, 2 },
        { "VEL 127", vel, 127, 0, sixteenths, "127", true, false, 127 },
        { "PAN centre", pan, 0, 0, sixteenths, "C", true, true, 1 },
        { "PAN one right", pan, 1, 0, sixteenths, "R1", true, true, 2 },
        { "PAN left", pan, -25, 0, sixteenths, "L25", true, true, -24 },
        { "PAN hard left", pan, -100, 0, sixteenths, "L100", false, true, -99 },
        { "PAN hard right", pan, 100, 0, sixteenths, "R100", true, false, 100 },
        { "NUDGE late", nudge, 30, 0, sixteenths, "+30", true, false, 30 },
        { "NUDGE early", nudge, -30, 0, sixteenths, "-30", false, true, -29 },
        { "NUDGE none", nudge, 0, 0, sixteenths, "0", true, true, 1 },
        { "KEY 60", key, 60, 0, sixteenths, "C3", true, true, 61 },
        { "KEY 127", key, 127, 0, sixteenths, "G8", true, false, 127 },
        { "KEY 0", key, 0, 0, sixteenths, "C-2", false, true, 1 },
        { "KEY 61", key, 61, 0, sixteenths, "C#3", true, true, 62 },
        { "LENGTH one step", length, 24, 0, sixteenths, "1x", false, true, 48 },
        { "LENGTH on the last step", length, 24, 744, sixteenths, "1x", false, false, 24 },
        { "LENGTH on step 30", length, 24, 720, sixteenths, "1x", false, true, 48 },
        { "LENGTH 30 at 1/8", length, 30, 0, eighths, "1x", false, true, 78 },
        { "LENGTH 78 at 1/8", length, 78, 0, eighths, "2x", true, true, 126 },
        { "LENGTH without grid", length, 30, 0, { 0, 768, 0 }, "30", true, true, 30 },
        { "SLICE none", slice, 0, 0, { 24, 768, 8 }, "--", false, true, 1 },
        { "SLICE last", slice, 8, 0, { 24, 768, 8 }, "8", true, false, 8 },
        { "SLICE without sample", slice, 3, 0, sixteenths, "3", true, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto e = event(c.lane, c.value, c.start);
        EXPECT_EQ(nolk::desktop::stepValueText(c.lane, e, c.context), c.text);
        EXPECT_EQ(nolk::desktop::canStepValue(c.lane, e, c.context, -1), c.down);
        EXPECT_EQ(nolk::desktop::canStepValue(c.lane, e, c.context, +1), c.up);
        EXPECT_EQ(nolk::desktop::steppedValue(c.lane, e, c.context, +1), c.afterUp);
    }
}

TEST(StepValueLanesTest, StepsStayInsideTheLimits)
{
    // Several steps at once clamp; LENGTH never ends after the pattern nor drops below a tick.
    EXPECT_EQ(nolk::desktop::steppedValue(vel, event(vel, 120), sixteenths, 20), 127);
    EXPECT_EQ(nolk::desktop::steppedValue(pan, event(pan, -90), sixteenths, -20), -100);
    // 48 + 5 * 24 = 168 would run past the end, so the 768 - 700 = 68 ticks left are the result.
    EXPECT_EQ(nolk::desktop::steppedValue(length, event(length, 48, 700), sixteenths, 5), 68);
    // 30 - 48 is negative, so the length stops at one tick.
    EXPECT_EQ(nolk::desktop::steppedValue(length, event(length, 30), eighths, -1), 1);
    // The start lies 32 ticks after the end; the lower limit of one tick wins over the negative
    // room.
    EXPECT_EQ(nolk::desktop::steppedValue(length, event(length, 24, 800), sixteenths, 1), 1) << "past the end";
    EXPECT_EQ(nolk::desktop::steppedValue(slice, event(slice, 2), { 24, 768, 8 }, -5), 0);
}

// Lanes 0, 7 and -1 lie just outside the valid 1 to 6 or below zero. A step of 0 is refused even
// in a valid lane.
TEST(StepValueLanesTest, NoLaneHasNoLabelTextOrStep)
{
    const auto e = event(vel, 100);
    for (const int lane : { 0, 7, -1 })
    {
        EXPECT_EQ(nolk::desktop::stepValueLabel(lane), "");
        EXPECT_EQ(nolk::desktop::stepValueText(lane, e, sixteenths), "");
        EXPECT_FALSE(nolk::desktop::canStepValue(lane, e, sixteenths, 1));
    }
    EXPECT_FALSE(nolk::desktop::canStepValue(vel, e, sixteenths, 0));
    const char* labels[] = { "VEL", "PAN", "NUDGE", "KEY", "LENGTH", "SLICE" };
    for (int lane = 1; lane <= 6; ++lane)
        EXPECT_EQ(nolk::desktop::stepValueLabel(lane), labels[lane - 1]);
}

// Keys are clamped to 0 to 127 before naming, with 60 as C3, so 69 is nine semitones higher, A3.
// Lengths are rounded to whole steps, 36 / 24 = 1.5 giving "2x"; without a positive step the raw
// ticks are shown.
TEST(StepValueLanesTest, NoteNamesAndLengthLabels)
{
    EXPECT_EQ(nolk::desktop::noteNameForKey(-5), "C-2");
    EXPECT_EQ(nolk::desktop::noteNameForKey(200), "G8");
    EXPECT_EQ(nolk::desktop::noteNameForKey(69), "A3");
    EXPECT_EQ(nolk::desktop::lengthLabel(96, 24), "4x");
    EXPECT_EQ(nolk::desktop::lengthLabel(36, 24), "2x") << "halves round up";
    EXPECT_EQ(nolk::desktop::lengthLabel(1, 24), "1x") << "at least one";
    EXPECT_EQ(nolk::desktop::lengthLabel(17, -1), "17");
}

} // namespace
