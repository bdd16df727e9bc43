/*
 * Installs the handlers that carry the pages' requests to the controller's callbacks. Two
 * templates cover what several pages have in common, one under the pad grids' names and one under
 * the pattern pages' names, and a method for each kind of page adds the rest. Requests that need
 * an answer get a failure result when nobody takes them. The general wiring is done once, from the
 * constructor, while the audio-import handlers are installed again with each new bundle.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

// Each workspace request looks its callback up when it is made, so that the controller can
// install or replace the bundle at any time and an empty member simply drops the request.

namespace nolk::desktop
{
namespace
{
// Drops any result, so it suits only requests that need no answer; handlers that must return
// something test their callback themselves.
template <typename Function, typename... Arguments>
void callIfSet(const Function& function, Arguments&&... arguments)
{
    // Forwarding is only a cast until the call is made, so with an empty function the arguments
    // are not moved from and stay with the caller.
    if (function)
        function(std::forward<Arguments>(arguments)...);
}

// The five requests every pad grid makes, from a workspace to the bundle.
template <typename Workspace>
void forwardPadGridRequestsToCallbacks(Workspace& workspace, const DesktopWorkspaceHostCallbacks& callbacks)
{
    // Captures the callbacks member itself and not the function now in it. Applying a bundle
    // assigns into that same member, so the reference stays good for the host's life and finds the
    // new functions.
    workspace.onPadContextRequested = [&callbacks](const ui::PadContextRequest& request) {
        callIfSet(callbacks.onPadContextRequested, request);
    };
    workspace.onPadAuditionRequested = [&callbacks](const ui::PadAuditionRequest& request) {
        callIfSet(callbacks.onPadAuditionRequested, request);
    };
    workspace.onChopSliceAuditionRequested = [&callbacks](const ui::PadChopSliceTriggerRequest& request) {
        callIfSet(callbacks.onChopSliceAuditionRequested, request);
    };
    workspace.onBrowseRequested = [&callbacks](domain::PadTrackId padTrackId) {
        callIfSet(callbacks.onBrowseForPadSample, std::move(padTrackId));
    };
    workspace.onAudioImportFailed = [&callbacks](juce::String message) {
        callIfSet(callbacks.onAudioImportFailed, std::move(message));
    };
}

// The same requests from a pattern page's embedded grid, under the pattern pages' names, and the
// page's undo gestures: the begin passes no name, so the controller opens the step under the
// page's own name or one it names from what changed.
template <typename Page>
void forwardPatternPageRequestsToCallbacks(Page& page, const DesktopWorkspaceHostCallbacks& callbacks)
{
    page.onPadContextRequested = [&callbacks](const ui::PadContextRequest& request) {
        callIfSet(callbacks.onPadContextRequested, request);
    };
    page.onPadAuditionRequested = [&callbacks](const ui::PadAuditionRequest& request) {
        callIfSet(callbacks.onPadAuditionRequested, request);
    };
    // Named differently from the pad grids' onChopSliceAuditionRequested, but it ends in the same
    // callback; the browse and import-failure requests below are matched up in the same way.
    page.onPadChopSliceTriggerRequested = [&callbacks](const ui::PadChopSliceTriggerRequest& request) {
        callIfSet(callbacks.onChopSliceAuditionRequested, request);
    };
    page.onBrowseForPadAudio = [&callbacks](domain::PadTrackId padTrackId) {
        callIfSet(callbacks.onBrowseForPadSample, std::move(padTrackId));
    };
    page.onImportFailed = [&callbacks](juce::String message) {
        callIfSet(callbacks.onAudioImportFailed, std::move(message));
    };
    // Begin and end are looked up separately, so a bundle should set both or neither: with a begin
    // alone, the step would be opened and the request to close it dropped.
    page.onUndoGestureBegin = [&callbacks] { callIfSet(callbacks.onBeginSequencerUndoGesture); };
    page.onUndoGestureEnd = [&callbacks] { callIfSet(callbacks.onFinishSequencerUndoGesture); };
}
} // namespace

// Leaves out the audio imports, which depend on what the bundle contains and so are wired by
// applyCallbacks.
void DesktopLowerWorkspaceHost::wireWorkspaceCallbacks()
{
    wirePadsWorkspace();
    wirePatternWorkspaces();
    wireBrowserWorkspace();
    wireMixerWorkspace();
}

void DesktopLowerWorkspaceHost::wirePadsWorkspace()
{
    forwardPadGridRequestsToCallbacks(pads, callbacks);
    pads.onOpenInstrumentRequested = [this](domain::PadTrackId padTrackId) {
        callIfSet(callbacks.onOpenPadInstrumentEditor, std::move(padTrackId));
    };
    pads.onReplacePadSample = [this](domain::PadTrackId padTrackId, const juce::File& file, juce::String name) {
        // The page waits for a result, so a missing callback is answered with one that reports no
        // replacement. Both returns need this same type, because the lambda's return type is
        // deduced from them.
        if (!callbacks.onReplacePadSample)
            return runtime::PadSampleReplacementResult { false, {} };
        return callbacks.onReplacePadSample(std::move(padTrackId), file, std::move(name));
    };
    pads.onLoadInstrumentPlugin = [this](domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state) {
        // An unset callback cannot be called, so the page is told false, that nothing was loaded.
        return callbacks.onLoadPadInstrument ? callbacks.onLoadPadInstrument(std::move(padTrackId), std::move(state))
                                             : false;
    };
    // Pad edits have their own pair of callbacks, without a name or a cancel; the project gestures
    // below take a name and can be cancelled.
    pads.onEditGestureBegin = [this] { callIfSet(callbacks.onBeginPadUndoGesture); };
    pads.onEditGestureEnd = [this] { callIfSet(callbacks.onEndPadUndoGesture); };
    pads.onProjectGestureBegin = [this](juce::String name) {
        callIfSet(callbacks.onBeginProjectUndoGesture, std::move(name));
    };
    pads.onProjectGestureFinish = [this] { callIfSet(callbacks.onFinishProjectUndoGesture); };
    pads.onProjectGestureCancel = [this] { callIfSet(callbacks.onCancelProjectUndoGesture); };
    // The automation and MIDI handlers here carry only a label. The host's methods turn it into a
    // parameter id and apply it to the pad selected at that moment.
    pads.onEditAutomation = [this](juce::String label) { addSelectedPadDetailsAutomation(std::move(label)); };
    pads.hasAutomation = [this](juce::String label) { return selectedPadDetailsAutomationExists(std::move(label)); };
    pads.onRemoveAutomation = [this](juce::String label) { removeSelectedPadDetailsAutomation(std::move(label)); };
    // Needs no host, as the answer depends on the label alone. It can be true with no pad
    // selected; requestSelectedPadDetailsMidiMap makes that check when the mapping is asked for.
    pads.canMapMidi = [](juce::String label) {
        return isMidiMappablePadDetailsParameterId(padDetailsAutomationParameterId(std::move(label)));
    };
    pads.onMapMidi = [this](juce::String label) { requestSelectedPadDetailsMidiMap(std::move(label)); };
    pads.onStemSeparationRequested = [this](domain::PadTrackId padTrackId, ui::StemSeparationTarget target) {
        callIfSet(callbacks.onPadStemSeparationRequested, std::move(padTrackId), target);
    };
}

void DesktopLowerWorkspaceHost::wirePadAudioImports()
{
    // The same five grids as in setAudioAssetResolver; a further page with an embedded grid has to
    // be added to both lists.
    for (auto* page : { &pads, &sequence.embeddedPadsWorkspace(), &steps.embeddedPadsWorkspace(),
                        &piano.embeddedPadsWorkspace(), &browser.embeddedPadsWorkspace() })
        wirePadAudioImports(*page);
}

void DesktopLowerWorkspaceHost::wirePadAudioImports(ui::PadsWorkspaceComponent& page)
{
    // Left unset without a taker, so that the page imports on the spot.
    page.onStartAudioImport = nullptr;
    // The handler is cleared first because one left from an earlier bundle would go on to call a
    // function the new bundle may not have.
    if (callbacks.onStartAudioImport)
        page.onStartAudioImport = [this](runtime::BackgroundAudioImport import) {
            // Called without a test, which holds only as long as the handlers are installed again
            // each time the bundle is replaced.
            return callbacks.onStartAudioImport(std::move(import));
        };
    // Installed whether or not there is a taker, unlike the import starter, because audio that has
    // been prepared must be dealt with either way.
    page.onReplacePadSampleFromPreparedAudio = [this](domain::PadTrackId padTrackId,
                                                      const audio::PreparedAudioAsset& prepared, juce::String name) {
        if (!callbacks.onReplacePadSampleFromPreparedAudio)
        {
            // Nobody will use the prepared audio in this case, so it is discarded before the
            // failure is reported. With a callback the host does not discard it but hands it on.
            prepared.discard();
            return runtime::PadSampleReplacementResult { false, {} };
        }
        return callbacks.onReplacePadSampleFromPreparedAudio(std::move(padTrackId), prepared, std::move(name));
    };
}

void DesktopLowerWorkspaceHost::wirePatternWorkspaces()
{
    forwardPatternPageRequestsToCallbacks(sequence, callbacks);
    forwardPatternPageRequestsToCallbacks(piano, callbacks);
    forwardPatternPageRequestsToCallbacks(steps, callbacks);
    // Without a named begin the step still opens, under the page's own name.
    steps.onNamedUndoGestureBegin = [this](juce::String name) {
        // Only the begin has a named form. A step opened either way is closed by the page's
        // ordinary end request, wired by the template above.
        if (callbacks.onBeginNamedSequencerUndoGesture)
            callbacks.onBeginNamedSequencerUndoGesture(std::move(name));
        else
            callIfSet(callbacks.onBeginSequencerUndoGesture);
    };
}

void DesktopLowerWorkspaceHost::wireBrowserWorkspace()
{
    // These requests are set on the browser page itself, whereas the sample replacement below is
    // set on the grid embedded in it.
    forwardPadGridRequestsToCallbacks(browser, callbacks);
    browser.onOpenInstrumentRequested = [this](domain::PadTrackId padTrackId) {
        callIfSet(callbacks.onOpenPadInstrumentEditor, std::move(padTrackId));
    };
    // A file dropped on the browser's grid replaces the sample as on PADS, keeping the replaced
    // asset for undo.
    browser.embeddedPadsWorkspace().onReplacePadSample = [this](domain::PadTrackId padTrackId, const juce::File& file,
                                                                juce::String name) {
        if (!callbacks.onReplacePadSample)
            return runtime::PadSampleReplacementResult { false, {} };
        return callbacks.onReplacePadSample(std::move(padTrackId), file, std::move(name));
    };
    browser.onLoadInstrumentPlugin = [this](domain::PadTrackId padTrackId, domain::ExternalPluginInsertState state) {
        return callbacks.onLoadPadInstrument ? callbacks.onLoadPadInstrument(std::move(padTrackId), std::move(state))
                                             : false;
    };
    // Without a taker the action is destroyed here, unrecorded.
    browser.recordUndoAction_ = [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
        // A unique_ptr can only be moved, so a callback that takes the action becomes its owner.
        callIfSet(callbacks.onRecordUndoableAction, std::move(action), std::move(name));
    };
}

void DesktopLowerWorkspaceHost::wireMixerWorkspace()
{
    mixer.onOpenInsertChooser = [this](runtime::MixerInsertTarget target, juce::String title) {
        callIfSet(callbacks.onOpenInsertChooser, target, std::move(title));
    };
    mixer.onOpenInsertEditor = [this](runtime::MixerInsertTarget target, juce::String title, std::string effectId) {
        callIfSet(callbacks.onOpenInsertEditor, target, std::move(title), std::move(effectId));
    };
    mixer.onOpenInsertChanger = [this](runtime::MixerInsertTarget target, juce::String title, std::string effectId) {
        callIfSet(callbacks.onOpenInsertChanger, target, std::move(title), std::move(effectId));
    };
    // The mixer's gestures end in the same three callbacks as those of the PADS page, the strips
    // and the pad-details automation, so the controller handles them all in one place.
    mixer.onBeginProjectUndoGesture = [this](juce::String name) {
        callIfSet(callbacks.onBeginProjectUndoGesture, std::move(name));
    };
    mixer.onFinishProjectUndoGesture = [this] { callIfSet(callbacks.onFinishProjectUndoGesture); };
    mixer.onCancelProjectUndoGesture = [this] { callIfSet(callbacks.onCancelProjectUndoGesture); };
    // The mixer's own focus requests are passed on as they are.
    mixer.onFocusAutomation = [this](DesktopAutomationFocusRequest request) {
        callIfSet(callbacks.onFocusAutomationLane, std::move(request));
    };
    mixer.onMidiLearn = [this](domain::MidiMappedParameter parameter) {
        // Goes through the host's method, unlike the focus requests above, so a parameter that is
        // not valid is dropped before it reaches the controller.
        requestMidiMap(std::move(parameter));
    };
}

} // namespace nolk::desktop
