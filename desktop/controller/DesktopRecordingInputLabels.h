#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <vector>

namespace nolk::desktop
{

// The names and validity of the inputs a timeline track records from: an audio track's device
// input (or the computer's own audio) and an instrument track's MIDI input.

// The device settings' recording sources, with the system-audio entry implemented only when
// this computer can capture it.
std::vector<audio::RecordingInputSourceChoice> recordingInputSourcesWithSystemAudio(
    std::vector<audio::RecordingInputSourceChoice> sources, bool systemAudioSupported);

std::optional<audio::RecordingInputSourceChoice> recordingInputSourceForId(
    const std::vector<audio::RecordingInputSourceChoice>& listed, const juce::String& sourceId);

// A listed source when it is implemented; an unlisted one when it names device channel 0..15.
bool isValidRecordingInputSourceId(const std::vector<audio::RecordingInputSourceChoice>& listed,
                                   const juce::String& sourceId);

// A listed source's label up to " - "; else "DEVICE 4M", "DEVICE 1/2", "INPUT" for the empty
// id, or the id in upper case.
juce::String recordingInputSourceLabel(const std::vector<audio::RecordingInputSourceChoice>& listed,
                                       const juce::String& sourceId);

// An instrument track's MIDI input: "" every input and the keyboard, "__internal_keyboard" the
// computer keyboard only, anything else a device identifier.
inline constexpr const char* internalKeyboardMidiInputSourceId = "__internal_keyboard";

// "ALL MIDI + KEYBOARD", "INTERNAL KEYBOARD", a listed device's name (its identifier when
// unnamed), or the id itself.
juce::String instrumentTrackMidiInputSourceLabel(const juce::Array<juce::MidiDeviceInfo>& devices,
                                                 const juce::String& sourceId);

// One choice per device in the order given; the menu adds the two special entries itself.
std::vector<TimelineInputChoice> midiInputSourceChoicesForTimeline(const juce::Array<juce::MidiDeviceInfo>& devices);

} // namespace nolk::desktop
