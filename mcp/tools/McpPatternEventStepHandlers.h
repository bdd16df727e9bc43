#pragma once

// Bodies of the tools that edit single pattern events, by tick or as steps of the pattern's
// grid the way the STEPS page does. Every argument, the event properties included, is read
// before the sequencer undo gesture opens; a refused edit puts the sequencer back.
#include "mcp/ToolDefinition.h"
#include "mcp/tools/McpSequencerEditSources.h"
#include "sequencer/PadEventDefaults.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{
struct PadPhrase;
struct Pattern;
struct PatternMetrics;
}

namespace nolk::mcp
{

// The event a call creates: "velocity" 1..127 (100), "key" 0..127 (60), "lengthTicks"
// 1..2147483647 (`defaultLengthTicks`), "nudgePercent" -30..30, "panPercent" -100..100,
// "sliceNumber" 0..64 (all 0), read in that order.
sequencer::PadEventDefaults eventDefaultsFromArgs(const juce::var& arguments, std::int64_t defaultLengthTicks);

// The event a step shows, or 0. On a grid only an event starting exactly on the step counts
// (the first in phrase order); with free timing every event belongs to its nearest step, the
// last half step wrapping to step 0, and the one closest to the step's tick (round the
// pattern) is shown.
std::uint64_t eventIdForStepIndex(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                  const sequencer::PatternMetrics& metrics, std::int64_t stepIndex);

// Every event of the phrase that belongs to the step under free timing, in phrase order.
std::vector<std::uint64_t> freeTimingEventIdsOnStep(const sequencer::PadPhrase* phrase,
                                                    const sequencer::PatternMetrics& metrics,
                                                    std::int64_t stepIndex);

namespace handlers
{
ToolHandler addPatternEvent(McpSequencerEditSources sources);
ToolHandler updatePatternEvent(McpSequencerEditSources sources);
ToolHandler removePatternEvent(McpSequencerEditSources sources);
ToolHandler setStep(McpSequencerEditSources sources);
ToolHandler moveStep(McpSequencerEditSources sources);
} // namespace handlers

} // namespace nolk::mcp
