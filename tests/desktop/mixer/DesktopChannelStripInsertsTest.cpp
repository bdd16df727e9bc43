/*
 * Exercises the insert list, with its clicks, menu, scrolling, reordering and drops, and the
 * colour of the meter at high levels. Points come from the strip's stored regions and the
 * channelstrip layout functions, and most results are read from the callback log. Drops call the
 * strip's drag target methods directly with a description it wrote earlier, so no drag session has
 * to run. One strip plays both source and destination: its target is changed between writing a
 * description and dropping it.
 */
#include "tests/desktop/mixer/DesktopChannelStripFixture.h"
#include "tests/desktop/mixer/MixerInsertTargetOfKind.h"

#include <gmock/gmock.h>

namespace
{

namespace strip = nolk::desktop::channelstrip;
using ::testing::ElementsAre;
using Target = nolk::runtime::MixerInsertTarget;
using Kind = Target::Kind;

using nolk::test::kindOnly;

// Row 1 has the flag set that takes it out of the active count, so three rows give an
// activeInsertCount() of 2. Names and ids carry the index, so a log entry such as "dropped fx-2 0"
// tells which row was meant.
std::vector<nolk::desktop::DesktopChannelStripComponent::InsertRowState> rowsNamed(int count)
{
    std::vector<nolk::desktop::DesktopChannelStripComponent::InsertRowState> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({ "Fx " + juce::String(i), i == 1, "fx-" + std::to_string(i) });
    return rows;
}

class DesktopChannelStripInsertsTest : public nolk::test::DesktopChannelStripFixture
{
protected:
    juce::Rectangle<int> list() const { return strip->regions().insertList; }

    // The middle of a row, in strip coordinates.
    juce::Point<int> rowCentre(int row) const
    {
        // Uses the current scroll offset, so the point is right for a scrolled list too. It lies
        // 10 px in from the row's left edge, at half its height.
        const auto bounds = strip::insertRowBounds(list(), row, strip->insertScrollOffset(), strip->isCompact());
        return { bounds.getX() + 10, bounds.getCentreY() };
    }

    // A point of the list where a drop inserts at this index (rows at a 21 px pitch, middles 9 px down).
    juce::Point<int> dropPoint(int index) const
    {
        // Index 3 gives 2 * 21 + 10 = 52, just past the middle of row 2 at 2 * 21 + 9 = 51, so the
        // drop goes after that row. This holds for a list that is not scrolled.
        const auto m = index == 0 ? 0 : (index - 1) * 21 + 10;
        return { list().getX() + 10, list().getY() + 2 + m };
    }

    // Keeps the order of a real drag: ask for interest, enter, drop, and send nothing if the strip
    // is not interested. The source component is the fixture's strip every time, so whether a drop
    // is a move or a duplicate has to follow from the description and the target.
    void drop(Strip& target, const juce::var& description, juce::Point<int> point)
    {
        const juce::DragAndDropTarget::SourceDetails details(description, strip.get(), point);
        if (target.isInterestedInDragSource(details))
        {
            target.itemDragEnter(details);
            target.itemDropped(details);
        }
    }
};

TEST_F(DesktopChannelStripInsertsTest, ClicksRemoveButtonsAddAndTheContextMenu)
{
    strip->setInsertEffects(rowsNamed(3));
    EXPECT_EQ(strip->activeInsertCount(), 2);
    EXPECT_EQ(list().getHeight(), 88);

    input->click(at(rowCentre(2)));
    const auto remove = strip::insertRemoveButton(strip::insertRowBounds(list(), 0, 0, false), false);
    input->click(at(remove.getCentre()));
    input->click(at(strip->regions().addInsert.getCentre()));
    // The click on the remove button reports the remove alone, without a click on its row.
    EXPECT_THAT(log, ElementsAre("clicked 2", "remove 0", "add"));

    log.clear();
    input->click(at(rowCentre(1)), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    auto* menu = overlay.activeMenuComponent();
    ASSERT_EQ(menu->getNumChildComponents(), 3);
    EXPECT_EQ(menu->getChildComponent(0)->getTitle(), "BYPASS");
    EXPECT_EQ(menu->getChildComponent(1)->getTitle(), "REMOVE");
    EXPECT_EQ(menu->getChildComponent(2)->getTitle(), "CHANGE");
    // The tick is checked on the static item list, as the open menu is read just for its titles.
    EXPECT_THAT(Strip::insertContextMenuItems(true)[0].ticked, true);
    EXPECT_THAT(Strip::insertContextMenuItems(false)[0].ticked, false);
    auto* change = menu->getChildComponent(2);
    input->click(window->getLocalArea(change, change->getLocalBounds()).getCentre().toFloat());
    // The pop-up click itself reports no "clicked 1"; the log holds only the menu choice.
    EXPECT_THAT(log, ElementsAre("change 1"));

    // Without an overlay a pop-up click on a row is a plain click.
    log.clear();
    strip->setMenuOverlay(nullptr);
    input->click(at(rowCentre(0)), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_THAT(log, ElementsAre("clicked 0"));

    // Without "+" enabled there is nothing to click.
    strip->setAddInsertEnabled(false);
    // Painted again because the stored regions would still hold the old button.
    layOut(strip->getBounds());
    EXPECT_TRUE(strip->regions().addInsert.isEmpty());
}

TEST_F(DesktopChannelStripInsertsTest, LabelRowsShowTheMarkerButTheReleaseDoesNothing)
{
    strip->setInsertTarget(kindOnly(Kind::Group, 1));
    strip->setInsertLabels({ "COMP", "None", "", "EQ" });
    // "None" and the empty label make no row, so EQ moves up from position 3 to row 1.
    ASSERT_EQ(strip->insertCount(), 2);
    EXPECT_EQ(strip->insertRows()[1].name, "EQ");

    const auto start = rowCentre(0);
    input->press(at(start));
    input->dragTo(at(start + juce::Point<int>(0, 30)));
    // The pointer is 30 px below the middle of row 0. Row 1's middle is 21 px below it, so the
    // pointer is past both rows and the index is 2.
    EXPECT_EQ(strip->insertDropIndex(), 2) << "the marker follows the pointer";
    input->release(at(start + juce::Point<int>(0, 30)));
    EXPECT_EQ(strip->insertDropIndex(), -1);
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInsertsTest, TheWheelAndTheScrollBarMoveALongList)
{
    strip->setInsertEffects(rowsNamed(10));
    layOut(strip->getBounds());
    const auto inList = at(list().getCentre());
    input->wheel(inList, -1.0f);
    // One wheel step moves the list by 42 px, two rows at the 21 px pitch.
    EXPECT_EQ(strip->insertScrollOffset(), 42);
    // Ten steps would be 420 px, twice the height of ten rows, so the offset has to stop at the
    // maximum.
    input->wheel(inList, -10.0f);
    const auto maximum = strip::maximumInsertScroll(10, list().getHeight(), false);
    EXPECT_EQ(strip->insertScrollOffset(), maximum);
    input->wheel(inList, 10.0f);
    EXPECT_EQ(strip->insertScrollOffset(), 0);

    // A press below the thumb in the scroll-bar column jumps, a drag follows.
    const auto column = strip::insertScrollColumn(list());
    // The list is back at offset 0 with the thumb at the top, so a point 2 px above the column's
    // bottom lies below the thumb.
    input->press(at(juce::Point<int>(column.getCentreX(), column.getBottom() - 2)));
    EXPECT_GT(strip->insertScrollOffset(), 0);
    input->dragTo(at(juce::Point<int>(column.getCentreX(), column.getY())));
    EXPECT_EQ(strip->insertScrollOffset(), 0);
    input->release(at(juce::Point<int>(column.getCentreX(), column.getY())));
    // Scrolling is no edit, and a press in the scroll-bar column must not count as a click on the
    // row beside it.
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInsertsTest, DropsOnTheOwnChainMoveAndElsewhereDuplicate)
{
    const auto group = kindOnly(Kind::Group, 1);
    strip->setInsertTarget(group);
    strip->setInsertEffects(rowsNamed(4));
    layOut(strip->getBounds());
    // Written while the strip stands for group 1 and kept for later, when the same strip stands
    // for group 2 and the drop counts as coming from elsewhere.
    const auto rowTwo = strip->insertDragDescriptionFor(2);

    struct Case
    {
        int index;
        std::vector<std::string> calls;
    };
    // Indices name gaps in the list before the move. Gaps 2 and 3 are on either side of row 2, so
    // a drop there would leave it in place and reports nothing. The end of the list is reported as
    // 4, with no correction for the row that is taken out.
    for (const auto& c : { Case { 2, {} }, Case { 3, {} }, Case { 0, { "moved 2 0" } }, Case { 4, { "moved 2 4" } },
                           Case { 1, { "moved 2 1" } } })
    {
        log.clear();
        // Checks the point by itself first, so an error in dropPoint() does not look like a wrong
        // callback.
        ASSERT_EQ(strip::insertDropIndexAt(list(), 4, 0, dropPoint(c.index), false), c.index);
        drop(*strip, rowTwo, dropPoint(c.index));
        EXPECT_EQ(log, c.calls) << c.index;
    }

    // Another group's strip, empty: a drop at 0.
    log.clear();
    strip->setInsertTarget(kindOnly(Kind::Group, 2));
    strip->setInsertEffects({});
    // An empty list has no row middles to compare with, so even its centre gives index 0.
    drop(*strip, rowTwo, { list().getCentreX(), list().getCentreY() });
    EXPECT_THAT(log, ElementsAre("dropped fx-2 0"));

    // A SEND A insert is a move on SEND A and a drop on SEND B.
    strip->setChannelKind(Strip::ChannelKind::send);
    strip->setInsertTarget(kindOnly(Kind::SendA));
    strip->setInsertEffects(rowsNamed(2));
    layOut(strip->getBounds());
    const auto sendAInsert = strip->insertDragDescriptionFor(0);
    log.clear();
    drop(*strip, sendAInsert, dropPoint(2));
    // Just the target changes; rows, layout and drop point stay, so the different callback comes
    // from the target alone.
    strip->setInsertTarget(kindOnly(Kind::SendB));
    drop(*strip, sendAInsert, dropPoint(2));
    EXPECT_THAT(log, ElementsAre("moved 0 2", "dropped fx-0 2"));

    // Foreign or malformed descriptions: not interested, nothing changes; outside the list nothing.
    log.clear();
    auto* foreign = new juce::DynamicObject();
    foreign->setProperty("type", "nolkstudio.desktop.pattern");
    const juce::var foreignDescription(foreign);
    const juce::DragAndDropTarget::SourceDetails details(foreignDescription, nullptr, dropPoint(0));
    EXPECT_FALSE(strip->isInterestedInDragSource(details));
    // itemDropped() is called without asking for interest first, so it has to check for itself.
    // The first two calls fail on their description. The third carries a valid one, but its point
    // is in the name box and not in the list.
    strip->itemDropped(details);
    strip->itemDropped({ juce::var("nolk-studio.insert-effect"), nullptr, dropPoint(0) });
    strip->itemDropped({ sendAInsert, nullptr, strip->regions().layout.nameBox.getCentre() });
    EXPECT_TRUE(log.empty());

    // A strip without a chain neither accepts nor starts drags.
    strip->setInsertTarget(std::nullopt);
    EXPECT_FALSE(strip->isInterestedInDragSource({ sendAInsert, nullptr, dropPoint(0) }));
    // The rows and their ids are still set; the missing target alone keeps the description void.
    EXPECT_TRUE(strip->insertDragDescriptionFor(0).isVoid());
}

TEST_F(DesktopChannelStripInsertsTest, TheMeterDrawsHotLevelsInAmber)
{
    // The snapshot call below is not const, while the strip hands out its meter as const.
    auto& meter = const_cast<nolk::desktop::DesktopMixerMeterStrip&>(strip->meter());
    ASSERT_GE(meter.getHeight(), 18);
    const auto background = theme.colour(nolk::ui::ThemeColourRole::timelineBackground);
    struct Case
    {
        float level;
        juce::Colour lit;
    };
    // 0.78 still gets the theme's colour and 0.781 the amber, so the change comes above 0.78.
    for (const auto& c : { Case { 0.78f, theme.colour(nolk::ui::ThemeColourRole::meterActive) },
                           Case { 0.781f, juce::Colour(255, 184, 86) } })
    {
        strip->setMeterLevels(c.level, c.level);
        EXPECT_EQ(nolk::desktop::DesktopMixerMeterStrip::litColour(theme, c.level), c.lit.withAlpha(0.9f)) << c.level;
        const auto image = meter.createComponentSnapshot(meter.getLocalBounds());
        // Inside the left bar, clear of the inner outline: the bars start 3 px in.
        const auto pixel = image.getPixelAt(5, meter.getHeight() - 4);
        // The bar is drawn at an alpha of 0.9, so the expected pixel is the same blend over the
        // background. The margin of 2 per channel leaves room for rounding.
        const auto expected = background.overlaidWith(c.lit.withAlpha(0.9f));
        EXPECT_NEAR(pixel.getRed(), expected.getRed(), 2) << c.level;
        EXPECT_NEAR(pixel.getGreen(), expected.getGreen(), 2) << c.level;
        EXPECT_NEAR(pixel.getBlue(), expected.getBlue(), 2) << c.level;
    }
}

} // namespace
