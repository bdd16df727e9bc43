#pragma once

// Bodies of the MIDI mapping tools: list, set and remove the project's mappings of a MIDI
// control to a parameter. Set and remove are project edits, one undo step each; every argument
// and the target it names are checked before the step opens.
#include "domain/MidiMappedParameter.h"
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp::handlers
{

// {"ok", "modelGeneration", "mappings": [{"source": {"kind", "channel", "number"},
// "parameter": {"targetKind", "parameterId", "targetLabel", "parameterLabel" and the target's
// "padTrackId", "groupIndex" or "audioTrackId"}}]} in stored order.
juce::var mappingListResult(const runtime::ProjectSession& session);

// "targetKind", "parameterId", the optional "parameterLabel" (default the id) and "targetLabel"
// (default the kind's own label, such as "GROUP A PAD 1" or "PADS CURRENT PAD"), then the
// kind's "groupIndex", "padIndex" or "audioTrackId", whose pad, group or track must exist.
// "MIDI mapped parameter is invalid" when the result is not a usable parameter.
domain::MidiMappedParameter readMidiMappedParameter(const desktop::DesktopMcpService& service,
                                                    const juce::var& arguments);

// "sourceKind", "sourceChannel", "sourceNumber", then the parameter; the session replaces any
// mapping of the same parameter or the same source. Step "Map MIDI <parameter> for <target>".
ToolHandler setMidiMapping(desktop::DesktopMcpService& service);
// The parameter; labels are not compared. Step "Remove MIDI map for <parameter> from <target>".
ToolHandler removeMidiMapping(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
