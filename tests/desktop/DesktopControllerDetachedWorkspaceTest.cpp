// The controller's side of the detached window: its content comes wired (the footer's
// transport buttons play the controller's transport), and page choices and splitter drags
// become named, persisted undo steps, or nothing when nothing changed.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace nolk::desktop;

// Calls the controller's entry points directly and compares three results: the undo names, the
// live window state and the settings file read back from disk. In the window state the top pane is
// the left page and the bottom pane the right one. A change travels from the call into the state
// and the file, and its undo travels the same way back. The later tests build the detached content
// from the controller and act through that content, so they show that its footer and browser share
// the controller's transport and history.
class DesktopControllerDetachedWorkspaceTest : public nolk::test::DesktopControllerFixture
{
protected:
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    std::vector<juce::String> undoNames() { return Access::core(impl()).undoService.undoNamesNewestFirst(); }
    // Opens the file afresh on each call, so an expectation on it passes only if the change is
    // already on disk.
    juce::String storedSetting(const char* key) { return readBack()->getValue(key); }

    // A member of the derived class, so it is destroyed before the fixture's settings and
    // diagnostics it was built with.
    std::unique_ptr<DesktopPlayerComponent> controller = makeController({});
};

TEST_F(DesktopControllerDetachedWorkspaceTest, PageChoicesAreNamedStepsThatUndoIntoTheSettings)
{
    // A reference, so the later checks read the controller's current state without fetching it
    // again.
    auto& state = Access::workspaceWindowState(impl());
    ASSERT_EQ(state.leftPage, Page::MIXER);

    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::top, Page::MIXER);
    EXPECT_TRUE(undoNames().empty()) << "the page the pane already shows";

    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::top, Page::STEPS);
    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::top, Page::MIXER);
    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::bottom, Page::BROWSER);
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change BOTTOM WORKSPACE to BROWSER",
                                                        "Change TOP WORKSPACE to MIXER",
                                                        "Change TOP WORKSPACE to STEPS" }));
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::rightPageKey), "browser");
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::leftPageKey), "mixer");

    // The newest step goes first: this undo returns the bottom pane from BROWSER to STEPS, the
    // next one the top pane from MIXER to STEPS. The redo below then brings back only the top
    // pane's MIXER.
    ASSERT_TRUE(impl().undoFromUi());
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(state.leftPage, Page::STEPS);
    EXPECT_EQ(state.rightPage, Page::STEPS);
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::leftPageKey), "steps") << "undo writes the file";
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::leftPageKey), "mixer");

    // Detached but collapsed: choosing a page shows the window again.
    auto collapsed = state;
    // Edits a copy, so the controller sees the collapse only through the apply call.
    collapsed.detached = true;
    collapsed.collapsed = true;
    impl().applyWorkspaceWindowState(collapsed, false);
    // The bottom pane shows STEPS here, because its BROWSER choice was undone and not redone, so
    // LIVE is a real change.
    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::bottom, Page::LIVE);
    EXPECT_FALSE(state.collapsed);
    EXPECT_EQ(state.rightPage, Page::LIVE);
}

TEST_F(DesktopControllerDetachedWorkspaceTest, ASplitIsOneStepWhenItMovedMoreThanAThousandth)
{
    auto& state = Access::workspaceWindowState(impl());
    // The arguments are the ratio before and after the drag. They differ by 0.0005, under the
    // limit of 0.001, so no step is recorded.
    impl().setDetachedWorkspaceSplitRatioFromUi(0.5f, 0.5005f);
    EXPECT_TRUE(undoNames().empty());

    impl().setDetachedWorkspaceSplitRatioFromUi(0.5f, 0.9f);
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change detached workspace split" });
    EXPECT_FLOAT_EQ(state.splitRatio, 0.75f) << "held to 0.25..0.75";
    EXPECT_FLOAT_EQ(readBack()->getDoubleValue(DesktopWorkspaceWindowState::splitRatioKey), 0.75);

    // The state holds 0.75 at this point, yet the undo below gives 0.5: a step goes back to the
    // ratio passed in as the old one, not to the one in the state.
    impl().setDetachedWorkspaceSplitRatioFromUi(std::numeric_limits<float>::quiet_NaN(), 0.3f);
    EXPECT_FLOAT_EQ(state.splitRatio, 0.3f);
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FLOAT_EQ(state.splitRatio, 0.5f) << "a ratio that is not a number counts as 0.5";
}

TEST_F(DesktopControllerDetachedWorkspaceTest, TheContentComesWiredToTheController)
{
    auto content = impl().makeDetachedWorkspaceComponent();
    EXPECT_EQ(content->topHost().getCurrentPage(), Page::MIXER);
    EXPECT_EQ(content->bottomHost().getCurrentPage(), Page::STEPS);

    auto& session = Access::core(impl()).session;
    // The snapshot is 0 while stopped, which is what makes the nonzero value after PLAY
    // meaningful.
    ASSERT_EQ(session.getTransportSnapshot(), 0);
    content->transportFooter().clickPlay();
    EXPECT_NE(session.getTransportSnapshot(), 0) << "PLAY reaches the controller's transport";
    content->transportFooter().clickStop();
    EXPECT_EQ(session.getTransportSnapshot(), 0);

    // Its footer's page choice reaches the controller as a step.
    content->setSize(1000, 800);
    // A triggered click is delivered as a message, so the step appears only once the loop below
    // has run.
    content->workspaceFooter().topButtons()[7]->triggerClick();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !undoNames().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change TOP WORKSPACE to BROWSER" });
    EXPECT_EQ(content->topHost().getCurrentPage(), Page::BROWSER);
}

// The detached window's browser records its slot steps in the controller's history; once the
// window is closed they undo nothing, and the history below them stays usable.
TEST_F(DesktopControllerDetachedWorkspaceTest, ABrowserStepOfAClosedWindowUndoesNothingAndKeepsTheHistory)
{
    // Puts a step beneath the browser's, to show later that the history under a dead step still
    // works.
    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::top, Page::STEPS);
    nolk::test::TemporaryFolder folder;
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.createDirectory());
    {
        // The inner block destroys the content before the undo, as closing the window would.
        auto content = impl().makeDetachedWorkspaceComponent();
        // The index counts from 0 and the name from 1: slot 3 is index 2, stored under the key
        // ending in 2.
        content->topHost().browserWorkspace().setFolderSlotWithUndo(2, drums, "Assign browser folder slot 3");
        ASSERT_EQ(undoNames(), (std::vector<juce::String> { "Assign browser folder slot 3",
                                                            "Change TOP WORKSPACE to STEPS" }));
        ASSERT_EQ(storedSetting("desktopBrowser.folderSlot.2"), drums.getFullPathName());
    }
    // The undo still succeeds and uses up the step, though the browser it belonged to is gone.
    // Only the stored folder stays as it was.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(storedSetting("desktopBrowser.folderSlot.2"), drums.getFullPathName()) << "nothing changes";
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change TOP WORKSPACE to STEPS" });
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(Access::workspaceWindowState(impl()).leftPage, Page::MIXER);
}

} // namespace
