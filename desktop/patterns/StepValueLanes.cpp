/*
 * Drives the stepping of event values through a constant table whose rows pair one PadEvent field
 * with its limits, its text and the session setter for it. The public functions take a lane
 * number, fetch the row through stepValueLane and call its function pointers; without a row they
 * return an empty string, false or 0. canStepValue and steppedValue read the same limits, so the
 * check and the result agree on the range. Neither stores anything: a caller applies the new value
 * through the row's write function.
 */
#include "desktop/patterns/StepValueLanes.h"

#include "runtime/ProjectSession.h"
#include "sequencer/PadEvent.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// The same bounds serve for both the permission test and the clamp, so a value sitting on a bound
// cannot step past it.
constexpr StepValueLimits fixedLimits(std::int64_t lowest, std::int64_t highest)
{
    return { lowest, highest, lowest, highest, 1 };
}

// The permission threshold and the clamp differ here. With a grid of 24 and room for 100 ticks, a
// length of 30 may step down because it is above 24, and it becomes 6; a length of 24 or less may
// not step down at all.
StepValueLimits lengthLimits(const sequencer::PadEvent& event, const StepValueContext& context)
{
    // A step is one grid step; an event never ends after the pattern nor gets shorter than a tick.
    const auto room = context.patternLengthTicks - event.startTick;
    // An event starting at or after the pattern's end has no room. The ceiling is then raised to 1
    // so it never lies below the floor, while upBelow keeps the raw room and so refuses a step up
    // for a positive length.
    return { std::max<std::int64_t>(context.gridTicks, 1), room, 1, std::max<std::int64_t>(1, room), context.gridTicks };
}

juce::String decimal(std::int64_t value)
{
    return juce::String(value);
}

// Row order defines the lane numbers, lane 1 being index 0, so moving a row changes what existing
// lane numbers edit.
const std::array<StepValueLane, 6> lanes { {
    { .label = "VEL",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.velocity; },
      .limits = [](const sequencer::PadEvent&, const StepValueContext&) { return fixedLimits(1, 127); },
      .text = [](const sequencer::PadEvent& e, const StepValueContext&) { return decimal(e.velocity); },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventVelocity(engine, pattern, id, static_cast<int>(value));
      } },
    { .label = "PAN",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.panPercent; },
      .limits = [](const sequencer::PadEvent&, const StepValueContext&) { return fixedLimits(-100, 100); },
      .text = [](const sequencer::PadEvent& e, const StepValueContext&) {
          // The sign becomes a letter and the magnitude is printed without it: -25 reads "L25" and
          // 25 reads "R25".
          const int pan = e.panPercent;
          return pan == 0 ? juce::String("C") : (pan < 0 ? "L" + decimal(-pan) : "R" + decimal(pan));
      },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventPan(engine, pattern, id, static_cast<int>(value));
      } },
    { .label = "NUDGE",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.nudgePercent; },
      .limits = [](const sequencer::PadEvent&, const StepValueContext&) { return fixedLimits(-30, 30); },
      .text = [](const sequencer::PadEvent& e, const StepValueContext&) {
          // A negative number already prints its minus, so only positive values need a sign added.
          return e.nudgePercent > 0 ? "+" + decimal(e.nudgePercent) : decimal(e.nudgePercent);
      },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventNudge(engine, pattern, id, static_cast<int>(value));
      } },
    { .label = "KEY",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.key; },
      .limits = [](const sequencer::PadEvent&, const StepValueContext&) { return fixedLimits(0, 127); },
      .text = [](const sequencer::PadEvent& e, const StepValueContext&) { return noteNameForKey(e.key); },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventKey(engine, pattern, id, static_cast<int>(value));
      } },
    { .label = "LENGTH",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.lengthTicks; },
      .limits = lengthLimits,
      .text = [](const sequencer::PadEvent& e, const StepValueContext& c) {
          return lengthLabel(e.lengthTicks, c.gridTicks);
      },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventLength(engine, pattern, id, value);
      } },
    { .label = "SLICE",
      .read = [](const sequencer::PadEvent& e) -> std::int64_t { return e.sliceNumber; },
      .limits = [](const sequencer::PadEvent&, const StepValueContext& c) {
          // With no slices the range collapses to 0..0. An event still holding slice 5 can then
          // step down, and the clamp takes it straight to 0.
          return fixedLimits(0, std::clamp(c.sliceCount, 0, 64));
      },
      .text = [](const sequencer::PadEvent& e, const StepValueContext&) {
          return e.sliceNumber == 0 ? juce::String("--") : decimal(e.sliceNumber);
      },
      .write = [](runtime::ProjectSession& s, runtime::SessionSequencerEngine& engine, std::uint64_t pattern,
                  std::uint64_t id, std::int64_t value) {
          return s.setSequencerEventSlice(engine, pattern, id, static_cast<int>(value));
      } },
} };
} // namespace

const StepValueLane* stepValueLane(int lane)
{
    // The range test comes before the subtraction and the unsigned cast, because lane 0 would
    // otherwise wrap to a huge index.
    return lane >= 1 && lane <= static_cast<int>(lanes.size()) ? &lanes[static_cast<std::size_t>(lane - 1)] : nullptr;
}

juce::String stepValueLabel(int lane)
{
    const auto* row = stepValueLane(lane);
    return row != nullptr ? juce::String(row->label) : juce::String();
}

juce::String stepValueText(int lane, const sequencer::PadEvent& event, const StepValueContext& context)
{
    const auto* row = stepValueLane(lane);
    return row != nullptr ? row->text(event, context) : juce::String();
}

bool canStepValue(int lane, const sequencer::PadEvent& event, const StepValueContext& context, int delta)
{
    const auto* row = stepValueLane(lane);
    if (row == nullptr || delta == 0)
        return false;
    const auto limits = row->limits(event, context);
    const auto value = row->read(event);
    // Only the sign of delta counts. A velocity of 125 accepts a delta of 5 although just 2
    // remain, because steppedValue cuts the resulting 130 back to 127.
    return delta < 0 ? value > limits.downAbove : value < limits.upBelow;
}

std::int64_t steppedValue(int lane, const sequencer::PadEvent& event, const StepValueContext& context, int delta)
{
    const auto* row = stepValueLane(lane);
    if (row == nullptr)
        return 0;
    const auto limits = row->limits(event, context);
    // delta is widened before the multiplication so the product is computed in 64 bits. std::clamp
    // requires its low bound not to exceed its high bound, which the inner max guarantees. For
    // LENGTH with a grid of 24 and room for 60, a length of 24 and a delta of 2 give 72, clamped
    // to 60.
    return std::clamp(row->read(event) + static_cast<std::int64_t>(delta) * limits.step, limits.floor,
                      std::max(limits.floor, limits.ceiling));
}

juce::String noteNameForKey(int key)
{
    static constexpr std::array<const char*, 12> names { "C", "C#", "D", "D#", "E", "F",
                                                         "F#", "G", "G#", "A", "A#", "B" };
    key = std::clamp(key, 0, 127);
    // The remainder picks the note and the quotient the octave, shifted down by 2: key 61 gives 1
    // and 5, hence "C#3". Clamping first keeps the remainder from going negative and indexing
    // outside the table.
    return juce::String(names[static_cast<std::size_t>(key % 12)]) + juce::String(key / 12 - 2);
}

juce::String lengthLabel(std::int64_t lengthTicks, std::int64_t gridTicks)
{
    if (gridTicks <= 0)
        return juce::String(lengthTicks);
    // Halves round up for positive lengths, so 36 ticks on a grid of 24 read "2x". A length of 10
    // would round to 0 and is raised to "1x".
    const auto steps = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::lround(static_cast<double>(lengthTicks) / static_cast<double>(gridTicks))));
    return juce::String(steps) + "x";
}

} // namespace nolk::desktop
