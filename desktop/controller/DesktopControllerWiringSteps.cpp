// The metronome undo step, the splitter drag, opening a MIDI clip and the steps after a
// device recovery.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopWorkspaceSplitterDrag.h"
#include "desktop/controller/undo/DesktopMetronomeSettingsUndoAction.h"

namespace nolk::desktop
{

bool DesktopPlayerComponent::Impl::applyMetronomeSettings(const DesktopMetronomeSettings& settings, bool updateModal,
                                                         bool persist)
{
    applyMetronomeSettings(settings);
    if (updateModal && ui != nullptr)
        ui->metronomeModal.setShownSettings(metronomeSettings);
    if (persist)
    {
        if (auto* stored = applicationProperties.getUserSettings())
        {
            storeMetronomeSettings(*stored, metronomeSettings);
            stored->saveIfNeeded();
        }
    }
    return true;
}

void DesktopPlayerComponent::Impl::recordMetronomeSettingsChange(const DesktopMetronomeSettings& before,
                                                                 const DesktopMetronomeSettings& after,
                                                                 const juce::String& name)
{
    // Undo and redo apply settings themselves; they are no new change.
    if (core->undoService.undoManager.isPerformingUndoRedo() || metronomeSettingsMatch(before.clamped(), after.clamped()))
        return;
    auto apply = [this](const DesktopMetronomeSettings& settings) {
        return applyMetronomeSettings(settings, updatingModal, persisted);
    };
    core->undoService.recordAlreadyPerformed(
        std::make_unique<DesktopMetronomeSettingsUndoAction>(std::move(apply), before, after),
        name.isNotEmpty() ? name : juce::String(DesktopMetronomeSettingsUndoAction::defaultName),
        DesktopUndoRedoService::asNewStep);
    if (auto* stored = applicationProperties.getUserSettings())
    {
        storeMetronomeSettings(*stored, metronomeSettings);
        stored->saveIfNeeded();
    }
}

void DesktopPlayerComponent::Impl::dragWorkspaceSplitter(int timelineHeight)
{
    if (lowerWorkspaceCollapsed && !ui->isMidiClipEditorOpen())
        return;
    workspaceSplitRatio = splitRatioForSplitterDrag(getLocalBounds(), workspaceSplitRatio, timelineHeight);
    resized();
}

void DesktopPlayerComponent::Impl::openMidiClipFromTimeline(std::uint64_t midiClipId)
{
    if (midiClipId == 0 || core->engine->getSequencerArrangement().findMidiClip(midiClipId) == nullptr)
        return;
    // The editor takes the lower workspace's place in the main window: a collapsed workspace is
    // shown first, and stays shown at the next start. A detached one stays in its window; the
    // editor then has the main window's lower area to itself.
    if (workspaceWindowState.detached || lowerWorkspaceCollapsed)
    {
        auto shown = workspaceWindowState;
        shown.collapsed = false;
        applyWorkspaceWindowState(shown, persisted);
    }
    ui->midiClipEditor.open(midiClipId);
    ui->lowerWorkspaceHost.setVisible(false);
    resized();
}

DesktopAudioDeviceRecoverySteps DesktopPlayerComponent::Impl::audioDeviceRecoverySteps()
{
    return { .syncTimelineHardwareInputs = [this] { syncTimelineHardwareInputs(); },
             .reprepareForRenderAheadBlockSize =
                 [this] {
                     setRenderAheadBlockSize();
                     core->engine->reprepareForProcessBlockSize();
                 },
             // A queued publication would follow with what it was queued for.
             .publishRoutingNow =
                 [this] { publishMixerRoutingToAuditionEngine(releaseStaleInserts, preparePluginsFirst); },
             .reapplyMetronome = [this] { syncRecordingMetronomeState(); },
             .restorePlayback = [this] { restorePlaybackAfterAudioDeviceRecovery(); } };
}

} // namespace nolk::desktop
