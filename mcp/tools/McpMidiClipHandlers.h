#pragma once

// Bodies of the song timeline's MIDI clip tools and of the tools that edit the notes inside a
// clip. Each is one project undo step. Clip tools take song ticks; note tools take "startTick"
// counted from the clip's first visible tick and convert it: a song tick for an added note, a
// source tick for a move or a new range.
//
// Every lookup and range check runs before the gesture opens, so a refused call changes
// nothing: no step, no generation. An edit the arrangement refuses leaves the arrangement as it
// was, so its gesture is dropped without restoring the project (a restore would count as a
// change of its own). After an edit the sequencer state is stored in the project, and a song
// being played hears the edit at once.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "midiClipId", "timelineStartTick", "timelineEndTickExclusive"; the note area grows to cover
// the new range and the notes keep their song positions.
ToolHandler resizeMidiClip(desktop::DesktopMcpService& service);
// "midiClipId", "splitTick" strictly inside the clip; answers "rightMidiClipId".
ToolHandler splitMidiClip(desktop::DesktopMcpService& service);
// "midiClipId", "timelineStartTick"; answers "newMidiClipId".
ToolHandler duplicateMidiClip(desktop::DesktopMcpService& service);
// "audioTrackId" of an instrument track, "timelineStartTick", "timelineLengthTicks"; answers
// "midiClipId" and "firstCreatedMidiClipId".
ToolHandler drawMidiClip(desktop::DesktopMcpService& service);

// "midiClipId", "startTick", "lengthTicks", "key", optional "velocity" (100); answers "noteId".
ToolHandler addMidiClipNote(desktop::DesktopMcpService& service);
ToolHandler removeMidiClipNote(desktop::DesktopMcpService& service);
ToolHandler moveMidiClipNote(desktop::DesktopMcpService& service);
ToolHandler setMidiClipNoteRange(desktop::DesktopMcpService& service);
// "midiClipId", "velocity", then "noteId" and/or "startTick": the named note and every visible
// note whose visible start is "startTick" (a note reaching in from before the window starts at
// 0). Answers "changedNoteIds".
ToolHandler setMidiClipNoteVelocity(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
