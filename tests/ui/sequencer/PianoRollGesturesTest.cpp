// The five tools and the scroll bars: what each press, drag and release changes and which
// callbacks fire in which order.
#include "tests/ui/sequencer/PianoRollTestSupport.h"

namespace nolk::test
{
namespace
{
using Strings = std::vector<std::string>;

// Sends presses, drags and releases to a piano roll and compares the log of its callbacks with an
// expected list. An edit is bracketed by begin and end, with its changes between them, while
// selecting and scrolling log nothing. Tests set up notes and a tool as needed first, and where
// they clear the log, the next comparison covers the later gestures alone. Unless a test sets
// another timebase, the range ends at 768 and edits snap to steps of 24.
class PianoRollGesturesTest : public PianoRollFixture
{
};

TEST_F(PianoRollGesturesTest, DrawPressesByTheTable)
{
    struct Case
    {
        std::int64_t tick;
        Strings calls;
    };
    // A press snaps down to the step: 50 gives 48 and 760 gives 744, not the nearer 768. Tick 768
    // is the end of the range and already outside it, so nothing is logged.
    const Case cases[] {
        { 50, { "begin", "add 48 60", "length 1 24", "end" } },
        { 760, { "begin", "add 744 60", "length 1 24", "end" } },
        { 768, {} },
    };
    for (const auto& c : cases)
    {
        roll.setNotes({});
        nextId = 1;
        calls.clear();
        click(at(c.tick, 60));
        EXPECT_EQ(calls, c.calls) << c.tick;
    }

    roll.setNotes({});
    calls.clear();
    // A refused add gets no length calls, whatever the mouse does next, but the gesture still
    // ends.
    refuseAdd = true;
    press(at(96, 60));
    drag(at(200, 60));
    release(at(200, 60));
    EXPECT_EQ(calls, (Strings { "begin", "add 96 60", "end" }));
}

TEST_F(PianoRollGesturesTest, DrawDragLengthsSnap)
{
    struct Case
    {
        int ticksDragged;
        std::int64_t length;
    };
    // Lengths go to the nearest step, with one step as the minimum: 5 gives 24, 30 gives 24, 40
    // gives 48. A drag of 900 is cut at the range's end, 768 - 96 = 672.
    for (const auto& c : { Case { 5, 24 }, Case { 30, 24 }, Case { 40, 48 }, Case { 900, 768 - 96 } })
    {
        roll.setNotes({});
        calls.clear();
        press(at(96, 60));
        // The first drag leaves the 8 px dead zone; the second lands where the case wants.
        drag(at(96 + 20, 60));
        drag(at(96 + c.ticksDragged, 60));
        release(at(96 + c.ticksDragged, 60));
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[calls.size() - 2], "length " + std::to_string(nextId - 1) + " " + std::to_string(c.length))
            << c.ticksDragged;
    }
}

TEST_F(PianoRollGesturesTest, DrawWithoutSnapFollowsTheMouse)
{
    roll.setTimebase(768, 0, 384);
    press(at(101, 60));
    drag(at(101 + 37, 60));
    release(at(101 + 37, 60));
    EXPECT_EQ(calls, (Strings { "begin", "add 101 60", "length 1 37", "end" }));
}

TEST_F(PianoRollGesturesTest, EraseAcrossThreeNotesIsOneGesture)
{
    roll.setNotes({ { 1, 96, 24, 60, 100 }, { 2, 192, 24, 60, 100 }, { 3, 288, 24, 60, 100 } });
    roll.setTool(Roll::Tool::ERASE);
    press(at(100, 60));
    drag(at(200, 60));
    drag(at(250, 60));
    drag(at(300, 60));
    release(at(300, 60));
    EXPECT_EQ(calls, (Strings { "begin", "erase 1", "erase 2", "erase 3", "end" }));
}

TEST_F(PianoRollGesturesTest, SelectAddsAndEmptyPressClears)
{
    roll.setNotes({ { 1, 96, 24, 60, 100 }, { 2, 192, 24, 61, 100 } });
    roll.setTool(Roll::Tool::SELECT);
    press(at(100, 60));
    drag(at(200, 61));
    release(at(200, 61));
    EXPECT_EQ(roll.getSelection(), (std::vector<std::uint64_t> { 1, 2 }));
    click(at(500, 64));
    EXPECT_EQ(roll.getSelectionCount(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PianoRollGesturesTest, SingleMoveClampsAndReportsOnRelease)
{
    roll.setNotes({ { 1, 96, 48, 60, 100 } });
    roll.setTool(Roll::Tool::MOVE);
    // Even a click without motion reports the single note, at its old place; the group move below
    // differs.
    click(at(100, 60));
    EXPECT_EQ(calls, (Strings { "begin", "move 1 96 60", "end" }));

    calls.clear();
    press(at(100, 60));
    // 96 + 900 would be 996, but a note 48 long can start no later than 768 - 48 = 720.
    drag(at(100 + 900, 62)); // beyond the range's end
    release(at(100 + 900, 62));
    EXPECT_EQ(calls, (Strings { "begin", "move 1 720 62", "end" }));
    EXPECT_EQ(roll.getSelection(), (std::vector<std::uint64_t> { 1 }));
}

TEST_F(PianoRollGesturesTest, GroupMoveStaysInsideTheRange)
{
    // Three notes spanning 96..480.
    roll.setNotes({ { 1, 96, 24, 60, 100 }, { 2, 240, 24, 61, 100 }, { 3, 432, 48, 62, 100 } });
    roll.addToSelection(1);
    roll.addToSelection(2);
    roll.addToSelection(3);
    roll.setTool(Roll::Tool::MOVE);

    // The group shares one delta, so its spacing is kept: it stops at -96, when note 1 reaches 0.
    // The notes then span 0..384, so the way back ends at 768 - 384 = 384.
    press(at(250, 61));
    drag(at(250 - 500, 61));
    release(at(250 - 500, 61));
    press(at(250 - 96 + 4, 61));
    drag(at(250 + 700, 61));
    release(at(250 + 700, 61));
    EXPECT_EQ(calls, (Strings { "begin", "moveNotes 1 2 3 by -96 0", "end", "begin", "moveNotes 1 2 3 by 384 0", "end" }));

    // Without motion nothing is reported but the gesture still closes.
    calls.clear();
    click(at(730, 62)); // note 3, now at 720
    EXPECT_EQ(calls, (Strings { "begin", "end" }));
}

TEST_F(PianoRollGesturesTest, LengthSelectsFirstThenDragsTheStartEdge)
{
    roll.setNotes({ { 1, 96, 96, 60, 100 } });
    roll.setTool(Roll::Tool::LENGTH);
    click(at(130, 60));
    EXPECT_EQ(roll.getSelection(), (std::vector<std::uint64_t> { 1 }));
    EXPECT_TRUE(calls.empty());

    press(at(96 + 10, 60)); // within 14 px of the left edge
    // The end stays put while the start moves: 24 + 168 = 192.
    drag(at(40, 60));
    release(at(40, 60));
    EXPECT_EQ(calls, (Strings { "begin", "range 1 24 168", "end" }));

    calls.clear();
    roll.setNotes({ { 1, 96, 96, 60, 100 } });
    press(at(96 + 4, 60));
    drag(at(400, 60)); // past the end: one snap step stays
    release(at(400, 60));
    EXPECT_EQ(calls, (Strings { "begin", "range 1 168 24", "end" }));

    calls.clear();
    roll.setNotes({ { 1, 96, 96, 60, 100 } });
    // Now the start stays at 96 and the end goes to 96 + 168 = 264, the step nearest to the mouse
    // at 260.
    press(at(192 - 5, 60)); // the end edge
    drag(at(260, 60));
    release(at(260, 60));
    EXPECT_EQ(calls, (Strings { "begin", "length 1 168", "end" }));
}

TEST_F(PianoRollGesturesTest, LengthWithTwoSelectedSelectsTheNoteUnderTheMouse)
{
    roll.setNotes({ { 1, 96, 96, 60, 100 }, { 2, 300, 96, 61, 100 } });
    roll.addToSelection(1);
    roll.addToSelection(2);
    roll.setTool(Roll::Tool::LENGTH);
    // The press is on the left edge, yet with two notes selected it picks one instead of starting
    // a drag.
    click(at(96 + 2, 60));
    EXPECT_EQ(roll.getSelection(), (std::vector<std::uint64_t> { 1 }));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PianoRollGesturesTest, RefreshDuringADragKeepsThePreview)
{
    roll.setNotes({ { 1, 96, 48, 60, 100 } });
    roll.setTool(Roll::Tool::MOVE);
    press(at(100, 60));
    drag(at(300, 60));
    // The note arrives mid-drag with its old start. The preview keeps 96 + 200 = 296 snapped to
    // 288, where the refresh alone would show 96.
    roll.setNotes({ { 1, 96, 48, 60, 100 } });
    EXPECT_EQ(roll.getNotes().front().startTick, 288);
    release(at(300, 60));
}

TEST_F(PianoRollGesturesTest, HorizontalThumbDragScrollsByTheRangeShare)
{
    roll.setSize(474, 226);
    roll.setTimebase(6144, 24, 384);
    roll.setZoomFactor(4);
    int viewChanges = 0;
    roll.onViewChanged = [&viewChanges] { ++viewChanges; };
    const juce::Point<int> onBar { 100, 226 - 10 };
    press(onBar);
    // Moving the thumb 100 px scrolls by a quarter of the range, 6144 / 4 = 1536 ticks.
    drag(onBar.translated(100, 0));
    release(onBar.translated(100, 0));
    EXPECT_EQ(roll.getScrollTick(), 1536);
    EXPECT_EQ(viewChanges, 1);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace nolk::test
