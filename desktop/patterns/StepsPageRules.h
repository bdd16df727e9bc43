#pragma once

// The STEPS page's rules that need no component: which event a step shows on a pattern
// without grid, the events a new step writes for the pad grid's mode, the texts of the page
// and how the signature and timing steppers move.
#include "sequencer/PadEventDefaults.h"
#include "sequencer/realtime/PatternMetrics.h"
#include "sequencer/realtime/TimingDivision.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::sequencer
{
struct PadEvent;
struct PadPhrase;
struct Pattern;
} // namespace nolk::sequencer

namespace nolk::desktop
{

// On a pattern without grid: the step an event starting at `tick` shows on (its nearest step
// start, the last half step wrapping to step 0); -1 when the metrics have no steps.
int noGridStepForTick(std::int64_t tick, const sequencer::PatternMetrics& metrics);
// The event of the phrase shown on the step of a pattern without grid: among the events on
// that step, the one nearest the step's start (circularly), the earlier one on a tie.
const sequencer::PadEvent* noGridEventForStep(const sequencer::PadPhrase& phrase, int step,
                                              const sequencer::PatternMetrics& metrics);

// The column of the shown page that holds the playhead's step; -1 on every other page.
int playheadColumnForTick(std::int64_t tick, const sequencer::PatternMetrics& metrics, int stepPageIndex);

// What the embedded pad grid says about the next step, already turned into values.
struct StepPadGridChoice
{
    enum class Mode : int
    {
        pads = 0,
        notes = 1,
        chords = 2,
        levels = 3,
        slices = 4,
    };

    Mode mode = Mode::pads;
    std::optional<int> noteSemitoneOffset; // NOTES: the active cell's offset
    std::optional<std::vector<int>> chordIntervals; // CHORDS: the active cell's chord
    int chordsOctaveOffset = 0;           // -2..+2
    std::optional<int> levelVelocity;     // LEVELS: the active cell's velocity
    std::optional<int> lastSlice;         // SLICES: the slice last triggered
};

// A new step's values: velocity 100, key 60, one grid step long.
sequencer::PadEventDefaults defaultStepValues(std::int64_t gridTicks);
// One record per event the step writes; a chord writes one per note.
std::vector<sequencer::PadEventDefaults> defaultStepEventsFor(const sequencer::PadEventDefaults& base,
                                                              const StepPadGridChoice& choice);

// "GROUP B PAD 03"; the group's number replaces the letter far outside the pads.
juce::String stepMovePadLabel(int globalPadIndex);
// "Move step 05 to 09 for GROUP B PAD 03", the steps counted on the shown page.
juce::String stepMoveUndoName(int sourceColumn, int targetColumn, int globalPadIndex, int stepPageIndex);

// "01" for slot 0; "--" without a pattern (slot below 0).
juce::String patternSlotText(int slot);
// The pattern's own name in upper case unless it is the default name of its slot; else
// "PATTERN " and the slot text.
juce::String patternTitleText(const sequencer::Pattern* pattern, int slot);

// The signature the SIG stepper moves to along 4/4, 3/4, 7/8, 5/4, 6/8, wrapping.
std::pair<int, int> steppedSignature(int numerator, int denominator, int delta);
// The timing the TIMING stepper moves to along NO, 1/4, 1/8, 1/16, 1/32, not wrapping; a
// triplet timing or no pattern counts as 1/16.
sequencer::TimingDivision steppedTiming(std::optional<sequencer::TimingDivision> current, int delta);

} // namespace nolk::desktop
