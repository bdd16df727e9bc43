#pragma once

// Bodies of the song tempo and time-signature tools: each is one project undo step, and each
// answers with what the engine holds afterwards.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "expectedGeneration", "bpm" 30..320; step "Change TEMPO".
ToolHandler setTempo(desktop::DesktopMcpService& service);
// "expectedGeneration", "numerator" and "denominator" 1..16, one of the five signatures;
// step "Change SIGNATURE <old> to <new>".
ToolHandler setSignature(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
