#pragma once

// Bodies of the tools that change one audio clip of the song timeline in place: its REVERSE
// flag at once, and its stretch and bend as background jobs that hold the project's undo
// gesture until the new audio is in.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "expectedGeneration", "audioClipId", optional "reverse" (else the flag toggles); step
// "Change REVERSE to ON|OFF for AUDIO CLIP <id>". Answers "changed" false, and records nothing,
// when the flag already has the wanted state.
ToolHandler setAudioClipReverse(desktop::DesktopMcpService& service);
// "expectedGeneration", "audioClipId", "timelineStartTick", "timelineLengthTicks"; step
// "TIMESTRETCH AUDIO CLIP <id>".
ToolHandler stretchAudioClip(desktop::DesktopMcpService& service);
// "expectedGeneration", "audioClipId", "sourceTimelineTick", "targetTimelineTick"; step
// "BEND AUDIO CLIP <id> from tick <source> to <target>".
ToolHandler bendAudioClip(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
