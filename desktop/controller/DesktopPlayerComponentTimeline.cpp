#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/undo/SequencerStateSnapshotUndoAction.h"

namespace nolk::desktop
{

// The SONG page's requests reach the controller's undo gestures, notices, menus, the MIDI clip
// editor and the track commands (stem separation is wired with the stem commands; listening,
// bouncing, the grid steps and the automation preview of a seek with the timeline commands).
void DesktopPlayerComponent::Impl::wireTimelineWorkspace()
{
    auto& workspace = ui->timelineWorkspace;
    workspace.onImportFailed = [this](const juce::String& message) { view().showImportError(message); };
    workspace.onBeginSequencerUndoGesture = [this](const juce::String& name) { beginSequencerUndoGesture(name); };
    workspace.onFinishSequencerUndoGesture = [this] { finishSequencerUndoGesture(); };
    // A background stretch or bend applied later: its own step, from the state it replaced.
    workspace.onRecordSequencerUndoStep = [this](const juce::String& name, const std::string& before) {
        auto after = core->sessionSequencer.saveSequencerStateText();
        domain::SharedText beforeText(before);
        if (before.empty() || beforeText == after || core->undoService.undoManager.isPerformingUndoRedo())
            return;
        core->undoService.recordAlreadyPerformed(
            std::make_unique<SequencerStateSnapshotUndoAction>(core->session, *core->engine, core->sessionSequencer,
                                                               std::move(beforeText), std::move(after), true),
            name, DesktopUndoRedoService::asNewStep);
    };
    workspace.onBeginProjectUndoGesture = [this](const juce::String& name) { beginProjectSnapshotUndoGesture(name); };
    workspace.onFinishProjectUndoGesture = [this] { finishProjectSnapshotUndoGesture({}); };
    workspace.onCancelProjectUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); };
    workspace.onCancelProjectUndoGestureAndRestore = [this] { cancelProjectSnapshotUndoGestureAndRestoreStart(); };
    workspace.onSelectionChanged = [this] {
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
    workspace.onOpenMidiClip = [this](std::uint64_t midiClipId) { openMidiClipFromTimeline(midiClipId); };
    workspace.trackArea().liveRecordingProvider = [this]() -> const LiveTakeView* {
        return inputRecorder.isRecording() ? &inputRecorder.liveTakes() : nullptr;
    };

    auto* engine = core->engine.get();
    wireTimelineTrackCommands();
    ui->defaultInputSourceProvider = [this](std::uint64_t) {
        return core->audioDeviceCoordinator.settings().defaultRecordingInputSourceId();
    };
    workspace.setAuditionEngine(engine);
    workspace.setMenuOverlay(&ui->menuOverlay);
}

} // namespace nolk::desktop
