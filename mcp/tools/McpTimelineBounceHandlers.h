#pragma once

// Bodies of the two offline bounces of song timeline items: the selection is rendered to a
// temporary file first, outside any undo step, so a failed render changes nothing; then the
// file is imported and the sources muted or deleted inside one project undo step. The rendered
// file is deleted on every path once the render succeeded, also when the undo step cannot open.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// The selection arrays; step "Bounce to new track". A stereo track "BOUNCE <id>" gets the
// render at the selection's start, and the selected audio and MIDI clips are muted (sequence
// blocks and pad clips stay). Answers "audioTrackId", "audioLaneId", "audioClipId",
// "startTick", "endTick", "mutedSourceAudioClips", "mutedSourceMidiClips".
ToolHandler bounceToNewTrack(desktop::DesktopMcpService& service);
// The selection arrays and "destinationAudioLaneId" (checked to exist before rendering); step
// "Bounce in place". The render lands on the lane at the selection's start and the selected
// items are deleted (a pad clip's block stays unless selected too). Answers "audioLaneId",
// "audioClipId", "startTick", "endTick".
ToolHandler bounceInPlace(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
