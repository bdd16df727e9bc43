#pragma once

// The STEPS page's value lanes (VEL, PAN, NUDGE, KEY, LENGTH, SLICE): one table row per lane
// with its label, the event field it reads, how far a step may move it, its display text and
// the session setter that writes it.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::sequencer
{
struct PadEvent;
}

namespace nolk::desktop
{

// What a lane needs to know beyond the event.
struct StepValueContext
{
    std::int64_t gridTicks = 24;          // one step of LENGTH; a length text counts these
    std::int64_t patternLengthTicks = 0;  // no event may end after this
    int sliceCount = 0;                   // chop cue points of the row's pad sample; 0 without a sample
};

// Where a value may go: a step down is allowed while the value is above `downAbove`, a step
// up while it is below `upBelow`; a stepped value is clamped to floor..ceiling.
struct StepValueLimits
{
    std::int64_t downAbove = 0;
    std::int64_t upBelow = 0;
    std::int64_t floor = 0;
    std::int64_t ceiling = 0;
    std::int64_t step = 1;
};

struct StepValueLane
{
    const char* label;
    std::int64_t (*read)(const sequencer::PadEvent&);
    StepValueLimits (*limits)(const sequencer::PadEvent&, const StepValueContext&);
    juce::String (*text)(const sequencer::PadEvent&, const StepValueContext&);
    bool (*write)(runtime::ProjectSession&, runtime::SessionSequencerEngine&, std::uint64_t patternId,
                  std::uint64_t eventId, std::int64_t value);
};

// Lanes 1 VEL, 2 PAN, 3 NUDGE, 4 KEY, 5 LENGTH, 6 SLICE; null for 0 and anything else.
const StepValueLane* stepValueLane(int lane);

// The lane's label; empty for no lane.
juce::String stepValueLabel(int lane);
// The lane's text of the event's value; empty for no lane.
juce::String stepValueText(int lane, const sequencer::PadEvent& event, const StepValueContext& context);
// Whether a step of `delta` (not 0) may change the event's value.
bool canStepValue(int lane, const sequencer::PadEvent& event, const StepValueContext& context, int delta);
// The value a step of `delta` gives, within the lane's limits.
std::int64_t steppedValue(int lane, const sequencer::PadEvent& event, const StepValueContext& context, int delta);

// "C3" for 60, "C-2" for 0, "G8" for 127; the key is clamped to 0..127 first.
juce::String noteNameForKey(int key);
// The length in grid steps, rounded, at least 1, followed by "x"; the ticks without a grid.
juce::String lengthLabel(std::int64_t lengthTicks, std::int64_t gridTicks);

} // namespace nolk::desktop
