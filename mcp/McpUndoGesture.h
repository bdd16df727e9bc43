#pragma once

// How a tool's edit becomes exactly one undo step through the desktop's gesture hooks. The
// gesture must open: an unset begin hook, or one that answers false because a gesture of the
// user, of another tool or of a running job is already open (or an undo is being performed),
// refuses the call with "Could not start undo gesture; another edit may be active" before any
// change, so an agent's edit never hides inside someone else's step.
//  - project form: a successful edit finishes the gesture, a throwing one cancels it and puts
//    the project back as it was (falling back to a plain cancel, then to a finish, when the
//    controller left those hooks out);
//  - async-job form: the same opening rule; the job's completion closes the gesture later;
//  - sequencer form: with a rollback, a throwing edit first puts the sequencer state of the
//    begin back, so finishing records nothing; an opened gesture is finished whatever happens.
#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/McpSequencerStateRollback.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace nolk::desktop
{

class McpUndoGesture
{
public:
    // Each throws ToolError "Could not start undo gesture; another edit may be active" when the
    // gesture does not open.
    static McpUndoGesture beginProject(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName);
    static McpUndoGesture beginProjectForAsyncJob(const DesktopMcpServiceCallbacks& callbacks,
                                                  const juce::String& stepName);
    // `rollback` holds the state captured just before this call.
    static McpUndoGesture beginSequencer(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName,
                                         std::shared_ptr<const McpSequencerStateRollback> rollback = nullptr);

    bool isOpen() const noexcept { return open; }

    // Each closes an open gesture once; later calls do nothing.
    // Records the step (when something changed).
    void finish();
    // Drops a project gesture without a step, leaving the project as it is (a sequencer
    // gesture has no cancel: it is finished).
    void cancel();
    // Drops a project gesture and restores the project from its start; a sequencer gesture
    // gets its start state back from the rollback, then is finished.
    void cancelAndRestore();

private:
    enum class Kind
    {
        project,
        sequencer
    };

    McpUndoGesture(const DesktopMcpServiceCallbacks& callbacks, Kind kind,
                   std::shared_ptr<const McpSequencerStateRollback> rollback) noexcept;
    bool close() noexcept;

    const DesktopMcpServiceCallbacks* callbacks;
    Kind kind;
    std::shared_ptr<const McpSequencerStateRollback> rollback;
    bool open = true;
};

// Runs the edit inside the gesture: finishes it after success; after a throw closes it with
// cancelAndRestore and lets the exception go on.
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

// Runs a pattern or sequence edit as one sequencer undo step; without a rollback a throwing
// edit keeps what it had applied, in that step.
template <typename Edit>
decltype(auto) runInSequencerUndoGesture(const DesktopMcpServiceCallbacks& callbacks, const juce::String& stepName,
                                         Edit&& edit)
{
    return runInUndoGesture(McpUndoGesture::beginSequencer(callbacks, stepName), std::forward<Edit>(edit));
}

} // namespace nolk::desktop
