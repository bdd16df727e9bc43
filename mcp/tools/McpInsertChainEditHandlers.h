#pragma once

// Bodies of the tools that change the make-up of one insert chain: add, reorder, duplicate into
// another channel, bypass or enable, remove, and replace by a built-in type or by a scanned
// effect plug-in. Each checks everything before its one project undo step; a refusal of the
// session changes nothing and records nothing.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "target", "effectType"; step "Add <TYPE> insert to <target>".
ToolHandler addInsert(desktop::DesktopMcpService& service);
// "target", "effectId", "insertIndex" (a gap 0..N); the two gaps around the insert change nothing.
ToolHandler reorderInsert(desktop::DesktopMcpService& service);
// "sourceTarget", "destinationTarget" (another chain), "effectId", "insertIndex".
ToolHandler duplicateInsert(desktop::DesktopMcpService& service);
// "target", "effectId", "bypassed" (absent: toggle).
ToolHandler setInsertBypass(desktop::DesktopMcpService& service);
ToolHandler removeInsert(desktop::DesktopMcpService& service);
// "target", "effectId", "effectType": a new built-in insert in the same place.
ToolHandler replaceInsert(desktop::DesktopMcpService& service);
// "target", "effectId", "plugin": one of the desktop's effect plug-ins in the same place.
ToolHandler replaceExternalPluginInsert(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
