#pragma once

// Bodies of the two tools that mute or unmute song timeline clips (audio clips, MIDI clips):
// only the clips' own flags change, never a track's mute. The ids come from an optional array
// and an optional single id, merged and visited in ascending order; every id is checked before
// the undo gesture opens, and "muted" only after the ids, so bad ids are the error reported.
// A call that changes nothing still ends its gesture normally and so records its step.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "audioClipIds", "audioClipId", "muted"; answers "changed", "muted", "audioClipIds".
ToolHandler setAudioClipMute(desktop::DesktopMcpService& service);
// "midiClipIds", "midiClipId", "muted"; answers "changed", "muted", "midiClipIds".
ToolHandler setMidiClipMute(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
