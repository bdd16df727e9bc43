#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopProjectUndoGesture;
class DesktopUndoRedoService;

// The song timeline's input menus: an audio track's recording input (kept by the track list,
// not the project, and undone through the same apply path) and an instrument track's MIDI
// input (a project edit). A refused or unchanged choice records no step. Message thread only.
class DesktopTrackInputCommands
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopUndoRedoService& undoService;
        DesktopProjectUndoGesture& projectGesture;
        // The device settings' recording sources, system audio flagged as this computer allows.
        std::function<std::vector<audio::RecordingInputSourceChoice>()> recordingInputSources;
        // The MIDI inputs there are now.
        std::function<juce::Array<juce::MidiDeviceInfo>()> midiInputDevices;
        // The track list's input of a track, and storing a new one there.
        std::function<juce::String(std::uint64_t trackId)> audioTrackInputSourceId;
        std::function<void(std::uint64_t trackId, const juce::String& sourceId)> storeAudioTrackInputSourceId;
        // Device inputs reopened as the armed tracks need them, then the routing republished.
        std::function<void()> syncTimelineHardwareInputState;
        std::function<void()> republishRoutingNow;
        // Held notes that no longer fit the armed track's input end.
        std::function<void()> releaseInactiveInstrumentTrackMidiNotes;
        std::function<void()> repaintTimeline;
    };

    explicit DesktopTrackInputCommands(Ports ports);

    std::vector<audio::RecordingInputSourceChoice> recordingInputSources() const;
    std::optional<audio::RecordingInputSourceChoice> recordingInputSourceForId(const juce::String& sourceId) const;
    bool isValidRecordingInputSourceId(const juce::String& sourceId) const;
    juce::String recordingInputSourceLabel(const juce::String& sourceId) const;

    bool setAudioTrackInputSourceWithUndo(std::uint64_t trackId, const juce::String& sourceId);
    bool applyAudioTrackInputSource(std::uint64_t trackId, const juce::String& sourceId);
    juce::String audioTrackInputSourceUndoName(std::uint64_t trackId, const juce::String& sourceId) const;

    std::vector<TimelineInputChoice> midiInputSourceChoicesForTimeline() const;
    juce::String instrumentTrackMidiInputSourceLabel(const juce::String& sourceId) const;
    // The track's MIDI input, or empty for a missing or audio track.
    juce::String instrumentTrackMidiInputSourceId(std::uint64_t trackId) const;
    bool setInstrumentTrackMidiInputSourceWithUndo(std::uint64_t trackId, const juce::String& sourceId);

private:
    bool isAudioInputTrack(std::uint64_t trackId) const;
    juce::Array<juce::MidiDeviceInfo> midiInputDevices() const;

    Ports ports;
};

} // namespace nolk::desktop
