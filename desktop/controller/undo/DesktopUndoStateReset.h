#pragma once

#include <cstdint>
#include <functional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopPadUndoRecorder;
class DesktopProjectUndoGesture;
class DesktopSequencerUndoRecorder;
class DesktopUndoRedoService;

// Decides what a model change does to the undo state. Only a project that replaces the
// current one (new, load, or a whole-project restore outside any gesture, undo or redo) empties
// the history, drops an open project gesture and ends a MIDI learn meant for the old project;
// a model-wide edit in place (mappings, colours, automation, insert chains) keeps the history,
// since its earlier steps still apply. Message thread only.
class DesktopUndoStateReset
{
public:
    struct Sources
    {
        const runtime::ProjectSession& session;
        DesktopUndoRedoService& undoService;
        DesktopProjectUndoGesture& projectGesture;
        DesktopPadUndoRecorder& padUndoRecorder;
        DesktopSequencerUndoRecorder& sequencerUndoRecorder;
        // Forgets the nesting of recorded pad auditions.
        std::function<void()> resetRecordedAuditions;
        // Ends a pending MIDI learn and an open MIDI-mapping value gesture without a step.
        std::function<void()> forgetMidiLearn;
    };

    explicit DesktopUndoStateReset(Sources sources);

    // Called first in every model change; true when it emptied the history.
    bool resetAfterModelChange();

    // After any successful project operation, saves included: no gesture stays open and the
    // history is empty, whatever the operation did to the model.
    void resetAfterProjectOperation();

private:
    Sources sources;
    std::uint32_t seenReplacements;
};

} // namespace nolk::desktop
