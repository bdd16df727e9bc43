// The pad editor's stretch editor (compact editors): the timeline's length, the pending edit and
// the background stretch it confirms.
#include "ui/padeditor/PadDetailsComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "runtime/EnginePadSampleEdits.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using State = WaveformPreviewComponent::OperationState;

// The region's length in quarter-note beats at the tempo; 1 when it cannot be told.
double sampleRegionBeats(const domain::AudioSampleSource& sample, double tempoBpm)
{
    // Prefers the stored duration and otherwise derives it from length and sample rate. At 120
    // BPM, a 4 second sample with region 0.25 to 0.75 gives 120 * 0.5 * 4 / 60 = 4 beats. An
    // unknown duration or a reversed region gives 0, which becomes 1 so the timeline has a usable
    // length.
    const auto& metadata = sample.metadata;
    auto duration = 0.0;
    if (metadata.durationSeconds > 0.0)
        duration = metadata.durationSeconds;
    else if (metadata.sampleRate > 0.0)
        duration = static_cast<double>(metadata.lengthInSamples) / metadata.sampleRate;
    const auto& region = sample.playback.region;
    const auto part = std::clamp(region.endNormalized - region.startNormalized, 0.0, 1.0);
    const auto beats = tempoBpm * part * duration / 60.0;
    return std::isfinite(beats) && beats > 0.0 ? beats : 1.0;
}
} // namespace

double PadDetailsComponent::stretchTempoBpm() const
{
    // Prefers the engine's tempo over the project's. The timeline and the pending-edit comparison
    // both use this value, so they measure the region alike.
    return auditionEngine != nullptr ? auditionEngine->getSequencerTempoBpm()
                                     : static_cast<double>(session.getProject().tempo());
}

void PadDetailsComponent::showStretchTimeline(const domain::AudioSampleSource& sample)
{
    const auto numerator = auditionEngine != nullptr ? auditionEngine->getSequencerSignatureNumerator() : 4;
    const auto denominator = auditionEngine != nullptr ? auditionEngine->getSequencerSignatureDenominator() : 4;
    waveform.setStretchTimelineVisible(true);
    waveform.setStretchTimeline(sampleRegionBeats(sample, stretchTempoBpm()), numerator, denominator);
}

void PadDetailsComponent::toggleStretchEditor(domain::PadTrackId padTrackId)
{
    // Does nothing unless the editor is compact and the pad holds a sample. A pending edit is
    // dropped both on opening and on closing, and opening turns the other two overlays off.
    const auto* pad = session.findPadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr || ! compact)
        return;
    stretchEditorActive = ! stretchEditorActive;
    pendingStretchEdit.reset();
    if (stretchEditorActive)
    {
        adsrOverlayShown = false;
        loopEditorShown = false;
        waveform.setAdsrOverlayVisible(false);
        waveform.setLoopEditorVisible(false);
    }
    refresh();
    if (stretchEditorActive)
        waveform.resetStretchTimelineEdit();
}

void PadDetailsComponent::updateStretchPendingEdit(WaveformPreviewComponent::StretchTimelineEdit edit)
{
    const auto* pad = session.selectedPadTrack();
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (! stretchEditorActive || sample == nullptr)
        return;
    const auto current = sampleRegionBeats(*sample, stretchTempoBpm());
    // Dragging back to the present length counts as no edit. With a region of 4 beats, a target of
    // 4.0000005 clears the pending edit and 4.5 keeps it. The refresh below then updates the
    // confirm button.
    if (std::abs(edit.targetBeats - current) < 0.000001)
        pendingStretchEdit.reset();
    else
        pendingStretchEdit = edit;
    refreshParameterSteppers(pad);
}

void PadDetailsComponent::cancelStretchEdit()
{
    if (! stretchEditorActive)
        return;
    stretchEditorActive = false;
    // Both copies of the edit go: the pending one here and the one the waveform holds.
    pendingStretchEdit.reset();
    waveform.resetStretchTimelineEdit();
    refresh();
}

void PadDetailsComponent::confirmStretchEdit()
{
    if (! stretchEditorActive)
        return;
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr || ! pendingStretchEdit.has_value())
    {
        showTransientStatus("NOTHING TO STRETCH");
        return;
    }
    // Checked again here although the confirm button is disabled while the pad is busy, because an
    // edit may have begun since the last refresh.
    if (session.isPadDestructiveEditInProgress(pad->id()))
    {
        showTransientStatus("STRETCH UNAVAILABLE");
        return;
    }
    commitStretchEdit(pad->id(), *pendingStretchEdit);
}

void PadDetailsComponent::commitStretchEdit(domain::PadTrackId padTrackId,
                                            WaveformPreviewComponent::StretchTimelineEdit edit)
{
    if (! stretchEditorActive)
        return;
    // The overlay token does not exist until the request has started, after the completion was
    // handed over. The shared cell lets the completion read the token that is filled in later.
    auto cell = std::make_shared<std::uint64_t>(0);
    // The safe pointer turns the completion into a no-op if the editor has been destroyed before
    // the job ends.
    auto completion = [safe = juce::Component::SafePointer<PadDetailsComponent>(this), padTrackId,
                       cell](runtime::PadStretchCompletion done) {
        if (auto* editor = safe.getComponent())
            editor->handleStretchCompletion(padTrackId, *cell, std::move(done));
    };
    using Code = runtime::PadSampleEditRequestStatus;
    const auto code = session.requestPadSampleStretch(padTrackId, padSampleEdits.get(),
                                                      runtime::PadStretchRequest { edit.targetBeats },
                                                      std::move(completion));
    // A refused request leaves the editor open with its pending edit, so the user can try again.
    // Other results close it, and just a started job gets an overlay.
    if (code == Code::alreadyRunning || code == Code::unavailable)
    {
        showTransientStatus("STRETCH UNAVAILABLE");
        return;
    }
    if (code == Code::started)
        *cell = waveform.beginOperationOverlay(State::stretching);
    stretchEditorActive = false;
    pendingStretchEdit.reset();
    refresh();
    if (code == Code::noChange)
        showTransientStatus("NOTHING TO STRETCH");
}

void PadDetailsComponent::handleStretchCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                  runtime::PadStretchCompletion completion)
{
    // A result for a pad that is no longer selected must not touch the waveform or row, which now
    // belong to another pad.
    if (! isSelectedPad(padTrackId))
        return;
    switch (completion.status)
    {
        case runtime::PadSampleJobStatus::succeeded:
            // Success closes the stretch editor and refreshes everything. The other outcomes leave
            // the editor's state alone and go on to the shared refresh below.
            stretchEditorActive = false;
            pendingStretchEdit.reset();
            waveform.finishOperationOverlay(token, State::succeeded, "SAMPLE STRETCHED");
            refresh();
            return;
        case runtime::PadSampleJobStatus::failed:
            waveform.finishOperationOverlay(token, State::failed,
                                            completion.message.isNotEmpty() ? completion.message
                                                                            : juce::String("STRETCH FAILED"));
            break;
        case runtime::PadSampleJobStatus::discarded:
            waveform.finishOperationOverlay(token, State::failed, "STRETCH CANCELLED");
            break;
        default: break;
    }
    // Rebuilds the row so the cancel and confirm buttons, if showing, are enabled again according
    // to the pad's current busy state.
    refreshParameterSteppers(session.selectedPadTrack());
    resized();
}

} // namespace nolk::ui
