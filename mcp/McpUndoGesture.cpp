#include "mcp/McpUndoGesture.h"

#include "mcp/ToolError.h"

namespace nolk::desktop
{

McpUndoGesture::McpUndoGesture(const DesktopMcpServiceCallbacks& callbacksToUse, Kind kindToUse,
                               bool opened) noexcept
    : callbacks(&callbacksToUse), kind(kindToUse), open(opened)
{
}

McpUndoGesture McpUndoGesture::beginProject(const DesktopMcpServiceCallbacks& callbacks,
                                            const juce::String& stepName)
{
    const bool opened = callbacks.beginProjectUndoGesture && callbacks.beginProjectUndoGesture(stepName);
    return { callbacks, Kind::project, opened };
}

McpUndoGesture McpUndoGesture::beginProjectForAsyncJob(const DesktopMcpServiceCallbacks& callbacks,
                                                       const juce::String& stepName)
{
    auto gesture = beginProject(callbacks, stepName);

    if (! gesture.isOpen())
        throw mcp::ToolError(unavailableHook::beginProjectUndoGestureForJob);

    return gesture;
}

McpUndoGesture McpUndoGesture::beginSequencer(const DesktopMcpServiceCallbacks& callbacks,
                                              const juce::String& stepName)
{
    const bool opened = callbacks.beginSequencerUndoGesture && callbacks.beginSequencerUndoGesture(stepName);
    return { callbacks, Kind::sequencer, opened };
}

bool McpUndoGesture::close() noexcept
{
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
        return finish();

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
