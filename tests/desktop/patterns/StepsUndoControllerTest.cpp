// STEPS edits in the real controller's undo history: a first click that creates the pattern
// and its step is one entry, undone at once; so is a CHORDS click that writes a whole chord; a
// step move is one entry under its own name.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nolk::test
{
namespace
{
// Drives the page by direct calls instead of mouse events, then reads the result from the pattern
// engine, the cells and the controller's undo names.
class StepsUndoControllerTest : public ProjectUndoControllerFixture
{
protected:
    // The page needs a size before any move, because the tests take their drop points from the
    // cells' bounds.
    StepsUndoControllerTest()
    {
        Access::activeLowerPage(impl()) = desktop::Page::STEPS;
        steps().setBounds(0, 0, 1280, 330);
    }

    desktop::DesktopStepsWorkspace& steps() { return Access::ui(impl()).lowerWorkspaceHost.stepsWorkspace(); }
    sequencer::SequencerPatternEngine& patterns() { return sequencer().sequencerPatternEngine(); }
    // Counts over all patterns and pads, so an event written to the wrong place is noticed too.
    int eventCount()
    {
        int count = 0;
        for (int index = 0; index < patterns().getPatternCount(); ++index)
        {
            const auto id = patterns().getPatternIdAt(index);
            for (int phrase = 0; phrase < patterns().getPadPhraseCount(id); ++phrase)
                count += static_cast<int>(patterns().getPadPhraseAt(id, phrase)->events.size());
        }
        return count;
    }
    std::vector<int> eventKeys()
    {
        std::vector<int> keys;
        for (int index = 0; index < patterns().getPatternCount(); ++index)
        {
            const auto id = patterns().getPatternIdAt(index);
            for (int phrase = 0; phrase < patterns().getPadPhraseCount(id); ++phrase)
                for (const auto& event : patterns().getPadPhraseAt(id, phrase)->events)
                    keys.push_back(event.key);
        }
        // Sorted, so that a chord compares equal whatever order its notes are stored in.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_F(StepsUndoControllerTest, TheFirstClickIsOneEntryWhoseUndoRemovesStepAndPattern)
{
    // The group must start empty, or the click would not have to create a pattern.
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 0);
    ASSERT_NE(steps().getAuditionEngine(), nullptr);
    const auto before = undoNames().size();

    steps().handleStepClick(0, 3);
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 1);
    ASSERT_EQ(eventCount(), 1);
    EXPECT_EQ(undoNames().size(), before + 1);

    controller->undoFromEditMenu();
    EXPECT_EQ(patterns().getPatternCountForGroup(0), 0);
    EXPECT_EQ(eventCount(), 0);
}

TEST_F(StepsUndoControllerTest, AChordsClickIsOneHistoryEntryUndoneAtOnce)
{
    auto& pads = steps().embeddedPadsWorkspace();
    pads.setPadMode(ui::PadMode::chords);
    ASSERT_EQ(pads.getPadMode(), ui::PadMode::chords);
    // The grid's last CHORDS cell: cell 0 is the major chord.
    pads.getPadGrid().setActiveChordsPadIndex(0);
    // Taken after the mode and chord are chosen, so that only the click is counted.
    const auto before = undoNames().size();

    steps().handleStepClick(0, 3);
    // The major chord on key 60: intervals 0, 4 and 7.
    EXPECT_EQ(eventKeys(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ(undoNames().size(), before + 1);

    controller->undoFromEditMenu();
    EXPECT_EQ(eventCount(), 0);
    EXPECT_EQ(patterns().getPatternCountForGroup(0), 0);
}

// Covers both ends of a move: a drop on its own source leaves the history as it was, and a real
// one adds a single entry whatever cells it passed over.
TEST_F(StepsUndoControllerTest, AStepMoveIsOneNamedEntryAndAMoveBackToItsSourceRecordsNothing)
{
    steps().handleStepClick(0, 0);
    // Taken after the click that makes the step, whose own entry must not count.
    const auto before = undoNames().size();

    ASSERT_TRUE(steps().beginStepMove(0, 0));
    steps().finishStepMove(steps().stepCell(0, 0).getBounds().getCentre().toFloat());
    EXPECT_EQ(undoNames().size(), before);

    ASSERT_TRUE(steps().beginStepMove(0, 0));
    // Passing over column 2 must leave no trace: the name and the active cell below come from the
    // drop on column 3, which reads as step 04.
    steps().updateStepMove(steps().stepCell(0, 2).getBounds().getCentre().toFloat());
    steps().finishStepMove(steps().stepCell(0, 3).getBounds().getCentre().toFloat());
    ASSERT_EQ(undoNames().size(), before + 1);
    EXPECT_EQ(undoNames().back(), "Move step 01 to 04 for GROUP A PAD 01");
    EXPECT_TRUE(steps().stepCell(0, 3).active);
    EXPECT_FALSE(steps().stepCell(0, 0).active);

    // One undo must both restore the source step and clear the destination.
    controller->undoFromEditMenu();
    EXPECT_TRUE(steps().stepCell(0, 0).active);
    EXPECT_FALSE(steps().stepCell(0, 3).active);
}

} // namespace
} // namespace nolk::test
