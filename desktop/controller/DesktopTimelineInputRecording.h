#pragma once

#include "desktop/recording/DesktopTimelineInputRecorder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// Records the armed audio tracks while the song records, and when recording ends imports each
// take onto its track as one undo step, "Record audio", cutting away what the take covers on the
// track's lane (punch-out). Message thread only.
class DesktopTimelineInputRecording
{
public:
    static constexpr const char* undoStepName = "Record audio";

    struct Ports
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        DesktopTimelineInputRecorder& recorder;
        // The record-armed audio tracks and the input source id of each.
        std::function<std::set<std::uint64_t>()> armedAudioTrackIds;
        std::function<juce::String(std::uint64_t trackId)> audioTrackInputSourceId;
        // Reopens the device inputs the armed tracks need; the error text, empty on success.
        std::function<juce::String()> syncTimelineHardwareInputState;
        std::function<int()> requiredHardwareInputChannelCount;
        // The open device's rate, 0 without one.
        std::function<double()> deviceSampleRate;
        std::function<void(const juce::String& heading, const juce::String& body)> showProblem;
        std::function<void(const juce::String& message)> showImportError;
        std::function<void()> publishDiagnosticsSessionState;
        // True when a running live bounce takes the finished takes over.
        std::function<bool(DesktopTimelineInputRecorder::Result&)> handOverToLiveBounce;
        std::function<void(const juce::String& name)> beginUndoGesture;
        std::function<void(const juce::String& name)> finishUndoGesture;
        std::function<void()> cancelUndoGesture;
        std::function<juce::Time()> now;
    };

    explicit DesktopTimelineInputRecording(Ports ports);

    // Starts recording when the song records and armed tracks exist, finishes it on any other
    // transport state.
    void syncTimelineInputRecordingState();
    void showTimelineRecordingError(const juce::String& message);
    void finishTimelineInputRecording();
    // Removes the part of every clip on the lane inside [startTick, endTick) except the kept
    // ones; true when anything was removed.
    bool punchOutTimelineRecordingRange(std::uint64_t laneId, std::int64_t startTick, std::int64_t endTick,
                                        const std::set<std::uint64_t>& keptClipIds = {});

    // The clip name of a recording finished at this time: "REC HH.MM.SS".
    static juce::String takeClipName(juce::Time finishedAt);
    // Song ticks a take of this many samples lasts at this tempo; 0 without a rate or tempo.
    static std::int64_t takeLengthTicks(double tempoBpm, std::int64_t samples, double sampleRate);

private:
    struct TakePiece
    {
        juce::File file;
        std::int64_t startTick { 0 };
        std::int64_t samples { 0 };
    };

    std::vector<DesktopTimelineInputRecorder::TargetSpec> armedTargets() const;
    // One piece per captured stretch, each in its own file beside the take.
    std::vector<TakePiece> piecesOf(const DesktopTimelineInputRecorder::Result& result,
                                    const DesktopTimelineInputRecorder::TrackResult& track,
                                    std::vector<juce::File>& writtenFiles) const;
    std::uint64_t laneOfTrack(std::uint64_t trackId);

    Ports ports;
};

} // namespace nolk::desktop
