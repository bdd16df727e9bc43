#pragma once

// Bodies of the tools that place pattern clips and sequence blocks on the song timeline and
// move, delete or erase one of its items by kind and id. Each is one project undo step; the
// item, its kind and any destination lane are checked before the step opens, and an edit the
// arrangement refuses leaves the project, its generation and the undo history as they were.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// Both names of each placing tool share one of these.
ToolHandler songAddPatternBlock(desktop::DesktopMcpService& service);
ToolHandler songAddSequenceBlock(desktop::DesktopMcpService& service);

// "kind" (sequence_block, pad_clip, audio_clip, midi_clip), "itemId", "timelineStartTick";
// "destinationAudioLaneId" only for an audio clip. Step "Move <KIND> <id> to tick <tick>".
ToolHandler moveTimelineItem(desktop::DesktopMcpService& service);
// Step "Delete <KIND> <id>"; a pad clip goes without its sequence block.
ToolHandler deleteTimelineItem(desktop::DesktopMcpService& service);
// The same removal as the timeline's ERASE tool, step "Erase <KIND> <id>".
ToolHandler eraseTimelineItem(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
