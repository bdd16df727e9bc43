#pragma once

// Bodies of the silence tools of the song timeline's audio clips: the analysis of one clip,
// and the removal jobs of one clip and of every clip of one track.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "audioClipId", then the optional "thresholdDb" -96..0 (-45), "minSilenceMs" 20..60000 (250),
// "paddingMs" 0..5000 (80), "includeAudioSegments" (true). Read-only.
ToolHandler analyzeAudioClipSilence(desktop::DesktopMcpService& service);
// "expectedGeneration", "audioClipId" and the three detection settings; answers the started
// job, whose step "Remove silence from AUDIO CLIP <id>" opens only when it cuts.
ToolHandler removeSilenceFromAudioClip(desktop::DesktopMcpService& service);
// The same for every clip of "audioTrackId"; "Unknown audioTrackId" starts no job.
ToolHandler removeSilenceFromAudioTrack(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
