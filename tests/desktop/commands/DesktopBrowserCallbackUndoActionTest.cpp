// The browser's tag and folder-slot edits as undo steps made of two callbacks.
#include "desktop/commands/DesktopBrowserCallbackUndoAction.h"
#include "desktop/controller/DesktopUndoRedoService.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using desktop::DesktopBrowserCallbackUndoAction;

// Records an edit as already made and then walks it through undo, redo and undo. The action
// swallows its first perform, so the callbacks stay silent until the first real undo, and the redo
// is the first time the perform callback runs.
TEST(DesktopBrowserCallbackUndoActionTest, RecordingAppliesNothingAndUndoRedoUndoRunTheCallbacksInOrder)
{
    // Declared before the service so that JUCE's message manager exists first and is torn down
    // last, as locals are destroyed in reverse order.
    const juce::ScopedJuceInitialiser_GUI messageThread;
    desktop::DesktopUndoRedoService undo;
    std::vector<std::string> calls;
    // The undo callback comes first and the perform callback second. Both have the same type, so
    // swapped arguments would still compile and only the call order checked at the end would show
    // it.
    ASSERT_TRUE(undo.recordAlreadyPerformed(std::make_unique<DesktopBrowserCallbackUndoAction>(
                                                [&] {
                                                    calls.push_back("undo");
                                                    return true;
                                                },
                                                [&] {
                                                    calls.push_back("perform");
                                                    return true;
                                                }),
                                            "Add browser tag FX", DesktopUndoRedoService::asNewStep));
    EXPECT_TRUE(calls.empty()) << "the edit was already made";
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Add browser tag FX" });
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(calls, (std::vector<std::string> { "undo", "perform", "undo" }));
}

TEST(DesktopBrowserCallbackUndoActionTest, EmptyCallbacksReportFalseAfterTheRecordingPerform)
{
    // With two empty callbacks the first perform still gives true, because it does not consult a
    // callback. Later performs and the undo find nothing to call and give false.
    DesktopBrowserCallbackUndoAction action({}, {});
    EXPECT_TRUE(action.perform()) << "the recording perform";
    EXPECT_FALSE(action.perform());
    EXPECT_FALSE(action.perform());
    EXPECT_FALSE(action.undo());
    EXPECT_EQ(action.getSizeInUnits(), 1);
}

} // namespace
} // namespace nolk::test
