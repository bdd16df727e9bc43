/*
 * Loads a project on behalf of an MCP call and leaves the load as a single undoable step. The
 * refusals come first, so a refused call has taken no snapshot and opened no gesture. After them
 * the order matters: the outgoing project and its location are captured, a snapshot gesture is
 * opened, the load runs, and its result is reported to the controller. Failure cancels the gesture
 * and answers with the error; success drops it, clears the history and records a step built from
 * the states before and after.
 */
#include "desktop/controller/mcp/DesktopMcpProjectLoad.h"

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/mcp/DesktopMcpResults.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/ProjectLoadUndoAction.h"
#include "mcp/McpJson.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopMcpProjectLoad::DesktopMcpProjectLoad(Sources sourcesToUse) : sources(std::move(sourcesToUse))
{
}

juce::var DesktopMcpProjectLoad::loadProjectFromMcp(const juce::File& file, bool allowDiscardUnsaved)
{
    auto& session = sources.session;
    if (file == juce::File())
        return detail::failure("Project path is empty.");
    if (!file.exists())
        return detail::failure("Project path does not exist.");
    if (session.isDirty() && !allowDiscardUnsaved)
        return detail::failure("Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway.");
    // Taking a snapshot in the middle of an undo, a redo or another project gesture would mix two
    // steps, so the load waits for neither and is refused.
    if (sources.gesture.isProjectGestureOpen() || sources.undoService.undoManager.isPerformingUndoRedo())
        return detail::failure("Project load is unavailable while another undo gesture is active.");

    const auto name = "Load project " + file.getFileName() + " from MCP";
    // Both values must be read before the load, which replaces the session's content and its
    // location.
    auto before = takeProjectUndoSnapshot(session, sources.sequencer);
    auto locationBefore = session.getCurrentProjectLocation();
    // Open while the load replaces the project, so that the replacement alone resets nothing.
    sources.gesture.beginProjectSnapshotUndoGesture(name);

    // Without a load callback the session loads directly, through the same sequencer.
    const auto result = sources.loadProjectFromLocation ? sources.loadProjectFromLocation(file)
                                                        : session.loadProjectFromLocation(file, &sources.sequencer);
    // Runs for failures as well as successes, while the gesture is still open.
    if (sources.finishProjectResult)
        sources.finishProjectResult(result);
    if (!result.ok)
    {
        sources.gesture.cancelProjectSnapshotUndoGesture();
        const juce::String message(result.message);
        return detail::failure(message.isNotEmpty() ? message : juce::String("Project load failed."));
    }

    // A finished load resets the history and with it the gesture; the load is then the one step
    // of the fresh history, carrying both projects and both package locations.
    sources.gesture.dropProjectSnapshotUndoGesture();
    sources.undoService.clearHistory();
    // The second snapshot and location are read here, after the load, and so form the redo side.
    sources.undoService.recordAlreadyPerformed(
        std::make_unique<ProjectLoadUndoAction>(session, sources.sequencer, std::move(before), std::move(locationBefore),
                                                takeProjectUndoSnapshot(session, sources.sequencer),
                                                session.getCurrentProjectLocation()),
        name, DesktopUndoRedoService::asNewStep);
    if (sources.refreshUndoBaselines)
        sources.refreshUndoBaselines();

    return mcp::json::object({ { "ok", true },
                               { "message", juce::String(result.message) },
                               { "sourcePath", file.getFullPathName() },
                               { "projectLocation", result.packageLocation.getFullPathName() },
                               { "projectName", juce::String(session.getCurrentProjectDisplayName()) },
                               { "modelGeneration", static_cast<int>(session.getModelGeneration()) } });
}

} // namespace nolk::desktop
