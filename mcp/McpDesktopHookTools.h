#pragma once

// The tools whose work is the desktop's: the song timeline's UI state, the metronome, audio
// device and import settings, the palette, INVERT PADS, the workspace window and diagnostics.
// Each is a thin forwarder to a hook of DesktopMcpService::Callbacks: it checks its own
// arguments, fails with the hook's "unavailable" text when the hook is empty, and turns an
// {"ok": false} answer into a ToolError.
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

// Appends the song timeline's nine UI forwarders with plain schemas, after the catalogue's
// tools, until the catalogue defines them in their own places.
void registerDesktopTimelineHookTools(ToolRegistry& registry, desktop::DesktopMcpService& service);

// The answer of a hook unless it says {"ok": false}: then a ToolError with its "error" text, or
// `fallback` when that is empty.
juce::var passDesktopHookResult(const juce::var& result, const char* fallback);

} // namespace nolk::mcp
