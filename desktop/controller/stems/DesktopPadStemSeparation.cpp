/*
 * Splits the sample of one pad into two stems and loads them into two empty pads of the same
 * group. The request checks its conditions, takes the shared busy flag, renders the pad to a file
 * and starts the separation on a background worker. Progress and the result return as posted
 * completions, and the result is imported inside one undo gesture. Once the flag is taken, each
 * way out has to release it, enable the buttons and finish the overlay, or later requests would be
 * turned away as already running.
 */
#include "desktop/controller/stems/DesktopPadStemSeparation.h"

#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/stems/DesktopStemDownloads.h"
#include "desktop/controller/stems/DesktopStemSeparationTexts.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
const juce::String freeTwoPads = "FREE TWO PADS TO SEPARATE STEMS";
const juce::String stemsLoaded = "STEMS LOADED TO TWO PADS";
} // namespace

DesktopPadStemSeparation::DesktopPadStemSeparation(Ports portsToUse) : ports(std::move(portsToUse))
{
}

// Returns up to count pads, fewer when the group is short of room, so callers must check the size.
// With pad 1 as source, pad 2 loaded and pads 3 to 5 empty, a count of 2 gives pads 3 and 4.
std::vector<domain::PadTrackId> DesktopPadStemSeparation::firstFreePadsInSourceGroup(const domain::PadTrackId& pad,
                                                                                     int count) const
{
    std::vector<domain::PadTrackId> free;
    const auto* group = ports.session.findGroupForPad(pad);
    if (group == nullptr || count <= 0)
        return free;
    // Pointers are sorted so that the choice follows the pad index, whatever order the group
    // stores its pads in.
    std::vector<const domain::PadTrackModel*> pads;
    for (const auto& candidate : group->padTracks())
        pads.push_back(&candidate);
    std::stable_sort(pads.begin(), pads.end(),
                     [](const auto* a, const auto* b) { return a->padIndex() < b->padIndex(); });
    for (const auto* candidate : pads)
    {
        if (static_cast<int>(free.size()) >= count)
            break;
        if (!(candidate->id() == pad) && candidate->state() == domain::PadSourceKind::empty)
            free.push_back(candidate->id());
    }
    return free;
}

// For requests turned down before a job exists, hence no overlay token. It leaves the busy flag
// and the buttons alone, because they may belong to a run in progress.
void DesktopPadStemSeparation::refuse(const domain::PadTrackId& pad, const juce::String& text)
{
    ports.setStatus(text, true);
    ports.finishOverlay(pad, std::nullopt, true, text);
}

// The busy flag is taken after the other checks, so none of those refusals has to give it back.
void DesktopPadStemSeparation::requestPadStemSeparation(const domain::PadTrackId& pad, ui::StemSeparationTarget target)
{
    const auto label = ui::stemSeparationLabel(target);
    const auto* model = ports.session.findPadTrack(pad);
    if (model == nullptr || model->audioSampleSource() == nullptr)
        return refuse(pad, "LOAD SAMPLE FIRST");
    const auto destinations = firstFreePadsInSourceGroup(pad, 2);
    if (destinations.size() < 2)
        return refuse(pad, freeTwoPads);
    const auto key = ports.licenseKey();
    if (key.isEmpty())
        return refuse(pad, "ENTER LALAL.AI KEY BEFORE " + label);
    // The exchange tests and takes the flag in one step. If it was already true it stays true, and
    // the other run keeps it.
    if (ports.stemWorkerBusy.exchange(true))
        return refuse(pad, "LALAL.AI ALREADY RUNNING");

    // Everything the completion needs is copied into the job, including the destinations chosen
    // now, because the project can change while the worker runs.
    Job job;
    job.pad = pad;
    job.target = target;
    job.destinations = destinations;
    job.sourceName = padStemSeparationSourceName(*model);
    job.key = key;
    job.token = ports.beginOverlay(pad);
    ports.setButtonsEnabled(false);
    ports.setStatus("Separating " + label + " from " + job.sourceName + "...", false);
    ports.resetCancel();

    // The pad is rendered here, before the worker starts, so the worker needs only the file.
    const auto render = ports.renderPad(pad);
    if (!render.ok)
    {
        // A failed render may still have left a file. The cleanup is done by hand because the job
        // has no file or stems folder yet.
        if (render.file != juce::File())
            render.file.deleteFile();
        ports.stemWorkerBusy = false;
        ports.setButtonsEnabled(true);
        const auto text = render.message.isNotEmpty() ? render.message
                                                      : juce::String("Could not render the selected pad for LALAL.AI.");
        ports.setStatus(text, true);
        ports.finishOverlay(pad, job.token, true, text);
        return;
    }
    job.renderedFile = render.file;
    // The unique folder name keeps downloads of different runs apart, so removing one folder
    // cannot touch another run.
    job.stemsFolder = render.file.getParentDirectory().getChildFile("lalal-pad-stems-" + juce::Uuid().toString());
    job.request = { ports.apiBaseUrl(), key, render.file, job.stemsFolder, ui::stemSeparationLalalStemId(target), label };

    // The worker calls its own copy of the port and uses self only inside posted completions.
    auto separate = ports.separate;
    auto* self = this;
    const bool started = ports.workers.start(
        DesktopBackgroundWorkers::Slot::stemSeparation, [separate, job, self](const DesktopWorkerToken& token) {
            const auto result = separate(job.request, [&token, self](const Service::Progress& progress) {
                auto text = progress.message.isNotEmpty() ? progress.message
                                                          : juce::String("LALAL.AI pad stem separation is running...");
                token.postCompletion([self, text] { self->ports.setStatus(text, false); });
            });
            token.postCompletion([self, job, result] { self->finishPadStemSeparation(job, result); });
        });
    // The worker slot can be taken even though the busy flag was free; the render and the flag are
    // then given up through fail.
    if (!started)
        fail(job, "LALAL.AI ALREADY RUNNING");
}

// The common exit for a job that failed after its render. Unlike refuse, it owns the flag, the
// temporary file and the overlay token, and gives them all up.
void DesktopPadStemSeparation::fail(const Job& job, const juce::String& text)
{
    if (job.renderedFile != juce::File())
        job.renderedFile.deleteFile();
    deleteStemDownloads(job.stemsFolder, {});
    ports.stemWorkerBusy = false;
    ports.setButtonsEnabled(true);
    ports.setStatus(text, true);
    ports.finishOverlay(job.pad, job.token, true, text);
}

void DesktopPadStemSeparation::finishPadStemSeparation(const Job& job, const Service::Result& result)
{
    // The upload source has served its purpose whatever the result, so it goes before the checks.
    job.renderedFile.deleteFile();
    const auto label = ui::stemSeparationLabel(job.target);
    if (!result.succeeded || result.tracks.empty())
    {
        // The tracks are passed here, and in the failures below, because fail knows only the
        // folder and hands over an empty track list.
        deleteStemDownloads(job.stemsFolder, result.tracks);
        return fail(job, timelineStemSeparationFailureMessage(result, label));
    }
    // The pads were empty when the request was made, but may have been filled or removed during
    // the separation. Without this second look the import would overwrite them. The size test
    // covers the indexing in importStems.
    const bool destinationsFree
        = job.destinations.size() >= 2
          && std::all_of(job.destinations.begin(), job.destinations.end(), [this](const domain::PadTrackId& id) {
                 const auto* pad = ports.session.findPadTrack(id);
                 return pad != nullptr && pad->state() == domain::PadSourceKind::empty;
             });
    if (!destinationsFree)
    {
        deleteStemDownloads(job.stemsFolder, result.tracks);
        return fail(job, freeTwoPads);
    }
    std::vector<const Service::Track*> tracks;
    for (const auto& track : result.tracks)
        tracks.push_back(&track);
    // Puts the requested stem first, so it lands in the first destination; the rest keep their
    // order. Tracks listed as other, stem, extra become stem, other, extra, and the resize below
    // drops extra.
    std::stable_sort(tracks.begin(), tracks.end(), [&job](const Service::Track* a, const Service::Track* b) {
        return isLalalStemResultTrack(job.target, *a) && !isLalalStemResultTrack(job.target, *b);
    });
    if (tracks.size() < 2)
    {
        deleteStemDownloads(job.stemsFolder, result.tracks);
        return fail(job, "LALAL.AI did not return two " + label + " tracks.");
    }
    tracks.resize(2);

    const auto failure = importStems(job, tracks);
    // Runs after a good and a failed import alike, and takes the full result list, so tracks that
    // were not imported are covered too.
    deleteStemDownloads(job.stemsFolder, result.tracks);
    if (failure.has_value())
        return fail(job, failure->isNotEmpty() ? *failure : juce::String("Could not import LALAL.AI result pads."));

    ports.stemWorkerBusy = false;
    ports.setButtonsEnabled(true);
    // Reached only when both stems are in their pads; the failing paths have returned by now.
    ports.deleteUploadedSource(job.key, result.sourceId);
    ports.setStatus(stemsLoaded, false);
    ports.finishOverlay(job.pad, job.token, false, stemsLoaded);
}

// Returns nullopt on success, else the reason. Both pads change inside one gesture, so a single
// undo takes back the pair. The caller must pass no more tracks than there are destinations.
std::optional<juce::String> DesktopPadStemSeparation::importStems(const Job& job,
                                                                  const std::vector<const Service::Track*>& tracks)
{
    const auto undoName = padStemSeparationUndoTransactionName(job.sourceName, job.target);
    // A gesture that is already open belongs to another edit. Going on would mix the two, and
    // cancelling on failure would roll that edit back.
    if (ports.projectGesture.isProjectGestureOpen())
        return juce::String("A project edit is already active.");
    ports.projectGesture.beginProjectSnapshotUndoGesture(undoName);
    // Opening can fail, so it is confirmed before a pad is touched; otherwise there would be
    // nothing to restore from.
    if (!ports.projectGesture.isProjectGestureOpen())
        return juce::String("A project edit is already active.");

    // Read before the pads are replaced, so that the source pad can be selected again at the end.
    const bool sourceWasSelected = ports.session.getSelection().padTrackId == job.pad;
    std::optional<juce::String> failure;
    for (std::size_t i = 0; i < tracks.size() && !failure.has_value(); ++i)
    {
        const auto& track = *tracks[i];
        if (!track.file.existsAsFile())
        {
            failure = juce::String("Downloaded LALAL.AI track is missing.");
            break;
        }
        const auto name = timelineStemSeparationTrackDisplayName(job.sourceName, job.target, track);
        const auto replaced = ports.replacePadSample(job.destinations[i], track.file, name);
        if (!replaced.ok)
        {
            failure = replaced.message.isNotEmpty() ? replaced.message
                                                    : juce::String("Could not import a LALAL.AI result to pad.");
            break;
        }
        // A pad is published only once its sample has been replaced.
        ports.publishPad(job.destinations[i]);
    }
    if (failure.has_value())
    {
        // A half-loaded pair leaves nothing behind.
        ports.projectGesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
        return failure;
    }
    // Done while the gesture is still open, and only if the source pad still exists.
    if (sourceWasSelected && ports.session.findPadTrack(job.pad) != nullptr)
        ports.session.selectPadTrack(job.pad);
    ports.projectGesture.finishProjectSnapshotUndoGesture(undoName);
    return std::nullopt;
}

} // namespace nolk::desktop
