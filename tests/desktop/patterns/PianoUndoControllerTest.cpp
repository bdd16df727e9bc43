// PIANO edits in the real controller's undo history: the first note drawn into an empty group
// is one entry that takes back the note and its pattern; a lane drag is one entry.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
// Sends mouse events straight to the page inside the controller, then compares the length of
// undoNames() before and after a gesture.
class PianoUndoControllerTest : public ProjectUndoControllerFixture
{
protected:
    // The page gets its bounds before a test clicks, because the click points are computed from
    // the roll's own geometry.
    PianoUndoControllerTest()
    {
        Access::activeLowerPage(impl()) = desktop::Page::PIANO;
        piano().setBounds(0, 0, 1280, 500);
    }

    desktop::DesktopPianoWorkspace& piano() { return Access::ui(impl()).lowerWorkspaceHost.pianoWorkspace(); }
    sequencer::SequencerPatternEngine& patterns() { return sequencer().sequencerPatternEngine(); }
    // A copy of the events of pad index 0 in the edited pattern, empty when it has no phrase.
    // Tests check the size before they call front().
    std::vector<sequencer::PadEvent> events()
    {
        if (const auto* phrase = patterns().findPadPhrase(piano().getEditedPatternId(), 0))
            return phrase->events;
        return {};
    }
    void clickRoll(std::int64_t tick, int key)
    {
        auto& roll = piano().pianoRoll();
        // The cast drops the fraction and the 1 added puts the point just right of the tick; 9 px
        // down lies inside the key's row.
        const juce::Point<int> p { static_cast<int>(roll.xForTick(static_cast<double>(tick))) + 1, roll.rowTop(key) + 9 };
        roll.mouseDown(mouseEventOn(roll, p, p));
        roll.mouseUp(mouseEventOn(roll, p, p));
    }
};

TEST_F(PianoUndoControllerTest, TheFirstNoteIsOneEntryWhoseUndoRemovesNoteAndPattern)
{
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 0);
    ASSERT_NE(piano().getAuditionEngine(), nullptr);
    const auto before = undoNames().size();

    // The click adds both a pattern and an event, yet the list may grow by one only. With two
    // entries, a single undo would leave an empty pattern behind.
    clickRoll(96, 60);
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 1);
    ASSERT_EQ(events().size(), 1u);
    ASSERT_EQ(undoNames().size(), before + 1);

    controller->undoFromEditMenu();
    EXPECT_EQ(patterns().getPatternCountForGroup(0), 0);
    EXPECT_TRUE(piano().pianoRoll().getNotes().empty());
}

TEST_F(PianoUndoControllerTest, AVelocityDragIsOneEntry)
{
    clickRoll(96, 60);
    ASSERT_EQ(events().size(), 1u);
    // Counted after the click, so the note's own entry is not taken for the drag's.
    const auto before = undoNames().size();

    auto& lane = piano().velocityLane();
    // The lane is sized here, without its toggle, before the points below are worked out from that
    // size.
    lane.setSize(838, 132);
    // 100 is the velocity a clicked note starts with. Both points share one x, so the drag is
    // purely vertical.
    const juce::Point<int> top { lane.xForTick(96), lane.yForVelocity(100) };
    const juce::Point<int> low { top.x, lane.yForVelocity(40) };
    lane.mouseDown(mouseEventOn(lane, top, top));
    lane.mouseDrag(mouseEventOn(lane, low, top));
    lane.mouseUp(mouseEventOn(lane, low, top));
    ASSERT_EQ(events().front().velocity, 40);
    ASSERT_EQ(undoNames().size(), before + 1);

    // Only the velocity goes back, from 40 to 100; the note has to remain for front() to be valid.
    controller->undoFromEditMenu();
    EXPECT_EQ(events().front().velocity, 100);
}

} // namespace
} // namespace nolk::test
