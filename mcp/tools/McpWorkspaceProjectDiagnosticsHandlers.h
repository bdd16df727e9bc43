#pragma once

// Bodies of the tools that arrange the lower workspace window, read the project, load another
// one and reach the desktop's diagnostics. All but the project read and load forward to one
// hook: the hook is tested before any argument is read, and its answer comes back unchanged,
// an {"ok": false} answer included (the controller records the window changes and the load as
// undo steps itself).
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

ToolHandler getWorkspaceWindowState(desktop::DesktopMcpService& service);
ToolHandler toggleWorkspace(desktop::DesktopMcpService& service);
// "detached": a boolean.
ToolHandler setWorkspaceDetached(desktop::DesktopMcpService& service);
// "pane", then "page": texts handed over as sent; the controller trims and judges them.
ToolHandler setWorkspacePanePage(desktop::DesktopMcpService& service);
// "ratio": 0.25 to 0.75.
ToolHandler setWorkspaceSplitRatio(desktop::DesktopMcpService& service);

ToolHandler getProjectState(desktop::DesktopMcpService& service);
// "expectedGeneration", "path" (absolute, trimmed), optional "allowDiscardUnsaved".
ToolHandler loadProject(desktop::DesktopMcpService& service);

// Each serves two tool names: the diagnostics status, and the support-bundle export.
ToolHandler getDiagnosticsStatus(desktop::DesktopMcpService& service);
ToolHandler exportSupportBundle(desktop::DesktopMcpService& service);
ToolHandler listDiagnosticSessions(desktop::DesktopMcpService& service);
ToolHandler getLastCrashSummary(desktop::DesktopMcpService& service);
ToolHandler clearOldDiagnostics(desktop::DesktopMcpService& service);
ToolHandler requestDesktopSafeMode(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
