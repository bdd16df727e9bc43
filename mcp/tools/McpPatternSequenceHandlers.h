#pragma once

// Bodies of the pattern and sequence tools. Every argument is read and every named pattern or
// sequence resolved before the sequencer undo gesture opens; an edit the session refuses puts
// the sequencer back as the call found it, so a refused call leaves no partial change.
#include "mcp/ToolDefinition.h"
#include "mcp/tools/McpSequencerEditSources.h"
#include "sequencer/realtime/TimingDivision.h"

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// The step grid "timing" names: the words and the engine's labels, trimmed, in any letter case.
sequencer::TimingDivision requireTimingDivision(const juce::var& arguments, const juce::String& name);

namespace handlers
{
ToolHandler createPattern(McpSequencerEditSources sources);
ToolHandler updatePattern(McpSequencerEditSources sources);
ToolHandler duplicatePattern(McpSequencerEditSources sources);
ToolHandler deletePattern(McpSequencerEditSources sources);
ToolHandler clearPattern(McpSequencerEditSources sources);
ToolHandler doublePattern(McpSequencerEditSources sources);
ToolHandler clearPadPhrase(McpSequencerEditSources sources);
ToolHandler setPadPhraseProbability(McpSequencerEditSources sources);
ToolHandler createSequence(McpSequencerEditSources sources);
ToolHandler sequenceAssignPattern(McpSequencerEditSources sources);
ToolHandler sequenceMovePatternClip(McpSequencerEditSources sources);
ToolHandler sequenceRemovePatternClip(McpSequencerEditSources sources);
} // namespace handlers

} // namespace nolk::mcp
