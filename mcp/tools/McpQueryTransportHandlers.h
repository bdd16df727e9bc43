#pragma once

// Bodies of the pad and pattern reads and of the transport tool.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "groupIndex" 1..8, then "padIndex" 1..16; both are checked before the pad is looked up.
ToolHandler getPad(desktop::DesktopMcpService& service);
// "patternId" 1..2147483647.
ToolHandler getPattern(desktop::DesktopMcpService& service);
// "action", compared as text: play (only when the transport stands), pause, stop, record_arm,
// panic; an unset transport hook is skipped. Answers the transport after the hook.
ToolHandler transport(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
