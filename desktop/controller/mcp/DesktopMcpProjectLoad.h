#pragma once

#include "project/ProjectOperationResult.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

class DesktopProjectUndoGesture;
class DesktopUndoRedoService;

// An agent's project load: refused while the open project has unsaved changes it did not agree
// to drop, or while another undo gesture is open; otherwise loaded as the user's menu loads it,
// and then the one undo step "Load project <name> from MCP", whose undo brings back the project
// that was open before together with where it is saved.
class DesktopMcpProjectLoad
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        DesktopUndoRedoService& undoService;
        DesktopProjectUndoGesture& gesture;
        // Loads a package or imports a project file into the session (the session's own load
        // through the controller's engine).
        std::function<project::ProjectOperationResult(const juce::File&)> loadProjectFromLocation;
        // The controller's handling of a finished project operation: on success it resets the
        // undo history and refreshes what shows the project; on failure it shows the problem.
        std::function<void(const project::ProjectOperationResult&)> finishProjectResult;
        // Takes the pad and sequencer undo baselines again after the step is recorded.
        std::function<void()> refreshUndoBaselines;
    };

    explicit DesktopMcpProjectLoad(Sources sources);

    // {"ok": true, "message", "sourcePath", "projectLocation", "projectName", "modelGeneration"}
    // or {"ok": false, "error"}.
    juce::var loadProjectFromMcp(const juce::File& file, bool allowDiscardUnsaved);

private:
    Sources sources;
};

} // namespace nolk::desktop
