#pragma once

// Bodies of the tools over settings the desktop owns rather than the project: metronome, audio
// device, audio import, colour palette and pad-grid inversion. Each forwards to its hook; the
// five that change a setting through arguments the host judges turn an {"ok": false} answer
// into a ToolError, the reads and the invert-pads setter answer the hook unchanged.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "expectedGeneration" first, then the hook with the whole arguments object.
ToolHandler setMetronome(desktop::DesktopMcpService& service);
ToolHandler getAudioDeviceSettings(desktop::DesktopMcpService& service);
// "blockSize" or "bufferSize" must be present (before the hook test); the host judges the value.
ToolHandler setAudioBlockSize(desktop::DesktopMcpService& service);
// "sourceId" or "firstChannel" must be present (before the hook test).
ToolHandler setAudioInputChannel(desktop::DesktopMcpService& service);
ToolHandler getAudioImportSettings(desktop::DesktopMcpService& service);
ToolHandler setAudioImportSettings(desktop::DesktopMcpService& service);
ToolHandler getUiThemePalette(desktop::DesktopMcpService& service);
// The hook test, then "preset" (a string).
ToolHandler setUiThemePalette(desktop::DesktopMcpService& service);
ToolHandler getUiInvertPads(desktop::DesktopMcpService& service);
// The hook test, then "enabled" (a boolean).
ToolHandler setUiInvertPads(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
