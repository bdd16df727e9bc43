#pragma once

// The headless MCP host with the desktop's own undo history behind its gesture hooks: the undo
// service, the project gesture whose steps hold the project before and after, and the
// sequencer recorder with its baseline, moved on by every sequencer change as the controller's
// listener does. What a tool call keeps in the history is then what the application keeps.
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/mcp/host/HeadlessMcpHost.h"

#include <memory>

namespace nolk::bench
{

class McpUndoHistoryHost final : private runtime::ProjectSession::Listener
{
public:
    McpUndoHistoryHost()
        : host({}, [this](desktop::DesktopMcpService::Callbacks& hooks) { routeUndoHooks(hooks); }),
          sequencerRecorder({ .session = host.session(),
                              .engine = host.audioEngine(),
                              .sequencer = host.sequencer(),
                              .undoService = undoService,
                              .activeLowerPage = [] { return desktop::Page::PADS; } }),
          projectGesture({ .session = host.session(),
                           .sequencer = host.sequencer(),
                           .undoService = undoService,
                           .refreshUndoBaselines =
                               [this](domain::SharedText text) {
                                   sequencerRecorder.refreshSequencerUndoSnapshots(std::move(text));
                               },
                           .onCancelled = {} })
    {
        host.session().addListener(*this);
    }

    ~McpUndoHistoryHost() override { host.session().removeListener(*this); }

    mcp::test::HeadlessMcpHost& mcpHost() noexcept { return host; }
    desktop::DesktopUndoRedoService& undo() noexcept { return undoService; }

    // The history starts here, as after a load: empty, with baselines of the project as it is.
    void startHistory()
    {
        projectGesture.dropProjectSnapshotUndoGesture();
        undoService.clearHistory();
        sequencerRecorder.refreshSequencerUndoSnapshots();
    }

private:
    void routeUndoHooks(desktop::DesktopMcpService::Callbacks& hooks)
    {
        hooks.beginSequencerUndoGesture = [this](const juce::String& name) {
            if (sequencerRecorder.isSequencerUndoGestureOpen() || undoService.undoManager.isPerformingUndoRedo())
                return false;
            sequencerRecorder.beginSequencerUndoGesture(name);
            return sequencerRecorder.isSequencerUndoGestureOpen();
        };
        hooks.finishSequencerUndoGesture = [this] { sequencerRecorder.finishSequencerUndoGesture(); };
        hooks.beginProjectUndoGesture = [this](const juce::String& name) {
            if (projectGesture.isProjectGestureOpen() || undoService.undoManager.isPerformingUndoRedo())
                return false;
            projectGesture.beginProjectSnapshotUndoGesture(name);
            return projectGesture.isProjectGestureOpen();
        };
        hooks.finishProjectUndoGesture = [this] { projectGesture.finishProjectSnapshotUndoGesture({}); };
        hooks.cancelProjectUndoGesture = [this] { projectGesture.cancelProjectSnapshotUndoGesture(); };
        hooks.cancelProjectUndoGestureAndRestore = [this] {
            projectGesture.cancelProjectSnapshotUndoGestureAndRestoreStart();
        };
    }

    void projectSequencerChanged(runtime::ProjectSession&) override
    {
        sequencerRecorder.captureSequencerUndoSnapshotChange();
    }

    mcp::test::HeadlessMcpHost host;
    desktop::DesktopUndoRedoService undoService;
    desktop::DesktopSequencerUndoRecorder sequencerRecorder;
    desktop::DesktopProjectUndoGesture projectGesture;
};

} // namespace nolk::bench
