#pragma once

// Bodies of the automation tools of pads, groups and audio tracks: the three listings, one
// lane's value at a tick, and writing or removing one lane as one project undo step.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

ToolHandler listAutomationTargets(desktop::DesktopMcpService& service);
ToolHandler listAutomationParameters(desktop::DesktopMcpService& service);
ToolHandler getAutomationLanes(desktop::DesktopMcpService& service);
// "target", "parameterId", "timelineTick": {"hasValue", "value"} of the lane there.
ToolHandler getAutomationValue(desktop::DesktopMcpService& service);
// "target", "parameterId", then "enabled", "curve", and either "points" or a flat lane from
// "value" and "endBeat"; the whole lane is checked before the step.
ToolHandler setAutomationLane(desktop::DesktopMcpService& service);
ToolHandler removeAutomationLane(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
