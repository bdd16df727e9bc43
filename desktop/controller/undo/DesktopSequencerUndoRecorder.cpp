/*
 * Records sequencer edits by comparing snapshots of the engine's sequencer state, which hold its
 * text, patterns, sequences and a kept value. Outside a gesture, a capture compares the baseline
 * with the state of now and opens a new transaction; a gesture compares its own start with its end
 * and joins the transaction begun with it. Both paths go through record and then move the baseline
 * to the newer state, so the same change is not recorded twice.
 */
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/SequencerStateSnapshotUndoAction.h"
#include "desktop/controller/undo/SequencerUndoStepNames.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"

namespace nolk::desktop
{

DesktopSequencerUndoRecorder::DesktopSequencerUndoRecorder(Sources sourcesToUse) : sources(std::move(sourcesToUse)) {}

SequencerUndoState DesktopSequencerUndoRecorder::currentState()
{
    return withValue(currentSequencerUndoState(sources.sequencer));
}

SequencerUndoState DesktopSequencerUndoRecorder::withValue(SequencerUndoState state)
{
    // Pairs the text already in the state with the engine's value of now, so nothing may change
    // the sequencer between the two reads.
    state.value = sources.sequencer.keepSequencerState();
    return state;
}

Page DesktopSequencerUndoRecorder::activePage() const
{
    // Without a page callback the answer is PADS, which makes captures record nothing and leaves
    // only named gestures.
    return sources.activeLowerPage ? sources.activeLowerPage() : Page::PADS;
}

bool DesktopSequencerUndoRecorder::onSequencerPage() const
{
    const auto page = activePage();
    return page == Page::STEPS || page == Page::PIANO || page == Page::SEQUENCE;
}

void DesktopSequencerUndoRecorder::refreshSequencerUndoSnapshots()
{
    sequencerUndoBaseline = currentState();
}

void DesktopSequencerUndoRecorder::refreshSequencerUndoSnapshots(domain::SharedText sequencerStateJsonNow)
{
    sequencerUndoBaseline = withValue(sequencerUndoStateWithText(sources.sequencer, std::move(sequencerStateJsonNow)));
}

void DesktopSequencerUndoRecorder::beginSequencerUndoGesture(const juce::String& name)
{
    if (gestureOpen || sources.undoService.undoManager.isPerformingUndoRedo())
        return;
    sequencerGestureStart = currentState();
    sequencerGestureName = name;
    gestureOpen = true;

    auto provisional = name;
    if (provisional.isEmpty())
    {
        const auto page = activePage();
        // Pages other than PIANO and SEQUENCE, PADS included, fall through to the steps wording.
        // sequencerGestureName stays empty, so the final name comes from what changed.
        provisional = page == Page::PIANO ? "Edit piano roll" : page == Page::SEQUENCE ? "Edit sequence" : "Edit steps";
    }
    if (DesktopUndoRedoService::onMessageThread())
        sources.undoService.undoManager.beginNewTransaction(provisional);
}

void DesktopSequencerUndoRecorder::finishSequencerUndoGesture()
{
    if (!gestureOpen)
        return;
    auto after = currentState();
    const auto& start = sequencerGestureStart;
    // A difference in the text alone is enough here, whereas a capture compares only patterns and
    // sequences.
    const bool changed = start.json != after.json
                         || !sequencerPatternUndoSnapshotsEqual(start.patterns, after.patterns)
                         || !sequencerSequenceUndoSnapshotsEqual(start.sequences, after.sequences);
    // An explicit name lets a gesture record off the sequencer pages. An empty start text means
    // there is no state to undo to.
    const bool recordable = (onSequencerPage() || sequencerGestureName.isNotEmpty())
                            && !sources.undoService.undoManager.isPerformingUndoRedo() && !start.json.empty()
                            && changed;
    gestureOpen = false;
    if (recordable)
        record(start, after, false);

    sequencerUndoBaseline = std::move(after);
    // The local start refers to this field and stepName reads the gesture name, so both are
    // cleared only after record.
    sequencerGestureStart = {};
    sequencerGestureName.clear();
    if (DesktopUndoRedoService::onMessageThread())
        sources.undoService.undoManager.beginNewTransaction();
}

void DesktopSequencerUndoRecorder::captureSequencerUndoSnapshotChange()
{
    // The baseline stays put too; finish moves it when the gesture closes.
    if (gestureOpen)
        return;
    auto after = currentState();
    const auto& baseline = sequencerUndoBaseline;
    // A load or new project replaces the model first and the engine's state after it: that
    // second notification belongs to the operation, and a step for it would undo into the
    // previous project's sequencer.
    if (onSequencerPage() && !sources.undoService.undoManager.isPerformingUndoRedo()
        && !sources.session.isProjectOperationInProgress() && !baseline.json.empty()
        && (!sequencerPatternUndoSnapshotsEqual(baseline.patterns, after.patterns)
            || !sequencerSequenceUndoSnapshotsEqual(baseline.sequences, after.sequences)))
        record(baseline, after, true);
    // The local baseline is a reference to this field, so the move has to follow the comparison
    // and the record.
    sequencerUndoBaseline = std::move(after);
}

void DesktopSequencerUndoRecorder::dropSequencerUndoGesture()
{
    gestureOpen = false;
    sequencerGestureStart = {};
    sequencerGestureName.clear();
}

juce::String DesktopSequencerUndoRecorder::stepName(const SequencerUndoState& before,
                                                    const SequencerUndoState& after) const
{
    const SequencerUndoStepNames names({ &sources.sequencer.sequencerPatternEngine(), sequencerGestureName,
                                         eventUndoVerb, activePage() == Page::PIANO });
    return names.sequencerUndoTransactionName(before.patterns, after.patterns, before.sequences, after.sequences);
}

void DesktopSequencerUndoRecorder::record(const SequencerUndoState& before, const SequencerUndoState& after,
                                          bool startNewTransaction)
{
    auto name = stepName(before, after);
    // Text and value are copied, since the callers still move the newer state into the baseline.
    sources.undoService.recordAlreadyPerformed(
        std::make_unique<SequencerStateSnapshotUndoAction>(
            sources.session, sources.engine, sources.sequencer,
            SequencerStateSnapshotUndoAction::KeptState { .text = before.json, .value = before.value },
            SequencerStateSnapshotUndoAction::KeptState { .text = after.json, .value = after.value }, true),
        name, startNewTransaction);
}

} // namespace nolk::desktop
