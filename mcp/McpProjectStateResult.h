#pragma once

// The whole open project in one object, the first thing an agent reads, and the transport
// object inside it.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{
struct DesktopMcpServiceCallbacks;
class McpProjectStateParts;

// The session's transport state 1..3 as "playing", "recording_armed", "recording"; anything
// else "stopped".
const char* transportStatusName(std::int32_t state);

// Status, sequencer transport, playhead, playback pattern, signature and playback target.
juce::var transportStateVar(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine);

// The two fixed sources (all inputs with the keyboard, the on-screen keyboard), then the given
// devices in their order, each named by its identifier when it has no name.
juce::var midiInputSourcesVar(const juce::Array<juce::MidiDeviceInfo>& devices);

// Groups with their pads, patterns, sequences, the song timeline, tracks, instruments, MIDI
// inputs (the devices given) and then the settings of whichever of the three hooks are set.
// The larger parts are taken from `parts` where their sources did not change since it built them.
juce::var projectStateResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                             const DesktopMcpServiceCallbacks& callbacks,
                             const juce::Array<juce::MidiDeviceInfo>& midiInputDevices, McpProjectStateParts& parts);

} // namespace nolk::desktop
