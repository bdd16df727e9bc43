#pragma once

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "mcp/DesktopMcpService.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::mcp::test
{

// The service's sequencer and project undo hooks wired to the controller's own sequencer
// recorder and project-snapshot gesture over one undo history, answering as the desktop's hooks
// do (true only when the call opened the gesture), with every hook call written down in order.
class McpControllerSequencerUndoHooks
{
public:
    McpControllerSequencerUndoHooks(runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                                    runtime::SessionSequencerEngine& sequencer)
        : projectGesture({ session, sequencer, undoService, {}, {} }),
          sequencerRecorder({ session, engine, sequencer, undoService, {} })
    {
    }

    // Hooks that reach `hooks` through its owner at call time, since it is made after the host.
    static void install(desktop::DesktopMcpService::Callbacks& callbacks,
                        const std::unique_ptr<McpControllerSequencerUndoHooks>& hooks)
    {
        callbacks.beginSequencerUndoGesture = [&hooks](const juce::String& name) {
            hooks->calls.push_back("beginSequencer " + name.toStdString());
            auto& recorder = hooks->sequencerRecorder;
            if (recorder.isSequencerUndoGestureOpen() || hooks->undoService.undoManager.isPerformingUndoRedo())
                return false;
            recorder.beginSequencerUndoGesture(name);
            return recorder.isSequencerUndoGestureOpen();
        };
        callbacks.finishSequencerUndoGesture = [&hooks] {
            hooks->calls.push_back("finishSequencer");
            hooks->sequencerRecorder.finishSequencerUndoGesture();
        };
        callbacks.beginProjectUndoGesture = [&hooks](const juce::String& name) {
            hooks->calls.push_back("beginProject " + name.toStdString());
            if (hooks->projectGesture.isProjectGestureOpen())
                return false;
            hooks->projectGesture.beginProjectSnapshotUndoGesture(name);
            return hooks->projectGesture.isProjectGestureOpen();
        };
        callbacks.finishProjectUndoGesture = [&hooks] {
            hooks->calls.push_back("finishProject");
            hooks->projectGesture.finishProjectSnapshotUndoGesture({});
        };
        callbacks.cancelProjectUndoGesture = [&hooks] {
            hooks->calls.push_back("cancelProject");
            hooks->projectGesture.cancelProjectSnapshotUndoGesture();
        };
        callbacks.cancelProjectUndoGestureAndRestore = [&hooks] {
            hooks->calls.push_back("cancelProjectAndRestore");
            hooks->projectGesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
        };
    }

    std::vector<juce::String> undoNames() const { return undoService.visibleUndoNames(); }

    desktop::DesktopUndoRedoService undoService;
    desktop::DesktopProjectUndoGesture projectGesture;
    desktop::DesktopSequencerUndoRecorder sequencerRecorder;
    std::vector<std::string> calls;
};

} // namespace nolk::mcp::test
