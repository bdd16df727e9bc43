// The pad editor's destructive sample operations: requests to the session, the waveform's busy
// overlay with its token, the result texts, UNDO, the RESAMPLE question and the stem menu.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "runtime/EnginePadSampleEdits.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/padeditor/PadDetailsResampleConfirmOverlay.h"
#include "ui/pads/StemSeparationTargetNames.h"

#include <memory>

namespace nolk::ui
{
namespace
{
using State = WaveformPreviewComponent::OperationState;
using TokenCell = std::shared_ptr<std::uint64_t>;

// The completion of one request: reaches the editor only while it lives, with the token the
// request's overlay got (stored before the event loop runs again, so always the real one).
template <typename Completion>
std::function<void(Completion)> completionFor(
    PadDetailsComponent& editor, const domain::PadTrackId& padTrackId, const TokenCell& cell,
    std::function<void(PadDetailsComponent&, domain::PadTrackId, std::uint64_t, Completion)> handler)
{
    // The cell is captured as a shared pointer and read only when the completion runs, because the
    // token doesn't exist yet when this function object is built. The SafePointer turns null when
    // the editor is deleted, and a late result is then dropped. It is meant for the message
    // thread, so completions have to arrive there.
    return [safe = juce::Component::SafePointer<PadDetailsComponent>(&editor), padTrackId, cell,
            handler = std::move(handler)](Completion completion) {
        if (auto* live = safe.getComponent())
            handler(*live, padTrackId, *cell, std::move(completion));
    };
}
} // namespace

// Compares ids by value, so it holds even if the pad object has been replaced since the id was
// taken. With no pad selected the answer is false.
bool PadDetailsComponent::isSelectedPad(const domain::PadTrackId& padTrackId) const
{
    const auto* pad = session.selectedPadTrack();
    return pad != nullptr && pad->id().value() == padTrackId.value();
}

// Shared end of the five sample jobs. The waveform shows one pad at a time, so a result for a pad
// that is no longer selected is ignored here and can't write its text over another pad. The token
// tells the waveform which overlay the result belongs to.
void PadDetailsComponent::finishJobOverlay(const domain::PadTrackId& padTrackId, std::uint64_t token,
                                           runtime::PadSampleJobStatus status, const juce::String& message,
                                           const JobTexts& texts)
{
    if (! isSelectedPad(padTrackId))
        return;
    switch (status)
    {
        case runtime::PadSampleJobStatus::succeeded:
            waveform.finishOperationOverlay(token, State::succeeded, texts.succeeded);
            break;
        case runtime::PadSampleJobStatus::failed:
            // The job's own message is more exact than the general text, so it wins when there is
            // one.
            waveform.finishOperationOverlay(token, State::failed, message.isNotEmpty() ? message : texts.failed);
            break;
        // A discarded job takes the failed look but has its own text, and any message from the job
        // is ignored.
        case runtime::PadSampleJobStatus::discarded:
            waveform.finishOperationOverlay(token, State::failed, texts.cancelled);
            break;
        // Any other status is not an end state, so the overlay stays open and the buttons are left
        // as they are.
        default: return;
    }
    refreshActionButtons(session.selectedPadTrack());
}

// --- Requests ----------------------------------------------------------------------------------------------

void PadDetailsComponent::performTruncate(domain::PadTrackId padTrackId)
{
    // The five job requests share this pattern. The completion must be handed over with the
    // request, but the overlay token is only known after the request has been accepted, so both
    // sides share this cell: it starts at 0 and is filled in once the overlay opens.
    auto cell = std::make_shared<std::uint64_t>(0);
    auto completion = completionFor<runtime::PadTruncateCompletion>(
        *this, padTrackId, cell, [](auto& editor, auto id, auto token, auto done) {
            editor.handleTruncateCompletion(std::move(id), token, std::move(done));
        });
    // The overlay opens only for a job that really started. Opened before the request, it would
    // stay busy when there is nothing to truncate, since no completion would come to close it.
    const auto code = session.requestPadSampleTruncate(padTrackId, padSampleEdits.get(), std::move(completion));
    if (code == runtime::PadSampleEditRequestStatus::started)
        *cell = waveform.beginOperationOverlay(State::truncating);
    else if (code == runtime::PadSampleEditRequestStatus::noChange)
        showTransientStatus("NOTHING TO TRUNCATE");
    refreshActionButtons(session.selectedPadTrack());
}

void PadDetailsComponent::performNormalize(domain::PadTrackId padTrackId)
{
    auto cell = std::make_shared<std::uint64_t>(0);
    auto completion = completionFor<runtime::PadNormalizeCompletion>(
        *this, padTrackId, cell, [](auto& editor, auto id, auto token, auto done) {
            editor.handleNormalizeCompletion(std::move(id), token, std::move(done));
        });
    const auto code = session.requestPadSampleNormalize(padTrackId, padSampleEdits.get(), std::move(completion));
    if (code == runtime::PadSampleEditRequestStatus::started)
        *cell = waveform.beginOperationOverlay(State::normalizing);
    else if (code == runtime::PadSampleEditRequestStatus::noChange)
        showTransientStatus("NOTHING TO NORMALIZE");
    // The buttons are refreshed whatever the answer was, and again by finishJobOverlay when the
    // job ends.
    refreshActionButtons(session.selectedPadTrack());
}

void PadDetailsComponent::performAnalyze(domain::PadTrackId padTrackId)
{
    auto cell = std::make_shared<std::uint64_t>(0);
    auto completion = completionFor<runtime::PadAnalyzeCompletion>(
        *this, padTrackId, cell, [](auto& editor, auto id, auto token, auto done) {
            editor.handleAnalyzeCompletion(std::move(id), token, std::move(done));
        });
    // Analyzing takes no padSampleEdits, unlike the other four jobs, and has its own status type.
    // There is no separate "nothing to do" text: whatever is not started reads as unavailable.
    const auto code = session.requestPadSampleAnalyze(padTrackId, std::move(completion));
    if (code == runtime::PadSampleAnalyzeRequestStatus::started)
        *cell = waveform.beginOperationOverlay(State::analyzing);
    else
        showTransientStatus("ANALYZE UNAVAILABLE");
    refreshActionButtons(session.selectedPadTrack());
}

void PadDetailsComponent::performRemove(domain::PadTrackId padTrackId)
{
    auto cell = std::make_shared<std::uint64_t>(0);
    auto completion = completionFor<runtime::PadRemoveCompletion>(
        *this, padTrackId, cell, [](auto& editor, auto id, auto token, auto done) {
            editor.handleRemoveCompletion(std::move(id), token, std::move(done));
        });
    using Code = runtime::PadSampleRemoveRequestStatus;
    // Removal has two ways to succeed. Part of a sample is cut by a job that reports back through
    // the completion, while sourceCleared means the pad's source is already gone and the result
    // must be shown right here.
    const auto code = session.requestPadSampleRemove(padTrackId, padSampleEdits.get(), std::move(completion));
    if (code == Code::started)
    {
        *cell = waveform.beginOperationOverlay(State::removing);
    }
    else if (code == Code::sourceCleared)
    {
        // The whole sample went at once; the completion never comes.
        waveform.clearPlaybackPlayhead();
        *cell = waveform.beginOperationOverlay(State::succeeded);
        // Finishing needs a token, so an overlay is opened in the succeeded state just to get one,
        // then finished at once with the text.
        waveform.finishOperationOverlay(*cell, State::succeeded, "SAMPLE REMOVED");
    }
    else if (code == Code::nothingToRemove)
    {
        showTransientStatus("NOTHING TO REMOVE");
    }
    refreshActionButtons(session.selectedPadTrack());
}

void PadDetailsComponent::performResample(domain::PadTrackId padTrackId)
{
    auto cell = std::make_shared<std::uint64_t>(0);
    auto completion = completionFor<runtime::PadResampleCompletion>(
        *this, padTrackId, cell, [](auto& editor, auto id, auto token, auto done) {
            editor.handleResampleCompletion(std::move(id), token, std::move(done));
        });
    // Runs without asking; the question belongs to confirmResample, so a caller that wants the
    // user's consent has to go there first.
    const auto code = session.requestPadSampleResample(padTrackId, padSampleEdits.get(), std::move(completion));
    if (code == runtime::PadSampleResampleRequestStatus::started)
        *cell = waveform.beginOperationOverlay(State::resampling);
    else
        showTransientStatus("RESAMPLE UNAVAILABLE");
    refreshActionButtons(session.selectedPadTrack());
}

void PadDetailsComponent::performUndo(domain::PadTrackId padTrackId)
{
    // Checked before the stretch state is touched, so an undo that isn't available leaves a
    // pending stretch as it was.
    if (! session.canUndoDestructiveEdit(padTrackId))
    {
        showTransientStatus("UNDO UNAVAILABLE");
        return;
    }
    // A pending stretch was measured on the sample that is going away.
    stretchEditorActive = false;
    pendingStretchEdit.reset();
    const auto restored = session.undoDestructiveEdit(padTrackId, padSampleEdits.get());
    showTransientStatus(restored ? "SAMPLE RESTORED" : "UNDO FAILED");
}

// --- Completions -------------------------------------------------------------------------------------------

void PadDetailsComponent::handleTruncateCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                   runtime::PadTruncateCompletion completion)
{
    // The three texts fill JobTexts in the order succeeded, failed, cancelled. Swapping two of
    // them still compiles and shows the wrong result.
    finishJobOverlay(padTrackId, token, completion.status, completion.message,
                     { "SAMPLE TRUNCATED", "TRUNCATE FAILED", "TRUNCATE CANCELLED" });
}

void PadDetailsComponent::handleNormalizeCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                    runtime::PadNormalizeCompletion completion)
{
    finishJobOverlay(padTrackId, token, completion.status, completion.message,
                     { "SAMPLE NORMALIZED", "NORMALIZE FAILED", "NORMALIZE CANCELLED" });
}

void PadDetailsComponent::handleAnalyzeCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                  runtime::PadAnalyzeCompletion completion)
{
    finishJobOverlay(padTrackId, token, completion.status, completion.message,
                     { "SAMPLE ANALYZED", "ANALYZE FAILED", "ANALYZE CANCELLED" });
    // Repaints the whole editor, not just the waveform overlay, and only if the analyzed pad is
    // still the one shown.
    if (isSelectedPad(padTrackId) && completion.status == runtime::PadSampleJobStatus::succeeded)
        repaint();
}

void PadDetailsComponent::handleRemoveCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                 runtime::PadRemoveCompletion completion)
{
    // The playhead was drawn over the sample as it was before the cut, so it is cleared before the
    // result appears. The selection check keeps a late result from clearing another pad's
    // playhead.
    if (isSelectedPad(padTrackId) && completion.status == runtime::PadSampleJobStatus::succeeded)
        waveform.clearPlaybackPlayhead();
    finishJobOverlay(padTrackId, token, completion.status, completion.message,
                     { "SELECTION REMOVED", "REMOVE FAILED", "REMOVE CANCELLED" });
}

void PadDetailsComponent::handleResampleCompletion(domain::PadTrackId padTrackId, std::uint64_t token,
                                                   runtime::PadResampleCompletion completion)
{
    finishJobOverlay(padTrackId, token, completion.status, completion.message,
                     { "PAD RESAMPLED", "RESAMPLE FAILED", "RESAMPLE CANCELLED" });
}

// --- RESAMPLE question -------------------------------------------------------------------------------------

void PadDetailsComponent::confirmResample(domain::PadTrackId padTrackId)
{
    // Looks the pad up by id and not by selection, so the question is about the pad it was asked
    // for. It only opens the overlay; no job is requested here.
    const auto* pad = session.findPadTrack(padTrackId);
    if (pad == nullptr || pad->audioSampleSource() == nullptr || resampleConfirmOverlay == nullptr)
        return;
    // Pads the number to two digits: index 7 becomes "07" and 12 stays "12".
    const auto label = juce::String(static_cast<int>(pad->padIndex())).paddedLeft('0', 2);
    auto* parent = getTopLevelComponent();
    resampleConfirmOverlay->open(std::move(padTrackId), label, parent != nullptr ? *parent : *this);
}

// --- Stems -------------------------------------------------------------------------------------------------

std::vector<DropdownMenuItem> PadDetailsComponent::padStemSeparationMenuItems()
{
    std::vector<DropdownMenuItem> items;
    // The values are cast straight to StemSeparationTarget, so its enumerators have to run from 0
    // to 8 without gaps. The same bound is tested in showStemSeparationMenu, and both must change
    // together.
    for (int value = 0; value <= 8; ++value)
    {
        DropdownMenuItem item;
        // The offset is taken off again when an item is chosen: target 3 is item 7003, and 7003 -
        // 7000 gives 3.
        item.id = 7000 + value;
        item.text = stemSeparationLabel(static_cast<StemSeparationTarget>(value));
        items.push_back(item);
    }
    return items;
}

void PadDetailsComponent::showStemSeparationMenu(domain::PadTrackId padTrackId, juce::Component& anchor)
{
    if (optionsMenuOverlay == nullptr)
    {
        showTransientStatus("STEMS UNAVAILABLE");
        return;
    }
    DropdownPlacementOptions placement;
    placement.horizontalAlignment = DropdownPlacementOptions::leftEdgesAligned;
    placement.fixedWidth = 170;
    placement.minWidth = 138;
    placement.maxWidth = 220;
    placement.gap = 6;
    juce::Component::SafePointer<PadDetailsComponent> safe(this);
    optionsMenuOverlay->showMenu(
        anchor, padStemSeparationMenuItems(),
        [safe, padTrackId](int id) {
            // The menu can outlive the editor, so the pointer is tested before use. An id outside
            // 7000 to 7008 is dropped before the cast. The pad id was captured when the menu
            // opened, so a later change of selection doesn't redirect the request.
            auto* editor = safe.getComponent();
            const auto value = id - 7000;
            if (editor != nullptr && value >= 0 && value <= 8 && editor->onStemSeparationRequested)
                editor->onStemSeparationRequested(padTrackId, static_cast<StemSeparationTarget>(value));
        },
        placement);
}

// An empty result means the pad isn't shown and no overlay was opened, so the caller has no token
// to finish with later.
std::optional<std::uint64_t> PadDetailsComponent::beginStemSeparationOverlay(domain::PadTrackId padTrackId)
{
    if (! isSelectedPad(padTrackId))
        return std::nullopt;
    return waveform.beginOperationOverlay(State::separatingStems);
}

// The selection is tested again because it may have changed since the overlay was opened.
void PadDetailsComponent::finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token,
                                                      bool failed, juce::String message)
{
    if (! isSelectedPad(padTrackId))
        return;
    waveform.finishOperationOverlay(token, failed ? State::failed : State::succeeded, std::move(message));
}

// For a result with no running job behind it: the overlay is opened only to get a token and is
// finished in the same state, so no busy phase is shown.
void PadDetailsComponent::showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool failed,
                                                           juce::String message)
{
    if (! isSelectedPad(padTrackId))
        return;
    const auto state = failed ? State::failed : State::succeeded;
    const auto token = waveform.beginOperationOverlay(state);
    waveform.finishOperationOverlay(token, state, std::move(message));
}

} // namespace nolk::ui
