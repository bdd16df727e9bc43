#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

void DesktopPlayerComponent::Impl::wireTimelineTrackArea()
{
    auto& area = ui->timelineTrackArea;
    area.onBeginSequencerUndoGesture = [this](const juce::String& name) { beginSequencerUndoGesture(name); };
    area.onFinishSequencerUndoGesture = [this] { finishSequencerUndoGesture(); };
    area.onBeginProjectUndoGesture = [this](const juce::String& name) { beginProjectSnapshotUndoGesture(name); };
    area.onFinishProjectUndoGesture = [this] { finishProjectSnapshotUndoGesture({}); };
    area.onCancelProjectUndoGesture = [this] { cancelProjectSnapshotUndoGesture(); };
    area.onCancelProjectUndoGestureAndRestore = [this] { cancelProjectSnapshotUndoGestureAndRestoreStart(); };
    area.onOpenMidiClipEditor = [this](std::uint64_t midiClipId) { openMidiClipFromTimeline(midiClipId); };
    area.midiNotePreviewsProvider = [this] { return instrumentTrackRecording.activeInstrumentTrackMidiNotePreviews(); };
    area.setAuditionEngine(core->engine.get());
}

} // namespace nolk::desktop
