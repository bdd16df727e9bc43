#pragma once

// The one entry through which MCP tools reach the song timeline's UI state: its edit tool, the
// waveform detail switches, the mute and solo clear-alls, record arm and inputs of tracks, the
// recording status and the live bounce of a MIDI-instrument pad. Every answer is an object:
// {"ok": true, ...the action's keys} or exactly {"ok": false, "error"}; nothing throws.
// Message thread only.
#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "desktop/controller/DesktopViewSettings.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/timeline/TimelineBounceSelection.h"
#include "desktop/timeline/TimelineViewState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::desktop
{

// What "get_recording_state" reports, gathered by the controller.
struct DesktopTimelineRecordingState
{
    struct Track
    {
        std::uint64_t id { 0 };
        juce::String name;
        bool instrument { false };
        bool armed { false };
        bool hasInstrumentPlugin { false };
        juce::String instrumentDisplayName;
        juce::String instrumentSharedInstanceId;
        // Audio tracks only.
        juce::String inputSourceId;
        juce::String inputSourceLabel;
        int inputChannelStart { 0 };
    };

    std::vector<Track> tracks;
    std::vector<audio::RecordingInputSourceChoice> inputSources;
    std::vector<audio::AudioChannelPairChoice> inputChannelPairs;
    int defaultInputChannelStart { 0 };
    int defaultInputChannelCount { 2 };
    juce::String defaultInputSourceId;
    bool recording { false };
    bool captureActive { false };
    std::int64_t captureStartTick { 0 };
    std::int64_t capturedSamples { 0 };
    double sampleRate { 0.0 };
    bool hardwareInputRequired { false };
    bool hardwareInputActive { false };
    DesktopSystemAudioCapture::Status systemAudio;
};

juce::var timelineRecordingStateVar(const DesktopTimelineRecordingState& state);

// The live bounce as it started, for the answer.
struct DesktopTimelineLiveBounceStart
{
    bool started { false };
    juce::String error;
    std::uint64_t audioTrackId { 0 };
    std::uint64_t audioLaneId { 0 };
    int inputFirstChannel { -1 };
    int latencyCompensationMs { 0 };
    std::int64_t transportStartTick { 0 };
    std::int64_t transportEndTick { 0 };
};

enum class TimelineSelectionItemKind
{
    sequenceBlock,
    padClip,
    audioClip,
    midiClip,
};

class DesktopTimelineMcpTool
{
public:
    enum class WaveformLodSwitch
    {
        onMovement,
        onAudioClipEdit,
        onPlay,
    };

    struct Ports
    {
        std::function<void(TimelineEditTool)> setEditTool;
        // The stored switches; the record function is the undoable change of one switch.
        std::function<TimelineWaveformLodSettings()> waveformLod;
        std::function<void(WaveformLodSwitch, bool)> recordWaveformLod;
        // 1 MUTE, 2 SOLO: the number of flags turned off (one undo step when above 0).
        std::function<int(int button)> clearMixFlag;
        std::function<void()> repaintRuler;
        std::function<std::uint32_t()> modelGeneration;
        std::function<DesktopTimelineRecordingState()> recordingState;
        // Whether the track exists and whether it is an instrument track.
        std::function<std::optional<bool>(std::uint64_t trackId)> findTrackIsInstrument;
        std::function<void(std::uint64_t trackId, bool armed)> setAudioTrackArmed;
        std::function<void(std::uint64_t trackId, bool armed)> setInstrumentTrackArmed;
        std::function<bool(const juce::String& sourceId)> isValidRecordingInputSourceId;
        std::function<bool(std::uint64_t trackId, const juce::String& sourceId)> setAudioTrackInputSourceWithUndo;
        std::function<juce::String(const juce::String& sourceId)> recordingInputSourceLabel;
        std::function<int(std::uint64_t trackId)> audioTrackInputChannelStart;
        // An item's start tick and length, none when the arrangement lacks it.
        std::function<std::optional<std::pair<std::int64_t, std::int64_t>>(TimelineSelectionItemKind, std::uint64_t)>
            itemRange;
        // Plans and starts the live bounce of the selection.
        std::function<DesktopTimelineLiveBounceStart(const TimelineBounceSelection&)> startLiveBounce;
    };

    explicit DesktopTimelineMcpTool(Ports ports);

    juce::var handle(const juce::String& action, const juce::var& arguments);

    // "select" .. "draw" after trimming and lower-casing; none for anything else.
    static std::optional<TimelineEditTool> editToolFromName(const juce::String& normalisedName);

private:
    juce::var setTimelineTool(const juce::var& arguments);
    juce::var setWaveformLod(const juce::var& arguments);
    juce::var clearMixFlags(int button);
    juce::var recordingState();
    juce::var setRecordArm(const juce::var& arguments, bool instrument);
    juce::var setAudioTrackInput(const juce::var& arguments);
    // Whether the current device lists the device input (its channels exist).
    bool isInputOfCurrentDevice(const juce::String& sourceId) const;
    juce::var startLiveBounce(const juce::var& arguments);

    Ports ports;
};

} // namespace nolk::desktop
