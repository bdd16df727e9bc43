/*
 * Keeps two whole-project snapshots and applies one of them: undo the earlier, perform the later,
 * except on its first call.
 */
#include "desktop/controller/undo/ProjectSnapshotUndoAction.h"

#include <algorithm>

namespace nolk::desktop
{

ProjectSnapshotUndoAction::ProjectSnapshotUndoAction(runtime::ProjectSession& sessionToUse,
                                                     runtime::SessionSequencerEngine& engineToUse,
                                                     ProjectUndoSnapshot beforeEdit, ProjectUndoSnapshot afterEdit)
    : session(sessionToUse), engine(engineToUse), before(std::move(beforeEdit)), after(std::move(afterEdit))
{
}

bool ProjectSnapshotUndoAction::perform()
{
    // Recorded after the edit was applied: the first perform has nothing to do.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }
    return applyProjectUndoSnapshot(session, engine, after);
}

bool ProjectSnapshotUndoAction::undo()
{
    return applyProjectUndoSnapshot(session, engine, before);
}

int ProjectSnapshotUndoAction::getSizeInUnits()
{
    // The sizes are added before dividing, so two texts of 700 bytes count as one unit (1400 /
    // 1024), where dividing each alone would give none.
    const auto kilobytes = (before.sequencerStateJson.size() + after.sequencerStateJson.size()) / 1024;
    // The cap keeps the cast and the added 64 inside an int, as 2^30 + 64 is below 2^31 - 1.
    return 64 + static_cast<int>(std::min<std::size_t>(kilobytes, 1u << 30));
}

bool ProjectSnapshotUndoAction::appendAssetPaths(std::vector<std::string>& paths) const
{
    return assetPaths.appendTo(paths, [this]() -> std::optional<std::vector<std::string>> {
        std::vector<std::string> named;
        // One unreadable side voids the whole list, so half of the paths is not passed off as all
        // of them.
        if (!appendProjectUndoSnapshotAssetPaths(before, named) || !appendProjectUndoSnapshotAssetPaths(after, named))
            return std::nullopt;
        return named;
    });
}

} // namespace nolk::desktop
