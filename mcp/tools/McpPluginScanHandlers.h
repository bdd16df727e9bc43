#pragma once

// Bodies of the plug-in scan settings tools: the custom scan folders, the scan format mode and
// which scanned plug-ins are enabled. These are settings of the desktop's plug-in host, not
// project data: no freshness check, no undo step. Each answers one of the three lists below,
// the changing tools with "changed" added after the list was built.
#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::mcp::handlers
{

// {"ok", "scanFormatMode", "scanFormatLabel", "customPaths": [{"path", "exists"}], "note"}; the
// format hooks may be unset ("vst" / "VST"), the folder hook may not.
juce::var scanPathListResult(const desktop::DesktopMcpServiceCallbacks& callbacks);
// {"ok", "scanFormatMode", "scanFormatLabel"}; both format hooks are needed.
juce::var scanFormatResult(const desktop::DesktopMcpServiceCallbacks& callbacks);
// {"ok", "plugins": [{"identifier", "name", "format", "manufacturer", "category",
// "fileOrIdentifier", "enabled"}]} in the host's order.
juce::var scannedPluginListResult(const desktop::DesktopMcpServiceCallbacks& callbacks);

// The hook test, "identifier" (trimmed, not empty), "enabled".
ToolHandler setScannedPluginEnabled(const desktop::DesktopMcpServiceCallbacks& callbacks);
// The hook test, "mode": vst, au or vst_au in any letter case, blanks around allowed.
ToolHandler setPluginScanFormat(const desktop::DesktopMcpServiceCallbacks& callbacks);
// The hook test, "path": an absolute path naming an existing folder.
ToolHandler addVstScanPath(const desktop::DesktopMcpServiceCallbacks& callbacks);
// The hook test, "path": trimmed, not empty, absolute; it need not exist.
ToolHandler removeVstScanPath(const desktop::DesktopMcpServiceCallbacks& callbacks);

} // namespace nolk::mcp::handlers
