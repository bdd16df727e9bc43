/*
 * Opens an undo gesture through the desktop's hooks and lets one gesture object close it at most
 * once. The object is constructed only after its begin hook answered true, so it starts open. Each
 * closing call passes through close, whose flag lets just the first one reach a hook. The
 * callbacks are held by pointer and must outlive the gesture.
 */
#include "mcp/McpUndoGesture.h"

#include "mcp/ToolError.h"

namespace nolk::desktop
{

namespace
{
void requireOpened(bool opened)
{
    if (! opened)
        throw mcp::ToolError(unavailableHook::beginProjectUndoGestureForJob);
}
} // namespace

McpUndoGesture::McpUndoGesture(const DesktopMcpServiceCallbacks& callbacksToUse, Kind kindToUse,
                               std::shared_ptr<const McpSequencerStateRollback> rollbackToUse) noexcept
    : callbacks(&callbacksToUse), kind(kindToUse), rollback(std::move(rollbackToUse))
{
}

McpUndoGesture McpUndoGesture::beginProject(const DesktopMcpServiceCallbacks& callbacks,
                                            const juce::String& stepName)
{
    // The hook is tested first because calling an empty std::function throws bad_function_call,
    // not the ToolError a refused gesture gives.
    requireOpened(callbacks.beginProjectUndoGesture && callbacks.beginProjectUndoGesture(stepName));
    return { callbacks, Kind::project, nullptr };
}

McpUndoGesture McpUndoGesture::beginProjectForAsyncJob(const DesktopMcpServiceCallbacks& callbacks,
                                                       const juce::String& stepName)
{
    return beginProject(callbacks, stepName);
}

McpUndoGesture McpUndoGesture::beginSequencer(const DesktopMcpServiceCallbacks& callbacks,
                                              const juce::String& stepName,
                                              std::shared_ptr<const McpSequencerStateRollback> rollback)
{
    requireOpened(callbacks.beginSequencerUndoGesture && callbacks.beginSequencerUndoGesture(stepName));
    return { callbacks, Kind::sequencer, std::move(rollback) };
}

bool McpUndoGesture::close() noexcept
{
    // Clears the flag before a hook runs and returns its old value, so a cancelAndRestore that
    // follows a throwing finish hook does nothing.
    return std::exchange(open, false);
}

void McpUndoGesture::finish()
{
    if (! close())
        return;

    const auto& hook = kind == Kind::project ? callbacks->finishProjectUndoGesture
                                             : callbacks->finishSequencerUndoGesture;
    if (hook)
        hook();
}

void McpUndoGesture::cancel()
{
    if (kind != Kind::project)
        return finish();

    if (! close())
        return;

    if (callbacks->cancelProjectUndoGesture)
        callbacks->cancelProjectUndoGesture();
}

void McpUndoGesture::cancelAndRestore()
{
    if (kind != Kind::project)
    {
        // Restoring has to come before finish, which clears the flag and ends the step; the open
        // test keeps a late call from overwriting newer sequencer state.
        if (open && rollback != nullptr)
            rollback->restore();
        return finish();
    }

    if (! close())
        return;

    if (callbacks->cancelProjectUndoGestureAndRestore)
        callbacks->cancelProjectUndoGestureAndRestore();
    else if (callbacks->cancelProjectUndoGesture)
        callbacks->cancelProjectUndoGesture();
    else if (callbacks->finishProjectUndoGesture)
        callbacks->finishProjectUndoGesture();
}

} // namespace nolk::desktop
