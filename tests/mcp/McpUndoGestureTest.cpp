// The undo-gesture discipline of the tools, against a record that writes down every hook call.
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nolk::desktop
{
namespace
{
// The controller moves its record into the service; it is never copied.
static_assert(! std::is_copy_constructible_v<DesktopMcpServiceCallbacks>);
// A move that cannot throw also cannot stop halfway and leave the hooks split between two records.
static_assert(std::is_nothrow_move_constructible_v<DesktopMcpServiceCallbacks>);

// An unset begin hook and one that answers false are separate cases here, but the tests expect the
// same refusal message from both.
enum class Begin
{
    missing,
    refuses,
    opens
};

// Which gesture hooks a record sets.
struct HookSet
{
    // Has no default, so each case must say how begin behaves. The flags below default to set and
    // are dropped in order: { Begin::opens, false, false } lacks restore and cancel but still has
    // finish.
    Begin begin;
    bool withRestore = true;
    bool withCancel = true;
    bool withFinish = true;
};

// Only the gesture hooks asked for are set; each one writes its name down.
struct RecordingHooks
{
    // One list for all the hooks, so comparing it checks the order of the calls as well as which
    // were made.
    std::vector<std::string> calls;
    DesktopMcpServiceCallbacks callbacks;

    // The hooks capture this, so a copy's callbacks would write into the calls of the object it
    // was copied from. Declaring this also keeps the compiler from adding a move constructor,
    // which would have the same problem.
    RecordingHooks(const RecordingHooks&) = delete;
    explicit RecordingHooks(HookSet set) : RecordingHooks(set.begin, set.withRestore, set.withCancel, set.withFinish) {}

    RecordingHooks(Begin begin, bool withRestore = true, bool withCancel = true, bool withFinish = true)
    {
        // Captured by value below, since this local is gone by the time a hook runs.
        const bool opens = begin == Begin::opens;
        if (begin != Begin::missing)
        {
            // The project and sequencer begin hooks are set together and give the same answer. An
            // edit that opened the wrong kind of gesture would therefore succeed, but show up in
            // calls under the other name.
            callbacks.beginProjectUndoGesture = [this, opens](const juce::String& name) {
                calls.push_back("beginProject " + name.toStdString());
                return opens;
            };
            callbacks.beginSequencerUndoGesture = [this, opens](const juce::String& name) {
                calls.push_back("beginSequencer " + name.toStdString());
                return opens;
            };
        }
        if (withFinish)
        {
            callbacks.finishProjectUndoGesture = [this] { calls.push_back("finishProject"); };
            callbacks.finishSequencerUndoGesture = [this] { calls.push_back("finishSequencer"); };
        }
        if (withCancel)
            callbacks.cancelProjectUndoGesture = [this] { calls.push_back("cancelProject"); };
        // Cancel and restore are set for project gestures only; a sequencer gesture has just a
        // finish hook here.
        if (withRestore)
            callbacks.cancelProjectUndoGestureAndRestore = [this] { calls.push_back("cancelProjectAndRestore"); };
    }
};

using Calls = std::vector<std::string>;

// Used both as the expected outcome and by runEdit to tell a refusal from a failed edit, so it
// must match the thrown text exactly.
constexpr const char* refused = "Could not start undo gesture; another edit may be active";

struct GestureCase
{
    const char* description;
    HookSet hooks;
    bool editThrows;
    // "42" when the edit ran and returned, else the message that came out.
    std::string outcome;
    Calls expected;
};

// Runs a tool's edit in the form given; a refused gesture must not run the edit at all.
template <typename Run>
std::string runEdit(Run run, bool editThrows)
{
    // Set as the first act of the edit, before it may throw, so a failed edit still counts as
    // having run.
    bool editRan = false;
    try
    {
        // The edit returns 42, so the outcome "42" also shows that the gesture wrapper passes the
        // edit's result through.
        const int result = run([&] {
            editRan = true;
            if (editThrows)
                throw mcp::ToolError("edit failed");
            return 42;
        });
        return std::to_string(result);
    }
    catch (const mcp::ToolError& error)
    {
        if (std::string(error.what()) == refused)
        {
            EXPECT_FALSE(editRan) << "the edit ran outside any gesture";
        }
        return error.what();
    }
}

// The closing hook is picked in a fixed order of preference: restore, then plain cancel, then
// finish, then none. At most one of them runs, and the edit's own message comes out in each
// failing case.
TEST(McpUndoGestureTest, AProjectEditIsOneStepAndAFailedOneIsRolledBack)
{
    std::vector<GestureCase> cases;
    cases.push_back({ "success", HookSet { Begin::opens }, false, "42", { "beginProject RENAME", "finishProject" } });
    cases.push_back({ "a throw restores", HookSet { Begin::opens }, true, "edit failed",
                      { "beginProject RENAME", "cancelProjectAndRestore" } });
    cases.push_back({ "without restore, a plain cancel", HookSet { Begin::opens, false }, true, "edit failed",
                      { "beginProject RENAME", "cancelProject" } });
    cases.push_back({ "without restore or cancel, a finish", HookSet { Begin::opens, false, false }, true,
                      "edit failed", { "beginProject RENAME", "finishProject" } });
    cases.push_back({ "without any closing hook", HookSet { Begin::opens, false, false, false }, true, "edit failed",
                      { "beginProject RENAME" } });
    // Someone else's gesture is open: the edit would hide in their step.
    cases.push_back({ "refused: nothing runs", HookSet { Begin::refuses }, false, refused,
                      { "beginProject RENAME" } });
    // The edit is set to throw, so had it run, "edit failed" would come out in place of the
    // refusal.
    cases.push_back({ "no begin hook: nothing runs", HookSet { Begin::missing }, true, refused, {} });

    for (const auto& testCase : cases)
    {
        // A new record for each case, so calls starts empty.
        RecordingHooks hooks(testCase.hooks);
        const auto outcome = runEdit(
            [&](auto edit) { return runInProjectUndoGesture(hooks.callbacks, "RENAME", edit); }, testCase.editThrows);
        EXPECT_EQ(outcome, testCase.outcome) << testCase.description;
        EXPECT_EQ(hooks.calls, testCase.expected) << testCase.description;
    }
}

// A sequencer edit that throws is finished and not rolled back. The record also has the project
// cancel and restore hooks set, so the expected calls show that neither is borrowed.
TEST(McpUndoGestureTest, ASequencerEditIsOneStepAndNeedsItsOwnGesture)
{
    std::vector<GestureCase> cases;
    cases.push_back({ "success", HookSet { Begin::opens }, false, "42",
                      { "beginSequencer Create PATTERN", "finishSequencer" } });
    cases.push_back({ "a throw still finishes", HookSet { Begin::opens }, true, "edit failed",
                      { "beginSequencer Create PATTERN", "finishSequencer" } });
    cases.push_back({ "refused: nothing runs", HookSet { Begin::refuses }, false, refused,
                      { "beginSequencer Create PATTERN" } });
    cases.push_back({ "no begin hook: nothing runs", HookSet { Begin::missing }, false, refused, {} });

    for (const auto& testCase : cases)
    {
        RecordingHooks hooks(testCase.hooks);
        const auto outcome = runEdit(
            [&](auto edit) { return runInSequencerUndoGesture(hooks.callbacks, "Create PATTERN", edit); },
            testCase.editThrows);
        EXPECT_EQ(outcome, testCase.outcome) << testCase.description;
        EXPECT_EQ(hooks.calls, testCase.expected) << testCase.description;
    }
}

// Here the gesture is an object that outlives the call that opened it, and the job's completion
// closes it later through one of three methods.
TEST(McpUndoGestureTest, AnAsyncJobNeedsAnOpenGestureWhichItsCompletionClosesOnce)
{
    for (auto begin : { Begin::refuses, Begin::missing })
    {
        RecordingHooks hooks(begin);
        try
        {
            McpUndoGesture::beginProjectForAsyncJob(hooks.callbacks, "TRUNCATE SAMPLE");
            // Reached only if nothing was thrown. The failure is not fatal, so the other begin
            // state is still tried.
            ADD_FAILURE() << "opened without the gesture";
        }
        catch (const mcp::ToolError& error)
        {
            EXPECT_STREQ(error.what(), "Could not start undo gesture; another edit may be active");
        }
    }

    // Pointers to members let one loop put each way of closing through the same repeated calls.
    const std::vector<std::pair<void (McpUndoGesture::*)(), std::string>> completions {
        { &McpUndoGesture::finish, "finishProject" },
        { &McpUndoGesture::cancel, "cancelProject" },
        { &McpUndoGesture::cancelAndRestore, "cancelProjectAndRestore" },
    };
    for (const auto& [complete, hook] : completions)
    {
        RecordingHooks hooks(Begin::opens);
        auto gesture = McpUndoGesture::beginProjectForAsyncJob(hooks.callbacks, "TRUNCATE SAMPLE");
        EXPECT_TRUE(gesture.isOpen());
        (gesture.*complete)();
        (gesture.*complete)();
        // A different closing call after the first must do nothing either, or a cancelled gesture
        // would be finished as well.
        gesture.finish();
        EXPECT_FALSE(gesture.isOpen());
        EXPECT_EQ(hooks.calls, (Calls { "beginProject TRUNCATE SAMPLE", hook }));
    }

    // Restore and finish are set and only cancel is missing. Unlike the edit wrapper above, an
    // explicit cancel does not fall back to another hook, so begin stays the only call.
    RecordingHooks withoutCancel(Begin::opens, true, false);
    auto gesture = McpUndoGesture::beginProjectForAsyncJob(withoutCancel.callbacks, "NORMALIZE SAMPLE");
    gesture.cancel();
    EXPECT_EQ(withoutCancel.calls, (Calls { "beginProject NORMALIZE SAMPLE" }));
}

} // namespace
} // namespace nolk::desktop
