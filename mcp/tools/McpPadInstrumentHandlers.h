#pragma once

// Bodies of the tools for pads that play an instrument plug-in: open its editor, change the note
// the pad sends, share another pad's instance (or take an empty slot), and remove an instance
// from every pad that plays it. Edits are one project undo step and answer with the pad's state.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// No undo step; answers the pad with "editorOpened": true.
ToolHandler openPadInstrumentEditor(desktop::DesktopMcpService& service);
// Pad, "midiNote" 36..96; step "Change PAD NOTE for GROUP A PAD 1".
ToolHandler setPadInstrumentNote(desktop::DesktopMcpService& service);
// Pad, "sharedInstanceId" (trimmed; blank: an empty slot); step "Change INSTRUMENT for ...".
ToolHandler setPadInstrumentInstance(desktop::DesktopMcpService& service);
// Pad; answers also "removedPadCount" and "removedInstanceCount".
ToolHandler removePadInstrument(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
