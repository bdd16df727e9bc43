#pragma once

// Bodies of the tools that change what a pad is: load an audio file or a scanned instrument onto
// it, switch its source type, clear, copy and rename it. Each edit is one project undo step
// around one session operation and answers with the pad's state (the target's for a copy).
// Refusals that can be known beforehand come before the undo gesture, so they leave the project,
// its generation and the history as they were.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "path" (absolute), pad, optional "displayName"; step "Load audio to GROUP <g> PAD <p>" with
// the group as a number.
ToolHandler loadAudioToPad(desktop::DesktopMcpService& service);
// "plugin" (an enabled row of the host's scanned list), pad; step
// "Load instrument <NAME> to GROUP A PAD 1".
ToolHandler loadInstrumentToPad(desktop::DesktopMcpService& service);
// Pad, "sourceType" audioSample, instrumentPlugin or midiInstrument (letter case matters).
ToolHandler setPadSourceType(desktop::DesktopMcpService& service);
ToolHandler clearPad(desktop::DesktopMcpService& service);
// Source and target pads; the same pad twice is refused.
ToolHandler copyPadSource(desktop::DesktopMcpService& service);
// Pad, "name" (trimmed, not empty).
ToolHandler renamePad(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
