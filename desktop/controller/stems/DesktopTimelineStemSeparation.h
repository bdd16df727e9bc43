#pragma once

#include "audio/samples/LalalAiStemSeparationService.h"
#include "desktop/controller/stems/AiStemSeparationJob.h"
#include "desktop/timeline/TimelineBounceSelection.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

class DesktopBackgroundWorkers;
class DesktopProjectUndoGesture;

// Splits the audio of a song-timeline selection into stems with the outside stem service and
// imports them as new tracks under the source track, as one undo step. The selection is
// rendered on the message thread, the service runs on the stem worker, and progress and the
// result come back to the message thread. Every run is kept as the one job record the agents'
// hooks report. The rendered file and the download folder go on every path; the uploaded
// source is deleted at the service after every end that follows an upload.
class DesktopTimelineStemSeparation
{
public:
    using Service = audio::LalalAiStemSeparationService;

    struct Ports
    {
        runtime::ProjectSession& session;
        // The engine's sequencer as the session edits it (its arrangement included).
        runtime::SessionSequencerEngine& sequencer;
        DesktopProjectUndoGesture& projectGesture;
        DesktopBackgroundWorkers& workers;
        // Taken by every operation of the stem service, so two never overlap.
        std::atomic<bool>& stemWorkerBusy;
        // Runs on the stem worker: one whole remote job.
        std::function<Service::Result(const Service::Request&, const Service::ProgressCallback&)> separate;
        std::function<void()> resetCancel;
        std::function<void()> cancelService;
        std::function<juce::String()> apiBaseUrl;
        std::function<juce::String()> licenseKey;
        // The selection bounced into a temporary WAV file.
        std::function<runtime::TimelineAudioClipRenderResult(const runtime::TimelineBounceRenderRequest&)> render;
        // Tells the engine's song playback about changed clips.
        std::function<void()> refreshSongSnapshot;
        // The full-window card: opened, its message and progress (negative: unchanged),
        // ended, and hidden after a success.
        std::function<void(const juce::String& title, const juce::String& message)> openOverlay;
        std::function<void(const juce::String& message, double progress)> showOverlayProgress;
        std::function<void(const juce::String& message, bool isError)> finishOverlay;
        std::function<void()> hideOverlay;
        // The stems page's status line and its four buttons.
        std::function<void(const juce::String&, bool isWarning)> setStatus;
        std::function<void(bool)> setButtonsEnabled;
        // Deletes an uploaded source at the service, in the background.
        std::function<void(const juce::String& apiKey, const juce::String& sourceId)> deleteUploadedSource;
        // Milliseconds of the system clock.
        std::function<juce::int64()> nowMs = [] { return juce::Time::currentTimeMillis(); };
    };

    struct StartResult
    {
        bool accepted = false;
        bool started = false;
        juce::String jobId;
        juce::String message;
    };

    // What travels with a run to the worker and back to the finish.
    struct Run
    {
        TimelineBounceSelection selection;
        ui::StemSeparationTarget target {};
        juce::String jobId;
        bool importBackTrack = false;
        int expectedGeneration = -1;
        juce::File renderedFile;
        juce::File outputDirectory;
        std::uint64_t sourceAudioTrackId = 0;
        juce::String sourceAudioTrackName;
        juce::String serviceKey;
    };

    explicit DesktopTimelineStemSeparation(Ports ports);

    // The timeline's SEPARATE STEMS: a start whose result nobody reads.
    void requestTimelineStemSeparation(const TimelineBounceSelection& selection, ui::StemSeparationTarget target);
    StartResult startTimelineStemSeparation(const TimelineBounceSelection& selection, ui::StemSeparationTarget target,
                                            bool importBackTrack, int expectedGeneration);
    // The overlay's CANCEL and the agents' cancel: only a running job is asked to stop.
    void cancelTimelineStemSeparation();

    void updateTimelineStemSeparationProgress(const juce::String& jobId, const Service::Progress& progress);
    void finishTimelineStemSeparation(const Run& run, const Service::Result& result);

    // A copy of the current record, taken under its lock.
    std::optional<AiStemSeparationJob> currentJob() const;

    static juce::String makeTimelineStemSeparationJobId();
    // "Separate VOCAL for BEAT clip" ("clips" for more than one).
    static juce::String timelineStemSeparationUndoTransactionName(const juce::String& sourceTrackName,
                                                                  ui::StemSeparationTarget target,
                                                                  const TimelineBounceSelection& selection);
    juce::String sourceAudioTrackNameForStemSeparation(std::uint64_t trackId) const;

private:
    juce::String recordRejectedTimelineStemSeparationJob(const TimelineBounceSelection& selection,
                                                         ui::StemSeparationTarget target, bool importBackTrack,
                                                         int expectedGeneration, const juce::String& message);
    juce::String beginTimelineStemSeparationJob(const TimelineBounceSelection& selection,
                                                ui::StemSeparationTarget target, bool importBackTrack,
                                                int expectedGeneration, std::uint64_t sourceAudioTrackId,
                                                const juce::String& sourceAudioTrackName, const juce::String& message);
    void finishTimelineStemSeparationJob(const juce::String& jobId, const juce::String& status,
                                         const juce::String& message, int importedTrackCount);
    std::uint64_t sourceAudioTrackIdForStemSeparation(const TimelineBounceSelection& selection) const;
    // The status line with the warning on, and with the card when asked.
    void report(ui::StemSeparationTarget target, const juce::String& text, bool withOverlay);
    // The import as one undo step; empty on success, else why nothing was imported.
    std::optional<juce::String> importTracks(const Run& run, const std::vector<const Service::Track*>& tracks,
                                             int& imported);
    void releaseOperation();
    int modelGeneration() const;

    Ports ports;
    mutable std::mutex jobLock;
    std::optional<AiStemSeparationJob> job;
};

} // namespace nolk::desktop
