#pragma once

// Bodies of the tools that put audio files from disk on the song timeline: one file on a given
// lane, track or a new track, or several files each on a new track of its own. Every path must
// be absolute; the files are read before the undo step begins, so a missing or undecodable file
// changes nothing, and a later failure puts the whole project back (all files or none).
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "path", "timelineStartTick", "destinationAudioLaneId", "destinationAudioTrackId",
// "displayName"; step "Drop audio file on SONG timeline"; the playback target stays.
ToolHandler addAudioToSongTimeline(desktop::DesktopMcpService& service);
// The same arguments; step "Create audio clip on timeline"; the song becomes the playback
// target and the answer adds "timelineItems".
ToolHandler createTimelineAudioClip(desktop::DesktopMcpService& service);
// "paths" (absolute, at least one), "timelineStartTick"; step
// "Drop <n> audio files on SONG timeline"; the song becomes the playback target.
ToolHandler addAudioFilesToSongTimeline(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
