// An undo step made of two callbacks, recorded after its change was made.
#include "desktop/commands/DesktopCallbackUndoAction.h"
#include "desktop/controller/DesktopUndoRedoService.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using desktop::DesktopCallbackUndoAction;

// Runs each row on a fresh action: the listed performs first, then one undo. The first perform
// gives true whatever the callbacks are or return, and it leaves no entry in the call log. From
// the second perform on, the result is that of the redo callback, or false without one.
TEST(DesktopCallbackUndoActionTest, TheFirstPerformOnlyMarksTheStepRecorded)
{
    struct Case
    {
        const char* name;
        bool withUndo;
        bool withRedo;
        // The value both callbacks return; it has no effect in a row without callbacks.
        bool result;
        std::vector<bool> performs;       // results of perform, first call first
        bool undoResult;
        std::vector<std::string> calls;   // after the performs and one undo
    };
    // In the failing row the first perform gives true without a call, the second logs "redo" and
    // passes on its false, and the undo logs "undo" and gives false, so two performs leave only
    // one "redo".
    const Case cases[] = {
        { "both callbacks", true, true, true, { true, true, true }, true, { "redo", "redo", "undo" } },
        { "failing callbacks", true, true, false, { true, false }, false, { "redo", "undo" } },
        { "none", false, false, true, { true, false }, false, {} },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        std::vector<std::string> calls;
        // The callbacks hold this local and the call log by reference, and both outlive the
        // action, which is declared after them.
        const bool result = each.result;
        // An absent callback is passed as an empty std::function, which the action has to test
        // before calling, since invoking an empty one throws.
        DesktopCallbackUndoAction action(
            each.withUndo ? std::function<bool()>([&] {
                calls.push_back("undo");
                return result;
            })
                          : std::function<bool()>(),
            each.withRedo ? std::function<bool()>([&] {
                calls.push_back("redo");
                return result;
            })
                          : std::function<bool()>());
        for (const bool expected : each.performs)
            EXPECT_EQ(action.perform(), expected);
        EXPECT_EQ(action.undo(), each.undoResult);
        EXPECT_EQ(calls, each.calls);
        // JUCE's UndoManager adds up these units to decide when old steps are dropped, so a step
        // counts as one whatever its callbacks hold.
        EXPECT_EQ(action.getSizeInUnits(), 1);
    }
}

// The same contract seen through the history service: recording leaves the state at 1, undo sets
// it to 0 and redo brings back 1, each through its callback.
TEST(DesktopCallbackUndoActionTest, RecordedInTheHistoryItUndoesAndRedoesThroughItsCallbacks)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    desktop::DesktopUndoRedoService undo;
    int state = 1; // already changed from 0 when recorded
    ASSERT_TRUE(undo.recordAlreadyPerformed(std::make_unique<DesktopCallbackUndoAction>(
                                                [&] {
                                                    state = 0;
                                                    return true;
                                                },
                                                [&] {
                                                    state = 1;
                                                    return true;
                                                }),
                                            "Change STATE", desktop::DesktopUndoRedoService::asNewStep));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change STATE" });
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(state, 1);
}

} // namespace
} // namespace nolk::test
