#pragma once

// Bodies of the tools for pads that drive an external MIDI device: list the MIDI outputs and
// audio input pairs to choose from, and set a pad's output, root note, audio return and latency.
// A setter turns any pad into a MIDI-instrument pad, is one project undo step and answers with
// the pad's state.
#include "mcp/ToolDefinition.h"

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// The desktop's answer with "modelGeneration"; without the hook {"ok": false, "error"} as an
// answer, not an error.
ToolHandler listMidiInstrumentIo(desktop::DesktopMcpService& service);
// Pad, "midiOutputIdentifier", optional "midiOutputName" (default the identifier).
ToolHandler setMidiInstrumentOutput(desktop::DesktopMcpService& service);
// Pad, "midiNote" 36..96.
ToolHandler setMidiInstrumentRootNote(desktop::DesktopMcpService& service);
// Pad, "audioInputFirstChannel" -1..127, optional "audioInputName".
ToolHandler setMidiInstrumentAudioInput(desktop::DesktopMcpService& service);
// Pad, "latencyCompensationMs" 0..100.
ToolHandler setMidiInstrumentLatencyCompensation(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
