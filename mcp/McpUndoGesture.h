#pragma once

// How a tool's edit becomes one undo step through the desktop's gesture hooks:
//  - project form: the gesture opens when the hook is set and says so; a successful edit
//    finishes it, a throwing one cancels it and puts the project back as it was (falling back
//    to a plain cancel, then to a finish, when the controller left those hooks out);
//  - async-job form: the gesture must open, since the job's completion closes it later;
//  - sequencer form: an opened gesture is finished whatever the edit does.
// A gesture that never opened is never closed.
#include "mcp/DesktopMcpServiceCallbacks.h"

#include <type_traits>
#include <utility>

namespace nolk::desktop
{

class McpUndoGesture
{
public:
    static McpUndoGesture beginProject(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName);
    // Throws ToolError "Could not start undo gesture; another edit may be active" when the
    // gesture cannot open.
    static McpUndoGesture beginProjectForAsyncJob(const DesktopMcpServiceCallbacks& callbacks,
                                                  const juce::String& stepName);
    static McpUndoGesture beginSequencer(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName);

    bool isOpen() const noexcept { return open; }

    // Each closes an open gesture once; later calls do nothing.
    // Records the step (when something changed).
    void finish();
    // Drops a project gesture without a step, leaving the project as it is (a sequencer
    // gesture has no cancel: it is finished).
    void cancel();
    // Drops a project gesture and restores the project from its start (a sequencer gesture is
    // finished).
    void cancelAndRestore();

private:
    enum class Kind
    {
        project,
        sequencer
    };

    McpUndoGesture(const DesktopMcpServiceCallbacks& callbacks, Kind kind, bool open) noexcept;
    bool close() noexcept;

    const DesktopMcpServiceCallbacks* callbacks;
    Kind kind;
    bool open;
};

// Runs the edit inside the gesture: finishes it after success; after a throw closes it with
// cancelAndRestore (which for a sequencer gesture finishes it) and lets the exception go on.
template <typename Edit>
decltype(auto) runInUndoGesture(McpUndoGesture gesture, Edit&& edit)
{
    try
    {
        if constexpr (std::is_void_v<decltype(edit())>)
        {
            std::forward<Edit>(edit)();
            gesture.finish();
        }
        else
        {
            auto result = std::forward<Edit>(edit)();
            gesture.finish();
            return result;
        }
    }
    catch (...)
    {
        gesture.cancelAndRestore();
        throw;
    }
}

// Runs the edit as one project undo step; on a throw the project goes back to its state at the
// gesture's start and the exception goes on.
template <typename Edit>
decltype(auto) runInProjectUndoGesture(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName,
                                       Edit&& edit)
{
    return runInUndoGesture(McpUndoGesture::beginProject(callbacks, stepName), std::forward<Edit>(edit));
}

// Runs a pattern or sequence edit as one sequencer undo step, kept also when the edit throws.
template <typename Edit>
decltype(auto) runInSequencerUndoGesture(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName,
                                         Edit&& edit)
{
    return runInUndoGesture(McpUndoGesture::beginSequencer(callbacks, stepName), std::forward<Edit>(edit));
}

} // namespace nolk::desktop
