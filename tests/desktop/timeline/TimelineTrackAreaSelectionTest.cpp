// The track area's selection: notification only for a different primary or list (order
// counts), toggling, and what a select box finds over collapsed and expanded groups.
#include "tests/desktop/timeline/TimelineEditingFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;

// Every test starts with two audio clips, a and b, on top of what the base fixture builds. The ids
// are turned into items with audioItem, while the pattern instance comes from instanceItem.
class TimelineTrackAreaSelectionTest : public TimelineEditingFixture
{
protected:
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        a = addAudioTracks(1, 0, 0);
        b = addAudioClip(0, 768);
        area->rebuildRows();
        // Cleared last, so a test counts only the notifications of its own calls.
        selectionNotifications = 0;
    }

    // A box over the first bar of row i.
    juce::Rectangle<int> boxOverRow(std::size_t row) const
    {
        const auto rect = rowRect(row);
        // The box stays 4 pixels inside the row at top and bottom, so it cannot touch a
        // neighbouring row.
        return { area->canvasBounds().getX() + 10, rect.getY() + 4, 20, rect.getHeight() - 8 };
    }

    std::uint64_t a = 0;
    std::uint64_t b = 0;
};

TEST_F(TimelineTrackAreaSelectionTest, OnlyAnotherPrimaryOrAnotherOrderNotifies)
{
    area->setTimelineSelection({ audioItem(a), audioItem(b) });
    EXPECT_EQ(selectionNotifications, 1);
    area->setTimelineSelection({ audioItem(a), audioItem(b), audioItem(a), Item {} });
    EXPECT_EQ(selectionNotifications, 1) << "the same items in the same order, repeats and empty items dropped";
    area->setTimelineSelection({ audioItem(b), audioItem(a) });
    EXPECT_EQ(selectionNotifications, 2) << "another order";
    // The list is the one already set, whose primary defaulted to its first item, b. Naming a
    // changes only the primary, and that alone must notify.
    area->setTimelineSelection({ audioItem(b), audioItem(a) }, audioItem(a));
    EXPECT_EQ(selectionNotifications, 3) << "another primary";
    // No item has the id 7 in this list, so the primary goes from a back to the first item, b.
    area->setTimelineSelection({ audioItem(b), audioItem(a) }, audioItem(7));
    EXPECT_TRUE(sameTimelineItem(area->getSelectedTimelineItem(), audioItem(b))) << "an unknown primary: the first";
}

TEST_F(TimelineTrackAreaSelectionTest, TogglingMakesTheAddedItemPrimaryAndTheLastOneOffLeavesNone)
{
    area->setTimelineSelection({ audioItem(a) });
    area->toggleTimelineItemSelection(audioItem(b));
    EXPECT_EQ(area->getSelectedTimelineItems().size(), 2u);
    EXPECT_TRUE(sameTimelineItem(area->getSelectedTimelineItem(), audioItem(b)));
    // Taking off a and then b empties the selection. The single item set next starts the last step
    // from a known state, and its own notification is cleared before the toggle.
    area->toggleTimelineItemSelection(audioItem(a));
    area->toggleTimelineItemSelection(audioItem(b));
    selectionNotifications = 0;
    area->setTimelineSelection({ audioItem(a) });
    selectionNotifications = 0;
    area->toggleTimelineItemSelection(audioItem(a));
    EXPECT_TRUE(area->getSelectedTimelineItems().empty());
    EXPECT_EQ(area->getSelectedTimelineItem().kind, desktop::TimelineItemKind::none);
    EXPECT_EQ(selectionNotifications, 1);
    area->toggleTimelineItemSelection(Item {});
    EXPECT_EQ(selectionNotifications, 1) << "an empty item does nothing";
}

TEST_F(TimelineTrackAreaSelectionTest, ABoxOverACollapsedGroupFindsThePatternInstanceAndOverPadRowsThePadClips)
{
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    auto found = area->timelineItemsIntersecting(boxOverRow(groupRow));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(sameTimelineItem(found[0], instanceItem()));

    area->toggleGroup(area->getRows()[groupRow].groupId);
    ASSERT_EQ(area->getRows().size(), 4u) << "group, two pads, audio";
    // Rows 1 and 2 are the two pads. The union runs from 4 pixels below the top of the first to 4
    // above the bottom of the second, leaving out the group row above and the audio row below.
    const auto pads = boxOverRow(1).getUnion(boxOverRow(2));
    found = area->timelineItemsIntersecting(pads);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& item : found)
        EXPECT_EQ(item.kind, desktop::TimelineItemKind::padClip);
    EXPECT_TRUE(area->timelineItemsIntersecting(juce::Rectangle<int>(300, 100, 0, 30)).empty()) << "no width";
}

TEST_F(TimelineTrackAreaSelectionTest, APatternInstanceWhoseBlockIsGoneHasNoBoundsAndIsNeverFound)
{
    // Bounds exist before the deletion, so their absence afterwards comes from the missing block.
    ASSERT_TRUE(area->selectedItemBounds(instanceItem()).has_value());
    ASSERT_TRUE(arrangement().deleteSequenceBlock(block));
    announce();
    EXPECT_FALSE(area->selectedItemBounds(instanceItem()).has_value());
    // The box is the whole canvas, so no instance can be missed because of its position.
    for (const auto& item : area->timelineItemsIntersecting(area->canvasBounds()))
        EXPECT_NE(item.kind, desktop::TimelineItemKind::patternInstance);
}

TEST_F(TimelineTrackAreaSelectionTest, AShiftBoxKeepsTheOldItemsFirstInTheirOrder)
{
    const auto audioRow = rowIndexOf(TimelineRowType::audioTrack);
    area->setTimelineSelection({ audioItem(b), instanceItem() });
    // The true flag makes the box add to the selection: b and the instance stay in front, and a,
    // found in the first bar, goes last. The primary stays b.
    area->beginSelectBox(boxOverRow(audioRow).getTopLeft(), true);
    area->updateSelectBox(boxOverRow(audioRow).getBottomRight());
    area->finishSelectBox();
    const auto& items = area->getSelectedTimelineItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(sameTimelineItem(items[0], audioItem(b)));
    EXPECT_TRUE(sameTimelineItem(items[1], instanceItem()));
    EXPECT_TRUE(sameTimelineItem(items[2], audioItem(a)));
    EXPECT_TRUE(sameTimelineItem(area->getSelectedTimelineItem(), audioItem(b)));
}

} // namespace
