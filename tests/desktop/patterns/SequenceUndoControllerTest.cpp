// SEQUENCE edits in the real controller's undo history: placing, moving and removing a pattern
// are one entry each under the controller's names, and a run of BARS steps is one entry.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using Slot = sequencer::SequencePatternSlot;

// Drives the SEQUENCE page inside a real controller and compares the sequence's slots with the
// names in the undo history. Edits go through the page's own handlers, mouse events and stepper,
// while the session only prepares the starting state. The helpers turn a fraction of the time axis
// and a lane into a page point, and read back the slots of sequence 1, which both tests work on.
class SequenceUndoControllerTest : public ProjectUndoControllerFixture
{
protected:
    SequenceUndoControllerTest()
    {
        Access::activeLowerPage(impl()) = desktop::Page::SEQUENCE;
        // The timeline area and the mouse points are derived from the page's size, so it needs
        // bounds before a test uses them.
        page().setBounds(0, 0, 1280, 330);
    }

    desktop::DesktopSequenceWorkspace& page() { return Access::ui(impl()).lowerWorkspaceHost.sequenceWorkspace(); }
    sequencer::SequencerSequenceEngine& sequences() { return sequencer().sequencerSequenceEngine(); }
    // Returns a copy, so a result is not changed by later edits. A missing sequence also reads as
    // empty.
    std::vector<Slot> slots()
    {
        const auto* sequence = sequences().findSequence(1);
        return sequence != nullptr ? sequence->patternSlots : std::vector<Slot> {};
    }
    juce::Point<int> at(double fraction, int lane)
    {
        const auto t = page().getTimelineArea();
        return { t.getX() + desktop::sequenceAxisInset + static_cast<int>(desktop::sequenceAxisWidth(t) * fraction),
                 desktop::sequenceLaneBounds(t, lane).getCentreY() };
    }
};

TEST_F(SequenceUndoControllerTest, PlaceMoveAndRemoveAreOneNamedEntryEach)
{
    ASSERT_NE(page().getAuditionEngine(), nullptr);
    ASSERT_TRUE(page().ensureSequence(true));
    std::uint64_t id = 0;
    ASSERT_TRUE(session().createSequencerPattern(sequencer(), "intro", id));
    ASSERT_TRUE(session().setSequencerPatternBars(sequencer(), id, 1));
    // A new pattern also fills the playing sequence's lane: start from an empty sequence.
    ASSERT_TRUE(session().clearSequencerSequenceToDefaults(sequencer(), 1));
    // With 4 bars and a 1-bar pattern, 0.3 of the axis is bar index 1, tick 384, and 0.8 is index
    // 3, tick 1152, which the undo name counts from one as BAR 04.
    ASSERT_TRUE(session().setSequencerSequenceBars(sequencer(), 1, 4));
    ASSERT_TRUE(slots().empty());
    // Counted after the setup, so entries left by the session calls do not matter.
    const auto before = undoNames().size();

    page().dropPatternAt(id, at(0.3, 0));
    ASSERT_EQ(slots(), (std::vector<Slot> { { 0, id, 384 } }));
    ASSERT_EQ(undoNames().size(), before + 1);
    EXPECT_TRUE(undoNames().back().startsWith("Add ")) << undoNames().back();

    page().movePatternClip(0, id, 384, at(0.8, 0));
    ASSERT_EQ(slots(), (std::vector<Slot> { { 0, id, 3 * 384 } }));
    ASSERT_EQ(undoNames().size(), before + 2);
    EXPECT_TRUE(undoNames().back().startsWith("Move ")) << undoNames().back();
    EXPECT_TRUE(undoNames().back().contains(" to BAR 04 ")) << undoNames().back();

    // The items hold the trash icon's hit area; rebuilding them after the move gives its place on
    // the card at tick 1152.
    page().rebuildSlotItems();
    ASSERT_EQ(page().getSlotItems().size(), 1u);
    const auto trash = page().getSlotItems()[0].trashBounds.getCentre();
    // Pressing and releasing at the same point makes this a click and not a drag of the card.
    page().mouseDown(mouseEventOn(page(), trash, trash));
    page().mouseUp(mouseEventOn(page(), trash, trash));
    EXPECT_TRUE(slots().empty());
    ASSERT_EQ(undoNames().size(), before + 3);
    // The controller names the removal of a sequence's last slot as clearing it.
    EXPECT_EQ(undoNames().back(), "Clear SEQUENCE 1");

    // The first undo brings back the removed slot at its moved place, and the second takes back
    // the move alone; the placing stays.
    controller->undoFromEditMenu();
    EXPECT_EQ(slots(), (std::vector<Slot> { { 0, id, 3 * 384 } }));
    controller->undoFromEditMenu();
    EXPECT_EQ(slots(), (std::vector<Slot> { { 0, id, 384 } }));
}

TEST_F(SequenceUndoControllerTest, ARunOfBarsStepsIsOneEntry)
{
    ASSERT_TRUE(page().ensureSequence(true));
    const auto before = undoNames().size();
    auto& bars = page().barsStepper();
    bars.stepBy(1);
    bars.stepBy(1);
    bars.stepBy(1);
    // Ends the run of steps at once, so the entry can be counted on the next lines without
    // waiting.
    bars.finishEditGestureNow();
    EXPECT_EQ(sequences().findSequence(1)->bars, 5);
    ASSERT_EQ(undoNames().size(), before + 1);
    controller->undoFromEditMenu();
    // One undo takes back all three steps, from 5 to the 2 bars the sequence started with.
    EXPECT_EQ(sequences().findSequence(1)->bars, 2);
}

} // namespace
} // namespace nolk::test
