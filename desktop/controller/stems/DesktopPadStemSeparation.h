#pragma once

#include "audio/samples/LalalAiStemSeparationService.h"
#include "domain/PadTrackId.h"
#include "runtime/PadSampleReplacementResult.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

#include <atomic>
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

class DesktopBackgroundWorkers;
class DesktopProjectUndoGesture;

// Splits a pad's sample into a stem and the rest of the audio with the outside stem service,
// and loads both into the first two empty pads of the pad's group as one undo step. The pad is
// rendered on the message thread, the service runs on the stem worker, and the result comes
// back to the message thread, where it is imported or rejected. The temporary render and the
// download folder are removed on every path. The workers must be stopped before this goes.
class DesktopPadStemSeparation
{
public:
    using Service = audio::LalalAiStemSeparationService;

    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        DesktopBackgroundWorkers& workers;
        // Taken by every operation of the stem service, so two never overlap.
        std::atomic<bool>& stemWorkerBusy;
        // Runs on the stem worker: one whole remote job.
        std::function<Service::Result(const Service::Request&, const Service::ProgressCallback&)> separate;
        // Clears the service's cancel flag before a run.
        std::function<void()> resetCancel;
        std::function<juce::String()> apiBaseUrl;
        std::function<juce::String()> licenseKey;
        // The pad played once into a temporary WAV file of the private temporary folder.
        std::function<runtime::TimelineAudioClipRenderResult(const domain::PadTrackId&)> renderPad;
        // The undoable sample replacement of a pad (it also selects the pad).
        std::function<runtime::PadSampleReplacementResult(const domain::PadTrackId&, const juce::File&,
                                                          const juce::String&)>
            replacePadSample;
        // Publishes a changed pad to the sequencer.
        std::function<void(const domain::PadTrackId&)> publishPad;
        // The pad details' overlay: its start (a token when it shows the pad) and its end.
        std::function<std::optional<std::uint64_t>(const domain::PadTrackId&)> beginOverlay;
        std::function<void(const domain::PadTrackId&, std::optional<std::uint64_t>, bool failed, const juce::String&)>
            finishOverlay;
        // The stems page's status line and its four buttons.
        std::function<void(const juce::String&, bool isError)> setStatus;
        std::function<void(bool)> setButtonsEnabled;
        // Deletes the uploaded source at the service once its stems are loaded.
        std::function<void(const juce::String& apiKey, const juce::String& sourceId)> deleteUploadedSource;
    };

    explicit DesktopPadStemSeparation(Ports ports);

    // Message thread: starts a separation or says why it cannot.
    void requestPadStemSeparation(const domain::PadTrackId& pad, ui::StemSeparationTarget target);
    // The first `count` empty pads of the pad's group in slot order, the pad itself excluded.
    std::vector<domain::PadTrackId> firstFreePadsInSourceGroup(const domain::PadTrackId& pad, int count) const;

    // What travels with a run to the worker and back.
    struct Job
    {
        domain::PadTrackId pad;
        ui::StemSeparationTarget target {};
        std::vector<domain::PadTrackId> destinations;
        std::optional<std::uint64_t> token;
        juce::File renderedFile;
        juce::File stemsFolder;
        juce::String sourceName;
        juce::String key;
        Service::Request request;
    };
    // Message thread: imports the stems of a finished run or reports why not.
    void finishPadStemSeparation(const Job& job, const Service::Result& result);

private:
    void refuse(const domain::PadTrackId& pad, const juce::String& text);
    void fail(const Job& job, const juce::String& text);
    // Empty on success, else why the stems were not loaded.
    std::optional<juce::String> importStems(const Job& job, const std::vector<const Service::Track*>& tracks);

    Ports ports;
};

} // namespace nolk::desktop
