#pragma once

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "mcp/DesktopMcpService.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::mcp::test
{

// The service's project undo hooks wired to the controller's own project-snapshot gesture and
// undo history, as the desktop wires them, with every hook call written down in order.
class McpControllerUndoHooks
{
public:
    McpControllerUndoHooks(runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer)
        : gesture({ session, sequencer, undoService, {}, {} })
    {
    }

    // Hooks that reach `hooks` through its owner at call time, since it is made after the host.
    static void install(desktop::DesktopMcpService::Callbacks& callbacks,
                        const std::unique_ptr<McpControllerUndoHooks>& hooks)
    {
        callbacks.beginProjectUndoGesture = [&hooks](const juce::String& name) {
            hooks->calls.push_back("begin " + name.toStdString());
            // As the desktop's hook: true only when this call opened the gesture.
            if (hooks->gesture.isProjectGestureOpen())
                return false;
            hooks->gesture.beginProjectSnapshotUndoGesture(name);
            return hooks->gesture.isProjectGestureOpen();
        };
        callbacks.finishProjectUndoGesture = [&hooks] {
            hooks->calls.push_back("finish");
            hooks->gesture.finishProjectSnapshotUndoGesture({});
        };
        callbacks.cancelProjectUndoGesture = [&hooks] {
            hooks->calls.push_back("cancel");
            hooks->gesture.cancelProjectSnapshotUndoGesture();
        };
        callbacks.cancelProjectUndoGestureAndRestore = [&hooks] {
            hooks->calls.push_back("cancelProjectUndoGestureAndRestore");
            hooks->gesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
        };
    }

    desktop::DesktopUndoRedoService undoService;
    desktop::DesktopProjectUndoGesture gesture;
    std::vector<std::string> calls;
};

} // namespace nolk::mcp::test
