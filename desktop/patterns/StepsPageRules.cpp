/*
 * Works out, as plain functions over values, what the steps page shows and writes: ticks become
 * steps and columns, a pad grid choice becomes the events of a new step, and pattern state becomes
 * text. On a grid-free pattern an event belongs to its nearest step, and the lookup of a step's
 * event reuses that same mapping, so the two cannot disagree. New steps start from the default
 * values, which the grid choice then overrides in part. Nothing here keeps state, so the calls
 * need no order among themselves.
 */
#include "desktop/patterns/StepsPageRules.h"

#include "desktop/patterns/PositiveModulo.h"
#include "platform/UnicodeText.h"
#include "sequencer/Pattern.h"

#include <algorithm>
#include <cstdlib>

namespace nolk::desktop
{
namespace
{
// Pads to at least two characters and never cuts: 7 gives "07", 100 stays "100".
juce::String twoDigits(int value)
{
    return juce::String(value).paddedLeft('0', 2);
}
} // namespace

int noGridStepForTick(std::int64_t tick, const sequencer::PatternMetrics& metrics)
{
    const auto length = metrics.lengthTicks;
    const auto grid = metrics.gridTicks;
    if (length <= 0 || grid <= 0 || metrics.stepCount <= 0)
        return -1;
    // Adding half a grid before the division rounds to the nearest step. With length 96, grid 24
    // and 4 steps, tick 35 gives 47 / 24 = 1, tick 36 gives 48 / 24 = 2, and tick 84 gives 4,
    // which is past the last step and becomes 0.
    const auto within = detail::positiveModulo(tick, length);
    const auto step = (within + grid / 2) / grid;
    return step >= metrics.stepCount ? 0 : static_cast<int>(step);
}

// Returns a pointer into the phrase's own event list, so it must not be kept across a change to
// that list. Null means no event rounds to this step.
const sequencer::PadEvent* noGridEventForStep(const sequencer::PadPhrase& phrase, int step,
                                              const sequencer::PatternMetrics& metrics)
{
    const auto length = metrics.lengthTicks;
    const auto grid = metrics.gridTicks;
    if (phrase.events.empty() || length <= 0 || grid <= 0 || step < 0)
        return nullptr;
    const auto stepStart = detail::positiveModulo(static_cast<std::int64_t>(step) * grid, length);
    const sequencer::PadEvent* best = nullptr;
    std::int64_t bestDistance = 0;
    for (const auto& event : phrase.events)
    {
        if (noGridStepForTick(event.startTick, metrics) != step)
            continue;
        const auto within = detail::positiveModulo(event.startTick, length);
        const auto direct = std::llabs(within - stepStart);
        // Measures the shorter way round the pattern. For step 0 and length 96, an event at tick
        // 90 is 90 away directly but 6 across the wrap, so 6 counts.
        const auto distance = std::min(direct, length - direct);
        // The strict comparison keeps the event stored first when two are equally near.
        if (best == nullptr || distance < bestDistance)
        {
            best = &event;
            bestDistance = distance;
        }
    }
    return best;
}

int playheadColumnForTick(std::int64_t tick, const sequencer::PatternMetrics& metrics, int stepPageIndex)
{
    if (metrics.lengthTicks <= 0 || metrics.gridTicks <= 0)
        return -1;
    // Truncates instead of rounding, so the playhead stays in a column for the whole grid step.
    // Tick 480 with length 768 and grid 24 is step 20, which is column 4 on page 1.
    const auto column = static_cast<int>((tick % metrics.lengthTicks) / metrics.gridTicks) - 16 * stepPageIndex;
    return column >= 0 && column < 16 ? column : -1;
}

sequencer::PadEventDefaults defaultStepValues(std::int64_t gridTicks)
{
    sequencer::PadEventDefaults values;
    values.velocity = 100;
    values.key = 60;
    values.lengthTicks = gridTicks;
    values.nudgePercent = 0;
    values.panPercent = 0;
    values.sliceNumber = 0;
    return values;
}

// A mode whose optional value is absent falls through to the single unchanged base record, so the
// result is never empty. Values are clamped before the cast to eight bits, where an out-of-range
// number would wrap.
std::vector<sequencer::PadEventDefaults> defaultStepEventsFor(const sequencer::PadEventDefaults& base,
                                                              const StepPadGridChoice& choice)
{
    auto record = base;
    switch (choice.mode)
    {
    case StepPadGridChoice::Mode::pads:
        break;
    case StepPadGridChoice::Mode::notes:
        if (choice.noteSemitoneOffset)
            record.key = static_cast<std::uint8_t>(std::clamp(*choice.noteSemitoneOffset + 60, 0, 127));
        break;
    case StepPadGridChoice::Mode::chords:
        if (choice.chordIntervals && !choice.chordIntervals->empty())
        {
            std::vector<sequencer::PadEventDefaults> records;
            records.reserve(choice.chordIntervals->size());
            for (const int interval : *choice.chordIntervals)
            {
                // Each note copies the base, so the chord shares its velocity, length and other
                // values and differs in key alone. Octave offset -1 with intervals 0, 4 and 7
                // gives keys 48, 52 and 55.
                auto note = base;
                note.key = static_cast<std::uint8_t>(
                    std::clamp(12 * choice.chordsOctaveOffset + 60 + interval, 0, 127));
                records.push_back(note);
            }
            return records;
        }
        break;
    case StepPadGridChoice::Mode::levels:
        if (choice.levelVelocity)
            record.velocity = static_cast<std::uint8_t>(std::clamp(*choice.levelVelocity, 1, 127));
        break;
    case StepPadGridChoice::Mode::slices:
        if (choice.lastSlice)
            record.sliceNumber = static_cast<std::uint8_t>(std::clamp(*choice.lastSlice, 0, 64));
        break;
    }
    return { record };
}

juce::String stepMovePadLabel(int globalPadIndex)
{
    // Sixteen pads make a group, and index 415 is the last with a letter: 415 / 16 = 25 gives Z,
    // pad 16. Index 416 is labelled with group number 27.
    const int group = globalPadIndex / 16;
    const auto groupText = globalPadIndex >= -15 && globalPadIndex <= 415
                               ? juce::String::charToString(static_cast<juce::juce_wchar>('A' + group))
                               : juce::String(group + 1);
    return "GROUP " + groupText + " PAD " + twoDigits(globalPadIndex % 16 + 1);
}

juce::String stepMoveUndoName(int sourceColumn, int targetColumn, int globalPadIndex, int stepPageIndex)
{
    return "Move step " + twoDigits(sourceColumn + 16 * stepPageIndex + 1) + " to "
           + twoDigits(targetColumn + 16 * stepPageIndex + 1) + " for " + stepMovePadLabel(globalPadIndex);
}

juce::String patternSlotText(int slot)
{
    return slot < 0 ? juce::String("--") : twoDigits(slot + 1);
}

juce::String patternTitleText(const sequencer::Pattern* pattern, int slot)
{
    if (pattern != nullptr)
    {
        const auto name = pattern->name.trim();
        // The default name is compared without a leading zero, while the fallback below pads it:
        // in slot 2 a pattern named "Pattern 3" is shown as "PATTERN 03".
        if (name.isNotEmpty() && !name.equalsIgnoreCase("PATTERN " + juce::String(slot + 1)))
            return platform::upperCaseText(name);
    }
    return "PATTERN " + patternSlotText(pattern != nullptr ? slot : -1);
}

std::pair<int, int> steppedSignature(int numerator, int denominator, int delta)
{
    static constexpr std::array<std::pair<int, int>, 5> signatures { { { 4, 4 }, { 3, 4 }, { 7, 8 }, { 5, 4 }, { 6, 8 } } };
    // Index 0 doubles as the fallback, so a signature outside the table steps as if it were 4/4.
    int current = 0;
    for (int index = 1; index < 5; ++index)
        if (signatures[static_cast<std::size_t>(index)] == std::pair<int, int> { numerator, denominator })
            current = index;
    // The remainder keeps the sign of a negative sum, hence the correction: from 4/4 a delta of -1
    // gives -1, then 4, which is 6/8.
    int next = (current + delta) % 5;
    if (next < 0)
        next += 5;
    return signatures[static_cast<std::size_t>(next)];
}

sequencer::TimingDivision steppedTiming(std::optional<sequencer::TimingDivision> current, int delta)
{
    using sequencer::TimingDivision;
    static constexpr std::array<TimingDivision, 5> timings { TimingDivision::NoGrid, TimingDivision::Quarter,
                                                             TimingDivision::Eighth, TimingDivision::Sixteenth,
                                                             TimingDivision::ThirtySecond };
    // The indices set here and in the switch are positions in the timings array, so both must
    // change together.
    int index = 3;
    if (current)
    {
        switch (*current)
        {
        case TimingDivision::NoGrid: index = 0; break;
        case TimingDivision::Quarter: index = 1; break;
        case TimingDivision::Eighth: index = 2; break;
        case TimingDivision::ThirtySecond: index = 4; break;
        default: index = 3; break;
        }
    }
    return timings[static_cast<std::size_t>(std::clamp(index + delta, 0, 4))];
}

} // namespace nolk::desktop
