#pragma once

#include "desktop/controller/undo/SequencerUndoSnapshot.h"
#include "ui/pages/DesktopPages.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopUndoRedoService;

// Turns sequencer edits into undo steps by comparing whole-state snapshots: automatically after
// each sequencer change while a sequencer page is shown, or once per gesture around a
// continuous or composite edit. Message thread only.
class DesktopSequencerUndoRecorder
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        // The session's view of the same engine, through which the state is read and stored.
        runtime::SessionSequencerEngine& sequencer;
        DesktopUndoRedoService& undoService;
        // The page the main window's lower workspace shows.
        std::function<Page()> activeLowerPage;
    };

    explicit DesktopSequencerUndoRecorder(Sources sources);

    void refreshSequencerUndoSnapshots();
    // The same with the engine's sequencer text as the caller has just written it.
    void refreshSequencerUndoSnapshots(domain::SharedText sequencerStateJsonNow);
    // An empty name lets the step be named by what changed; gestures do not nest.
    void beginSequencerUndoGesture(const juce::String& name);
    void finishSequencerUndoGesture();
    // Records nothing during an undo or redo or while a project operation runs; the baseline
    // moves on in every case.
    void captureSequencerUndoSnapshotChange();
    // Forgets an open gesture without recording (the history is being reset).
    void dropSequencerUndoGesture();
    bool isSequencerUndoGestureOpen() const noexcept { return gestureOpen; }

    // "Record" while pad hits are recorded into a pattern, empty otherwise.
    void setSequencerEventUndoVerb(juce::String verb) { eventUndoVerb = std::move(verb); }
    const juce::String& sequencerEventUndoVerb() const noexcept { return eventUndoVerb; }

private:
    SequencerUndoState currentState();
    // The state with its value kept alongside the text.
    SequencerUndoState withValue(SequencerUndoState state);
    Page activePage() const;
    bool onSequencerPage() const;
    juce::String stepName(const SequencerUndoState& before, const SequencerUndoState& after) const;
    void record(const SequencerUndoState& before, const SequencerUndoState& after, bool startNewTransaction);

    Sources sources;
    SequencerUndoState sequencerUndoBaseline;
    SequencerUndoState sequencerGestureStart;
    juce::String sequencerGestureName;
    juce::String eventUndoVerb;
    bool gestureOpen = false;
};

} // namespace nolk::desktop
