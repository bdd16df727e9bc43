#pragma once

// Bodies of the song timeline's track tools: adding audio and instrument tracks, duplicating a
// track, deleting an instrument track and renaming a track. Each edit is one project undo step,
// begun only after every argument and the track it names have been checked.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "name" optional (a blank one keeps the generated name), "channelMode" " mono " / "stereo"
// (default stereo); step "Add mono audio track" or "Add stereo audio track".
ToolHandler addAudioTrack(desktop::DesktopMcpService& service);
// Step "Add instrument track".
ToolHandler addInstrumentTrack(desktop::DesktopMcpService& service);
// "audioTrackId"; step "Duplicate MIDI TRACK <NAME>" or "Duplicate AUDIO TRACK <NAME>"; the
// song becomes the playback target.
ToolHandler duplicateTimelineTrack(desktop::DesktopMcpService& service);
// "audioTrackId" of an instrument track; step "Delete MIDI TRACK <NAME>".
ToolHandler deleteInstrumentTrack(desktop::DesktopMcpService& service);
// "audioTrackId", then "name" (trimmed, not blank); step "Rename AUDIO TRACK".
ToolHandler renameAudioTrack(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
