#pragma once

// Bodies of the tools that turn one song timeline audio clip into new tracks: its two channels
// as two mono audio tracks, or the notes heard in it as an instrument track with one MIDI clip.
// Both run their whole session operation inside the call as one project undo step; a third tool
// asks the desktop timeline's own running extraction to stop.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "expectedGeneration", "audioClipId" of a stereo clip; step "Separate L/R for timeline audio
// clip". Answers the left and right track, lane and clip ids and whether the source is muted;
// the song becomes the playback target.
ToolHandler separateAudioClipLeftRight(desktop::DesktopMcpService& service);
// "expectedGeneration", "audioClipId", then "mode" (drums, chords or melody, trimmed, any case);
// step "Extract <MODE> from AUDIO CLIP <id>". Answers the new instrument track, its MIDI clip
// and the number of notes written; the song becomes the playback target.
ToolHandler extractAudioClipToMidi(desktop::DesktopMcpService& service);
// The desktop's cancel hook answer, unchanged; takes no arguments and checks no generation.
ToolHandler cancelAudioMidiExtraction(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
