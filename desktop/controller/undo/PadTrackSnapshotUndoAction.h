#pragma once

#include "desktop/controller/undo/PadTrackUndoSnapshot.h"

#include <memory>

#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

class PadUndoAssetReferences;

// One pad's undo step: its state before and after an edit that is already applied. Undo and
// redo write the stored state back through the session, which tells its listeners as for any
// other pad edit.
class PadTrackSnapshotUndoAction final : public juce::UndoableAction
{
public:
    PadTrackSnapshotUndoAction(runtime::ProjectSession& session, domain::PadTrackId padTrackId,
                               PadTrackUndoSnapshot before, PadTrackUndoSnapshot after, bool alreadyPerformed,
                               std::shared_ptr<PadUndoAssetReferences> assetReferences = nullptr);
    ~PadTrackSnapshotUndoAction() override;

    // The first call, made while the step is recorded, only clears alreadyPerformed.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 8; }
    // Steps of the same pad (by its id text) merge into one from the first before to the last after.
    juce::UndoableAction* createCoalescedAction(juce::UndoableAction* next) override;

    // False only when the pad is gone.
    bool apply(const PadTrackUndoSnapshot& snapshot);

    const domain::PadTrackId& padTrackId() const noexcept { return pad; }
    const PadTrackUndoSnapshot& beforeSnapshot() const noexcept { return before; }
    const PadTrackUndoSnapshot& afterSnapshot() const noexcept { return after; }

private:
    runtime::ProjectSession& session;
    domain::PadTrackId pad;
    PadTrackUndoSnapshot before;
    PadTrackUndoSnapshot after;
    bool alreadyPerformed;
    // Counts the samples of both states while the step lives; may be null.
    std::shared_ptr<PadUndoAssetReferences> assetReferences;
};

} // namespace nolk::desktop
