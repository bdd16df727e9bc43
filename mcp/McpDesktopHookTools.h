#pragma once

// The song timeline's UI tools: each forwards its action and arguments to the timeline hook of
// DesktopMcpService::Callbacks through DesktopMcpService::timelineTool, which fails with the
// hook's "unavailable" text when it is empty and turns an {"ok": false} answer into a ToolError.
// The three that change the project (clearing mutes or solos, the live bounce) check
// "expectedGeneration" first.
// (The settings, workspace and diagnostics tools have their bodies in mcp/tools/.)
#include "mcp/ToolRegistry.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp
{

// The forwarder bound under `toolName`, holding the service; the tool catalogue gives it its
// definition. Throws std::invalid_argument for a name that is not one of these tools.
ToolHandler desktopHookHandler(const juce::String& toolName, desktop::DesktopMcpService& service);

} // namespace nolk::mcp
