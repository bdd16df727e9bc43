#pragma once

#include "desktop/controller/undo/ProjectUndoSnapshot.h"
#include "desktop/controller/undo/UndoAssetReferences.h"

#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

// A project step: the whole project before and after an edit that is already applied. Unlike
// a sequencer step it replaces the sequencer state as a whole and leaves the transport alone.
// Project steps never merge.
class ProjectSnapshotUndoAction final : public juce::UndoableAction, public UndoAssetHolder
{
public:
    // `engine` is the session's view of the engine the sequencer state lives in.
    ProjectSnapshotUndoAction(runtime::ProjectSession& session, runtime::SessionSequencerEngine& engine,
                              ProjectUndoSnapshot before, ProjectUndoSnapshot after);

    bool perform() override;
    bool undo() override;
    // 64 plus one per whole 1024 bytes of the two sequencer texts.
    int getSizeInUnits() override;
    // The audio of both projects.
    bool appendAssetPaths(std::vector<std::string>& paths) const override;

private:
    runtime::ProjectSession& session;
    runtime::SessionSequencerEngine& engine;
    ProjectUndoSnapshot before;
    ProjectUndoSnapshot after;
    bool skipFirstPerform = true;
    CachedAssetPaths assetPaths;
};

} // namespace nolk::desktop
