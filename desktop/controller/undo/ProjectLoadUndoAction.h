#pragma once

#include "desktop/controller/undo/ProjectSnapshotUndoAction.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The step of a project loaded over the open one: the content of both projects and where each
// is saved. A content snapshot alone would leave the loaded project's package as the place the
// next save writes to, so that undoing the load and saving would overwrite that package with
// the earlier project. Undo puts the earlier project's package (or none, for an unsaved one)
// back before its content, so that everything refreshed by the restore sees both together.
class ProjectLoadUndoAction final : public juce::UndoableAction, public UndoAssetHolder
{
public:
    ProjectLoadUndoAction(runtime::ProjectSession& session, runtime::SessionSequencerEngine& engine,
                          ProjectUndoSnapshot before, juce::File locationBefore, ProjectUndoSnapshot after,
                          juce::File locationAfter);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return content.getSizeInUnits(); }
    // Both projects' audio, whichever package each lies in: keeping too much is safe.
    bool appendAssetPaths(std::vector<std::string>& paths) const override { return content.appendAssetPaths(paths); }

private:
    runtime::ProjectSession& session;
    ProjectSnapshotUndoAction content;
    juce::File locationBefore;
    juce::File locationAfter;
    bool recordedAfterLoad = true;
};

} // namespace nolk::desktop
