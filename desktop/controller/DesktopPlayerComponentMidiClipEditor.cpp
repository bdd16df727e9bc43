// The controller's side of the timeline's MIDI clip editor: BACK and Escape close it, an edit
// repaints the timeline, and each of its mouse gestures is one sequencer undo step.
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

void DesktopPlayerComponent::Impl::wireMidiClipEditor()
{
    auto& editor = ui->midiClipEditor;
    editor.onCloseRequested = [this] { closeMidiClipEditorInLowerWorkspace(refocusingTimeline); };
    editor.onNotesEdited = [this] { ui->repaintTimeline(); };
    editor.onBeginUndoGesture = [this](juce::String name) { beginSequencerUndoGesture(name); };
    editor.onEndUndoGesture = [this] { finishSequencerUndoGesture(); };
    editor.setAuditionEngine(core->engine.get());
}

} // namespace nolk::desktop
