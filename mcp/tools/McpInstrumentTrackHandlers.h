#pragma once

// Bodies of the instrument track tools: giving a track its instrument (a scanned plug-in or an
// instance the project already shares), opening that instrument's editor and choosing the MIDI
// input the track plays and records from.
#include "mcp/ToolDefinition.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// The system's MIDI inputs, asked anew at every call.
using MidiInputDeviceList = std::function<juce::Array<juce::MidiDeviceInfo>()>;

// "audioTrackId" of an instrument track, then "plugin" (an enabled row of the scanned list;
// step "Load instrument <NAME> to MIDI TRACK <TRACK>") or, without it, "sharedInstanceId"
// (step "Change INPUT INSTRUMENT to <LABEL> for MIDI TRACK <TRACK>").
ToolHandler setInstrumentTrackInput(desktop::DesktopMcpService& service);
// "audioTrackId" of an instrument track with an instrument; no undo step.
ToolHandler openInstrumentTrackEditor(desktop::DesktopMcpService& service);
// "audioTrackId", then "midiInputSourceId" (trimmed): "", "__internal_keyboard" or a listed
// device's identifier; step "Change MIDI input to <LABEL> for <TRACK>".
ToolHandler setInstrumentTrackMidiInputSource(desktop::DesktopMcpService& service,
                                              MidiInputDeviceList devices = juce::MidiInput::getAvailableDevices);

// "ALL MIDI + KEYBOARD" for "", "INTERNAL KEYBOARD" for "__internal_keyboard", else the first
// listed device's name with that identifier (the identifier when unnamed or not listed).
juce::String midiInputSourceLabelForId(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& sourceId);

} // namespace nolk::mcp::handlers
