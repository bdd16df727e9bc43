// The controller's side of the timeline stem separation, its agents' hooks and the stems page's
// key actions: each collaborator wired to the session, the engine, the card and the page.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

// Gives the timeline stem separation its access to the session, the undo gesture, the workers and
// the card, so that it needs to know nothing of the controller. Most callbacks capture this and
// are valid only while the controller lives. The three that call the service hold the shared
// service instead and stay usable on a worker that ends later.
DesktopTimelineStemSeparation::Ports DesktopPlayerComponent::Impl::timelineStemSeparationPorts()
{
    // The workers may outlive the controller by a network call, so they share the service.
    auto service = core->stemSeparationService;
    // Finds the card anew at each call, because ui can be null. The four overlay callbacks below
    // copy this lookup and do nothing when it returns null.
    const auto overlay = [this]() -> DesktopAiStemSeparationOverlay* {
        return ui != nullptr ? &ui->aiStemSeparationOverlay : nullptr;
    };
    return { .session = core->session,
             .sequencer = core->sessionSequencer,
             .projectGesture = projectUndoGesture,
             .workers = workers,
             .stemWorkerBusy = stemWorkerBusy,
             .separate =
                 [service](const audio::LalalAiStemSeparationService::Request& request,
                           const audio::LalalAiStemSeparationService::ProgressCallback& progress) {
                     return service->separate(request, progress);
                 },
             .resetCancel = [service] { service->resetCancel(); },
             .cancelService = [service] { service->cancel(); },
             .apiBaseUrl = [this] { return services.stemServiceApiBaseUrl; },
             .licenseKey = [this] { return aiStemsLicenseKey(); },
             .render =
                 [this](const runtime::TimelineBounceRenderRequest& request) {
                     // The render reads the live session and engine, so unlike the service
                     // callbacks it needs the controller to be alive.
                     return core->session.renderTimelineBounceToTemporaryFile(*core->engine, request);
                 },
             .refreshSongSnapshot = [this] { core->engine->refreshSequencerPlaybackArrangementSongSnapshot(); },
             .openOverlay =
                 [this, overlay](const juce::String& title, const juce::String& message) {
                     if (auto* card = overlay())
                     {
                         // The bounds are set at each opening, so the card covers the controller
                         // at its present size.
                         card->setBounds(getLocalBounds());
                         card->open(title, message);
                     }
                 },
             .showOverlayProgress =
                 [overlay](const juce::String& message, double progress) {
                     if (auto* card = overlay())
                     {
                         // An empty message or a negative progress leaves that part of the card as
                         // it is, so a caller can change one without the other. A text with -1.0
                         // changes only the message, and an empty text with 0.5 moves only the
                         // progress. 0.0 counts as a real value and sets the progress back to the
                         // start.
                         if (message.isNotEmpty())
                             card->message = message;
                         if (progress >= 0.0)
                             card->progress = progress;
                         card->repaint();
                     }
                 },
             .finishOverlay =
                 [overlay](const juce::String& message, bool isError) {
                     if (auto* card = overlay())
                         card->finish(message, isError);
                 },
             .hideOverlay =
                 [overlay] {
                     if (auto* card = overlay())
                     {
                         // Both flags are cleared along with the hiding, so a hidden card stands
                         // for neither a running nor a failed job.
                         card->setVisible(false);
                         card->running = false;
                         card->failed = false;
                     }
                 },
             .setStatus = [this](const juce::String& text, bool isWarning) { setAiStemsStatus(text, isWarning); },
             .setButtonsEnabled = [this](bool enabled) { settingsRefreshers.setAiStemsButtonsEnabled(enabled); },
             .deleteUploadedSource =
                 [this](const juce::String& key, const juce::String& sourceId) {
                     // The key is passed in and not read again through licenseKey, so a key
                     // changed in the settings meanwhile does not replace the one the caller
                     // names.
                     lalalSourceDeletes.deleteLalalSourceAfterSuccessfulImport(key, sourceId);
                 } };
}

DesktopStemServiceKeyCheck::Ports DesktopPlayerComponent::Impl::stemServiceKeyCheckPorts()
{
    // stemWorkerBusy and the workers are the same ones the timeline separation gets, so a key
    // check and a separation can see each other's work. Both also write to the same status text
    // and switch the same buttons.
    return { .keyStore = stemServiceKeyStore,
             .workers = workers,
             .stemWorkerBusy = stemWorkerBusy,
             .apiBaseUrl = [this] { return services.stemServiceApiBaseUrl; },
             .refreshSettingsAiStems = [this] { settingsRefreshers.refreshSettingsAiStems(); },
             .setStatus = [this](const juce::String& text, bool isWarning) { setAiStemsStatus(text, isWarning); },
             .setButtonsEnabled = [this](bool enabled) { settingsRefreshers.setAiStemsButtonsEnabled(enabled); } };
}

// Needs ui, and sets the hooks of the timeline and the card before it looks for the dialog, so
// separating and cancelling are wired even without one. The three key hooks are set only if the
// dialog exists at this point.
void DesktopPlayerComponent::Impl::wireStemSeparationCommands()
{
    ui->timelineWorkspace.onSeparateSelectionStems = [this](const TimelineBounceSelection& selection,
                                                            ui::StemSeparationTarget target) {
        requestTimelineStemSeparation(selection, target);
    };
    ui->aiStemSeparationOverlay.onCancel = [this] { cancelTimelineStemSeparation(); };
    if (ui->settingsModal == nullptr)
        return;
    auto& dialog = *ui->settingsModal;
    dialog.onSaveAiStemsKey = [this](juce::String key) { recordAiStemsLicenseKeyChange(key); };
    // Testing the key and checking the minutes run the same check and differ only in the progress
    // text. Both use the key the dialog passes, which need not be the stored one.
    dialog.onTestAiStemsKey = [this](juce::String key) { runAiStemsMinutesCheck(key, "Testing LALAL.AI key..."); };
    dialog.onCheckAiStemsMinutes = [this](juce::String key) {
        runAiStemsMinutesCheck(key, "Checking LALAL.AI minutes...");
    };
}

// --- Facade members ------------------------------------------------------------------------------

void DesktopPlayerComponent::Impl::requestTimelineStemSeparation(const TimelineBounceSelection& selection,
                                                                 ui::StemSeparationTarget target)
{
    timelineStemSeparation.requestTimelineStemSeparation(selection, target);
}

// Unlike requestTimelineStemSeparation, this takes the back-track choice and an expected
// generation from the caller, and hands back the result of the start.
DesktopTimelineStemSeparation::StartResult DesktopPlayerComponent::Impl::startTimelineStemSeparation(
    const TimelineBounceSelection& selection, ui::StemSeparationTarget target, bool importBackTrack,
    int expectedGeneration)
{
    return timelineStemSeparation.startTimelineStemSeparation(selection, target, importBackTrack, expectedGeneration);
}

void DesktopPlayerComponent::Impl::cancelTimelineStemSeparation()
{
    timelineStemSeparation.cancelTimelineStemSeparation();
}

// The agents' way in: it takes a stem id as text and a finished render request in place of a
// selection on the page, and answers with a juce::var.
juce::var DesktopPlayerComponent::Impl::requestTimelineStemSeparationFromMcp(
    const juce::String& stemId, const runtime::TimelineBounceRenderRequest& request, bool importBackTrack,
    int expectedGeneration)
{
    return timelineStemSeparationMcp.requestTimelineStemSeparationFromMcp(stemId, request, importBackTrack,
                                                                          expectedGeneration);
}

juce::var DesktopPlayerComponent::Impl::timelineStemSeparationJobForMcp(const juce::String& jobId) const
{
    return timelineStemSeparationMcp.timelineStemSeparationJobForMcp(jobId);
}

// Takes the id of the job to cancel, while cancelTimelineStemSeparation, behind the card's cancel
// hook, names none.
juce::var DesktopPlayerComponent::Impl::cancelTimelineStemSeparationFromMcp(const juce::String& jobId)
{
    return timelineStemSeparationMcp.cancelTimelineStemSeparationFromMcp(jobId);
}

void DesktopPlayerComponent::Impl::recordAiStemsLicenseKeyChange(const juce::String& key)
{
    stemServiceKeyCheck.recordAiStemsLicenseKeyChange(key);
}

// Reports back whether the key was applied, which recordAiStemsLicenseKeyChange, used by the
// dialog, does not.
bool DesktopPlayerComponent::Impl::applyAiStemsLicenseKeySetting(const juce::String& key)
{
    return stemServiceKeyCheck.applyAiStemsLicenseKeySetting(key);
}

void DesktopPlayerComponent::Impl::runAiStemsMinutesCheck(const juce::String& key, const juce::String& progressText)
{
    stemServiceKeyCheck.runAiStemsMinutesCheck(key, progressText);
}

void DesktopPlayerComponent::Impl::finishAiStemsMinutesCheck(const AiStemsMinutesResult& result)
{
    stemServiceKeyCheck.finishAiStemsMinutesCheck(result);
}

} // namespace nolk::desktop
