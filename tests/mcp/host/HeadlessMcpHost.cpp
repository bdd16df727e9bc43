/*
 * Builds an MCP service over a project session, a sequencer and an audio engine without a window.
 * The constructor makes them in order of dependency, then hands the service its undo hooks and a
 * function that registers the tools. The hooks share one optional snapshot: begin fills it, finish
 * and plain cancel drop it, and cancel with restore gives it back to the session.
 */
#include "HeadlessMcpHost.h"

#include "McpTestTools.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

namespace nolk::mcp::test
{

HeadlessMcpHost::HeadlessMcpHost(desktop::DesktopMcpService::ToolRegistration extraTools,
                                 CallbackOverrides overrides)
    : library(std::make_unique<nolk::test::TemporaryFolder>()),
      engine(std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {})),
      sessionSequencer(std::make_unique<runtime::EngineSessionSequencer>(*engine))
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = library->file("library");
    options.operationsDirectory = library->file("operations");
    projectSession = std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject(),
                                                               project::ProjectLibraryService { std::move(options) });

    // The overrides see the default hooks already set, so a caller can replace one and keep the
    // rest.
    auto callbacks = makeCallbacks();
    if (overrides)
        overrides(callbacks);
    mcpService = std::make_unique<desktop::DesktopMcpService>(
        *projectSession, *engine, std::move(callbacks), [this, extra = std::move(extraTools)](ToolRegistry& registry) {
            // The service is passed as a getter because mcpService stays null until its
            // constructor has returned.
            registerMcpTestTools(registry, *projectSession, *sessionSequencer,
                                 [this]() -> desktop::DesktopMcpService& { return *mcpService; });
            if (extra)
                extra(registry);
        });
}

desktop::DesktopMcpService::Callbacks HeadlessMcpHost::makeCallbacks()
{
    desktop::DesktopMcpService::Callbacks callbacks;
    // A second begin is refused while a gesture is open, so the first snapshot survives.
    callbacks.beginProjectUndoGesture = [this](const juce::String&) {
        if (openGesture.has_value())
            return false;

        openGesture = OpenProjectGesture { projectSession->getProject(), sessionSequencer->saveSequencerStateJson() };
        return true;
    };
    callbacks.finishProjectUndoGesture = [this] { openGesture.reset(); };
    callbacks.cancelProjectUndoGesture = [this] { openGesture.reset(); };
    callbacks.cancelProjectUndoGestureAndRestore = [this] {
        if (! openGesture.has_value())
            return;

        // The snapshot is moved out and the gesture closed first, so no gesture is open while the
        // session restores the project.
        auto start = std::move(*openGesture);
        openGesture.reset();
        projectSession->restoreProjectUndoSnapshot(std::move(start.project), start.sequencerState, *sessionSequencer);
    };
    return callbacks;
}

HeadlessMcpHost::~HeadlessMcpHost()
{
    // The service goes first, as in the desktop: its server may still reach the session.
    mcpService.reset();
    projectSession.reset();
}

} // namespace nolk::mcp::test
