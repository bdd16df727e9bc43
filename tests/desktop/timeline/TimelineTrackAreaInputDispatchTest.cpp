// The track area's switchboard with real events through its window's peer: which gesture a
// press starts under which modifiers, the select box, the track list release, the delete keys,
// the wheel, the Shift-press on the vertical scroll track, the pinch and the cursor.
#include "tests/desktop/timeline/TimelineEditingFixture.h"
#include "tests/desktop/timeline/TimelineMouse.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using Mods = juce::ModifierKeys;

// Each test starts with two one-bar clips on one audio row, at ticks 0 and 768. At 88 px and 384
// ticks per bar they cover canvas pixels 0 to 88 and 176 to 264, and the pixel offsets in the
// tests count on that.
class TimelineTrackAreaInputDispatchTest : public TimelineEditingFixture
{
protected:
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        first = addAudioTracks(1, 0, 0);
        second = addAudioClip(0, 768);
        area->rebuildRows();
        // rowIndexOf searches the rows just rebuilt and answers with the row count when none
        // matches; the fatal check below then keeps the test body from running with an index past
        // the end.
        audioRow = rowIndexOf(TimelineRowType::audioTrack);
        ASSERT_LT(audioRow, area->getRows().size());
    }

    std::vector<Item> selection() const { return area->getSelectedTimelineItems(); }
    bool selected(const Item& item) const { return area->isTimelineItemSelected(item); }
    std::int64_t startOf(std::uint64_t clip) { return arrangement().findAudioClip(clip)->timelineStartTick; }

    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::size_t audioRow = 0;
};

TEST_F(TimelineTrackAreaInputDispatchTest, AShiftClickTogglesAnItemAndAShiftDragNeverMovesIt)
{
    input->click(at(audioRow, 0));
    ASSERT_EQ(selection().size(), 1u);
    EXPECT_TRUE(selected(audioItem(first)));

    click(at(audioRow, 768), Mods::shiftModifier);
    EXPECT_TRUE(selected(audioItem(first)));
    EXPECT_TRUE(selected(audioItem(second))) << "a Shift-click adds an unselected clip";
    click(at(audioRow, 0), Mods::shiftModifier);
    EXPECT_FALSE(selected(audioItem(first))) << "and removes a selected one";
    EXPECT_TRUE(selected(audioItem(second)));

    // Pressed inside the clip's body: Shift on the edge of the selected clip time-stretches it.
    drag(at(audioRow, 768, 40), at(audioRow, 768, 240), Mods::shiftModifier);
    EXPECT_EQ(startOf(second), 768) << "a Shift-drag moves nothing";
    EXPECT_EQ(steps, std::vector<std::string> { "Move timeline clip" }) << "only the plain click opened a move";
}

TEST_F(TimelineTrackAreaInputDispatchTest, ACtrlPressOnASelectedClipMovesTheSelectionWhenDraggedAndDeselectsOtherwise)
{
    area->setTimelineSelection({ audioItem(first), audioItem(second) });
    // A Ctrl press on a selected clip leaves open whether a move or a deselection is meant, and
    // the drag decides for the move. 88 px is one bar, so the clips go to ticks 384 and 1152.
    drag(at(audioRow, 0), at(audioRow, 0, 4 + 88), Mods::ctrlModifier);
    EXPECT_EQ(startOf(first), 384);
    EXPECT_EQ(startOf(second), 768 + 384) << "the whole selection moved";
    EXPECT_EQ(steps, std::vector<std::string> { "Move timeline clip" });
    EXPECT_EQ(openGestures, 0);

    click(at(audioRow, 384), Mods::ctrlModifier);
    EXPECT_FALSE(selected(audioItem(first))) << "a Ctrl-click without a drag deselects";
    EXPECT_TRUE(selected(audioItem(second)));
    EXPECT_EQ(startOf(first), 384);
    click(at(audioRow, 384), Mods::ctrlModifier);
    EXPECT_TRUE(selected(audioItem(first))) << "and one on an unselected clip adds it";
    EXPECT_TRUE(sameTimelineItem(area->getSelectedTimelineItem(), audioItem(first))) << "as the primary item";
}

TEST_F(TimelineTrackAreaInputDispatchTest, APressOnEmptyCanvasStartsASelectBoxThatShiftAddsTo)
{
    const auto empty = at(audioRow, 3 * 384);
    input->click(at(audioRow, 0));
    // The click before this has notified too, so the count starts over to isolate the press.
    selectionNotifications = 0;
    input->press({ empty.x, empty.y - 2 });
    EXPECT_TRUE(selection().empty()) << "the press clears the selection";
    EXPECT_EQ(selectionNotifications, 1);
    EXPECT_TRUE(area->isSelectBoxActive());
    // The box runs from just past tick 1152, where the second clip ends, back to 10 px right of
    // the point at tick 768. It overlaps the second clip and stays clear of the first, which ends
    // at tick 384.
    input->dragTo({ at(audioRow, 768).x + 10, empty.y + 2 });
    input->release({ at(audioRow, 768).x + 10, empty.y + 2 });
    EXPECT_FALSE(area->isSelectBoxActive());
    ASSERT_EQ(selection().size(), 1u);
    EXPECT_TRUE(selected(audioItem(second)));

    // From the gap between the two clips back over the end of the first one.
    const float gap = at(audioRow, 384 + 96).x;
    holding(Mods::shiftModifier);
    input->press({ gap, empty.y - 2 });
    EXPECT_TRUE(area->isSelectBoxActive());
    EXPECT_EQ(selection().size(), 1u) << "Shift keeps the selection";
    // The box ends 30 px left of the point at tick 384, within the first clip, while its start at
    // tick 480 lies short of the second clip at 768. So the first clip is the one newly caught.
    input->dragTo({ at(audioRow, 384).x - 30, empty.y + 2 });
    input->release({ at(audioRow, 384).x - 30, empty.y + 2 });
    holding({});
    ASSERT_EQ(selection().size(), 2u);
    EXPECT_TRUE(sameTimelineItem(selection()[0], audioItem(second))) << "the old items first";
    EXPECT_TRUE(sameTimelineItem(selection()[1], audioItem(first)));
}

TEST_F(TimelineTrackAreaInputDispatchTest, ATrackListPressClearsAtOnceAndTheReleaseSelectsThePadOrGroup)
{
    area->setTimelineSelection({ audioItem(first) });
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    ASSERT_EQ(groupRow, 0u);
    const juce::Point<float> onGroup(12.0f, static_cast<float>(rowRect(groupRow).getCentreY()));
    input->press(onGroup);
    EXPECT_TRUE(selection().empty()) << "cleared at the press";
    input->release(onGroup);
    ASSERT_NE(rowIndexOf(TimelineRowType::padTrack), area->getRows().size()) << "x < 28 opened the group";
    EXPECT_EQ(session.getSelection().groupId, area->getRows()[groupRow].groupId);
    EXPECT_EQ(area->getScopeGroupId(), area->getRows()[groupRow].groupId);

    // Looked up after the release, since opening the group inserted the pad rows. The second
    // argument picks the second pad row.
    const auto padRow = rowIndexOf(TimelineRowType::padTrack, 1);
    const auto pad = area->getRows()[padRow].padTrackId;
    input->click({ 100.0f, static_cast<float>(rowRect(padRow).getCentreY()) });
    EXPECT_EQ(session.getSelection().padTrackId, pad);
}

TEST_F(TimelineTrackAreaInputDispatchTest, BackspaceAndDeleteWithoutModifiersDeleteAndAreConsumedOnlyWhenSomethingWent)
{
    // Key events go to the focused component, so the window needs the focus first; the click then
    // gives it to the area and selects the first clip.
    ASSERT_TRUE(InProcessGuiTest::focusWindow(*window));
    input->click(at(audioRow, 0));
    ASSERT_TRUE(area->hasKeyboardFocus(false));
    // With Shift the key is left unconsumed, free to travel on to other handlers, and both clips
    // stay.
    EXPECT_FALSE(input->key(juce::KeyPress(juce::KeyPress::backspaceKey, Mods::shiftModifier, 0)));
    EXPECT_EQ(arrangement().getAudioClipCount(), 2);
    EXPECT_TRUE(input->key(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(arrangement().findAudioClip(first), nullptr);
    EXPECT_FALSE(input->key(juce::KeyPress(juce::KeyPress::deleteKey))) << "nothing left selected";
    input->click(at(audioRow, 768));
    EXPECT_TRUE(input->key(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(arrangement().getAudioClipCount(), 0);
    // Each click opened a move that moved nothing (the controller records no step for it).
    EXPECT_EQ(steps, (std::vector<std::string> { "Move timeline clip", "Delete timeline clip", "Move timeline clip",
                                                 "Delete timeline clip" }));
}

TEST_F(TimelineTrackAreaInputDispatchTest, TheWheelScrollsAndWithCtrlScalesTheRowsEvenWhenOnlyHorizontal)
{
    // Eight more tracks make the rows taller than the view; without them the vertical scroll would
    // have no room to reach 45.
    addAudioTracks(8, -1);
    const juce::Point<float> point(500.0f, 200.0f);
    // The arguments are the horizontal and the vertical delta, and a negative one scrolls forward:
    // 0.25 of vertical gives 45 px (180 per unit), 0.5 of horizontal gives 40 px (80 per unit).
    input->wheel(point, -0.5f, -0.25f);
    EXPECT_EQ(view.scrollY, 45);
    EXPECT_EQ(view.scrollX, 40);

    // The modifier state is global to the process, so it has to be cleared below or later events
    // would still count as Ctrl events.
    juce::ModifierKeys::currentModifiers = Mods(Mods::ctrlModifier);
    // The scale changes by 0.2 per unit: 1.0 + 0.2 × 0.5 = 1.1, then 0.1 of horizontal movement
    // takes off 0.02 for 1.08. The 100 units after that would add 20 and stop at the limit of 3.4.
    input->wheel(point, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(area->getRowHeightScale(), 1.1f);
    input->wheel(point, -0.1f, 0.0f);
    EXPECT_FLOAT_EQ(area->getRowHeightScale(), 1.08f);
    input->wheel(point, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(area->getRowHeightScale(), 3.4f);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ(view.scrollX, 40) << "no scrolling with Ctrl";
}

TEST_F(TimelineTrackAreaInputDispatchTest, AShiftPressOnTheVerticalTrackStepsTheRowScaleTowardThePress)
{
    addAudioTracks(8, -1);
    // Scrolling down moves the thumb away from the top, so the track has room above it for a
    // press.
    view.scrollY = 100;
    area->notifyViewChanged();
    auto bars = area->scrollbarLayout();
    ASSERT_GT(bars.verticalThumb.getHeight(), 0);
    ASSERT_GT(bars.verticalThumb.getY(), bars.verticalTrack.getY() + 2);
    // The layout is a snapshot: a change of the row scale resizes and moves the thumb, so it is
    // read again after the press.
    const auto shiftClick = [&](int y) {
        click({ static_cast<float>(bars.verticalTrack.getCentreX()), static_cast<float>(y) }, Mods::shiftModifier);
        bars = area->scrollbarLayout();
    };
    shiftClick(bars.verticalTrack.getY() + 1);
    EXPECT_NEAR(area->getRowHeightScale(), 0.88f, 1e-5f) << "above the thumb: smaller rows";
    shiftClick(bars.verticalTrack.getBottom() - 1);
    EXPECT_NEAR(area->getRowHeightScale(), 1.0f, 1e-5f) << "below: larger";
    // Steps of 0.12 from 1.0 would go 0.88, 0.76, 0.64, 0.52, but the scale has to stop at 0.72. A
    // press is skipped once the thumb has reached the top, where no point above it is left.
    for (int i = 0; i < 4; ++i)
        if (bars.verticalThumb.getY() > bars.verticalTrack.getY() + 1)
            shiftClick(bars.verticalTrack.getY() + 1);
    EXPECT_GE(area->getRowHeightScale(), 0.72f - 1e-5f);
    area->setRowHeightScale(3.35f);
    area->notifyViewChanged();
    bars = area->scrollbarLayout();
    // A full step from 3.35 would give 3.47, so the limit cuts it short.
    shiftClick(bars.verticalTrack.getBottom() - 1);
    EXPECT_NEAR(area->getRowHeightScale(), 3.4f, 1e-5f) << "never above 3.4";
}

TEST_F(TimelineTrackAreaInputDispatchTest, ThePinchKeepsTheZoomInItsRangeAndTheBarUnderThePointer)
{
    const juce::Point<int> pointer(220 + 300, 200);
    // Inverts the tick-to-pixel mapping for the pointer. The track list takes the first 220 px, so
    // the pointer sits 300 px into the canvas, at 300 × 384 / 88 ≈ 1309 ticks before the pinch.
    const auto tickUnderPointer = [&] {
        return (pointer.x - 220 + view.scrollX) * 384.0 / view.pixelsPerBar;
    };
    const double before = tickUnderPointer();
    area->mouseMagnify(timelineMouseEvent(*area, pointer, pointer, {}), 1.3f);
    EXPECT_EQ(view.pixelsPerBar, 114);
    // The zoom went from 88 to 114 (88 × 1.3 = 114.4). The scroll offset is in whole pixels, so
    // the tick may be off by one pixel's worth, 384 / 114 ≈ 3.4 ticks.
    EXPECT_NEAR(tickUnderPointer(), before, 384.0 / 114);
    for (int i = 0; i < 40; ++i)
        area->mouseMagnify(timelineMouseEvent(*area, pointer, pointer, {}), 5.0f);
    EXPECT_EQ(view.pixelsPerBar, 32768);
    for (int i = 0; i < 80; ++i)
        area->mouseMagnify(timelineMouseEvent(*area, pointer, pointer, {}), 0.1f);
    EXPECT_EQ(view.pixelsPerBar, 24);
    area->mouseMagnify(timelineMouseEvent(*area, pointer, pointer, Mods::ctrlModifier), 1.3f);
    EXPECT_NEAR(area->getRowHeightScale(), 1.3f, 1e-5f) << "Ctrl scales the rows instead";
    EXPECT_EQ(view.pixelsPerBar, 24);
}

TEST_F(TimelineTrackAreaInputDispatchTest, TheCursorFollowsTheToolAndWhatLiesUnderThePointer)
{
    using Cursor = juce::MouseCursor;
    struct Case
    {
        desktop::TimelineEditTool tool;
        juce::Point<float> point;
        Cursor::StandardCursorType expected;
    };
    const auto onClip = at(audioRow, 0);
    const auto empty = at(audioRow, 3 * 384);
    const juce::Point<float> trackList(100.0f, onClip.y);
    const Case cases[] = {
        { desktop::TimelineEditTool::CUT, empty, Cursor::CrosshairCursor },
        { desktop::TimelineEditTool::CUT, trackList, Cursor::NormalCursor },
        { desktop::TimelineEditTool::ERASE, onClip, Cursor::PointingHandCursor },
        { desktop::TimelineEditTool::ERASE, empty, Cursor::NormalCursor },
        { desktop::TimelineEditTool::LISTEN, onClip, Cursor::PointingHandCursor },
        { desktop::TimelineEditTool::BEND, onClip, Cursor::LeftRightResizeCursor },
        { desktop::TimelineEditTool::BEND, empty, Cursor::NormalCursor },
        { desktop::TimelineEditTool::DRAW, onClip, Cursor::NormalCursor },
        { desktop::TimelineEditTool::SELECT, onClip, Cursor::NormalCursor },
    };
    for (const auto& c : cases)
    {
        view.tool = c.tool;
        // The tool is set without a notification, so the cursor is chosen by the next mouse move.
        // Going by way of (5, 5) makes that a real change of position even when two cases in a row
        // share a point, as LISTEN and BEND do.
        input->move({ 5.0f, 5.0f });
        input->move(c.point);
        EXPECT_TRUE(area->getMouseCursor() == Cursor(c.expected))
            << static_cast<int>(c.tool) << " at " << c.point.x << "," << c.point.y;
    }
}

} // namespace
