#pragma once

#include "desktop/controller/undo/ProjectUndoSnapshot.h"
#include "desktop/controller/undo/UndoAssetReferences.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

namespace nolk::desktop
{

class DesktopUndoRedoService;

// Keeps an edit that touches the whole project (an agent's tool call, a tempo drag, an insert
// added with its editor) in one undo step: the project is copied when the edit begins and
// again when it ends. One gesture at a time; a second begin is ignored and the first finish or
// cancel closes it, whoever calls it, unless the gesture is owned: then only its owner's own
// finish or cancel closes it, and what others edit meanwhile belongs to its step. While a
// gesture is open, the audio its start names counts as named by the undo history. Message
// thread only.
class DesktopProjectUndoGesture final : public UndoAssetHolder
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        // The session's view of the engine the sequencer state lives in.
        runtime::SessionSequencerEngine& sequencer;
        DesktopUndoRedoService& undoService;
        // Takes the pad and sequencer baselines again, so their own captures do not record the
        // gesture's changes a second time; with the sequencer's text as the gesture has just
        // written it, so that it is not written once more.
        std::function<void(domain::SharedText sequencerStateJson)> refreshUndoBaselines;
        // After every cancel: gestures built on this one forget their start values.
        std::function<void()> onCancelled;
    };

    explicit DesktopProjectUndoGesture(Sources sources);

    bool appendAssetPaths(std::vector<std::string>& paths) const override;

    // Ignored while a gesture is open or an undo or redo runs.
    void beginProjectSnapshotUndoGesture(const juce::String& name);
    // Records one step, even when nothing changed, under the begin's name or a non-empty
    // `name`; nothing during an undo or redo, though the gesture closes in every case.
    void finishProjectSnapshotUndoGesture(const juce::String& name);
    // Closes the gesture without a step; what it edited stays applied.
    void cancelProjectSnapshotUndoGesture();
    // Closes the gesture without a step and puts the project, the sequencer state and both
    // send mixes back as they were at its begin. The history recorded before the gesture
    // stays: the restore still counts as part of the gesture.
    void cancelProjectSnapshotUndoGestureAndRestoreStart();
    // Forgets an open gesture without a step or a transaction, and the last snapshot taken (the
    // history is being reset).
    void dropProjectSnapshotUndoGesture();

    // A gesture held open across many message-loop passes (a live bounce records for the length
    // of the song): false when another gesture is open or an undo or redo runs. The plain
    // finish and cancels leave it open; only these two close it, and they close nothing else.
    bool beginOwnedProjectSnapshotUndoGesture(const juce::String& name);
    void finishOwnedProjectSnapshotUndoGesture(const juce::String& name);
    void cancelOwnedProjectSnapshotUndoGesture();
    bool isProjectGestureOwned() const noexcept { return projectGestureOpen && projectGestureOwned; }

    bool isProjectGestureOpen() const noexcept { return projectGestureOpen; }
    // While set, a project replaced as a whole belongs to an operation in progress and must
    // not reset the undo history.
    bool isProjectGestureBusy() const noexcept { return projectGestureBusy; }

    // Holds the busy flag for a command that adds an insert and opens its editor, then gives
    // it back its earlier value.
    class ScopedBusy
    {
    public:
        explicit ScopedBusy(DesktopProjectUndoGesture& gesture);
        ~ScopedBusy();
        ScopedBusy(const ScopedBusy&) = delete;
        ScopedBusy& operator=(const ScopedBusy&) = delete;

    private:
        DesktopProjectUndoGesture& gesture;
        bool previous;
    };

private:
    // Whether the busy flag stays set after the gesture closes: it does while a restore of the
    // start still has to replace the project.
    enum class BusyAfterClose : bool
    {
        cleared,
        kept,
    };

    bool isUndoOrRedoRunning() const;
    void close(BusyAfterClose busy);
    void finish(const juce::String& name);

    Sources sources;
    std::optional<ProjectUndoSnapshot> projectGestureStart;
    // The project of the last snapshot taken, sharing its storage: the next snapshot shares each
    // part that holds the same content, so consecutive steps hold one storage for it.
    std::optional<domain::ProjectModel> lastTaken;
    juce::String projectGestureName;
    bool projectGestureOpen = false;
    bool projectGestureBusy = false;
    bool projectGestureOwned = false;
};

} // namespace nolk::desktop
