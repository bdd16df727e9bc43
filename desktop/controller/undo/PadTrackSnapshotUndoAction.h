#pragma once

#include "desktop/controller/undo/PadTrackUndoSnapshot.h"
#include "desktop/controller/undo/UndoAssetReferences.h"


#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

// One pad's undo step: its state before and after an edit that is already applied. Undo and
// redo write the stored state back through the session, which tells its listeners as for any
// other pad edit.
class PadTrackSnapshotUndoAction final : public juce::UndoableAction, public UndoAssetHolder
{
public:
    PadTrackSnapshotUndoAction(runtime::ProjectSession& session, domain::PadTrackId padTrackId,
                               PadTrackUndoSnapshot before, PadTrackUndoSnapshot after, bool alreadyPerformed);

    // The first call, made while the step is recorded, only clears alreadyPerformed.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 8; }
    // Steps of the same pad (by its id text) merge into one from the first before to the last after.
    juce::UndoableAction* createCoalescedAction(juce::UndoableAction* next) override;
    // The samples of both states.
    bool appendAssetPaths(std::vector<std::string>& paths) const override;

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
};

} // namespace nolk::desktop
