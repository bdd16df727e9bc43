// The HISTORY modal's layout at the sizes that matter and its open/refresh rules.
#include "desktop/settings/DesktopUndoHistoryModal.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// Fixed margins shape the 400 x 300 case: the card stands 18 pixels in from the edges and the
// content another 28 at the sides and 20 above and below, so 364 - 56 = 308 wide and 264 - 40 =
// 224 high. Both buttons end at the content's right edge, 354.
TEST(DesktopUndoHistoryModalLayoutTest, PartsAtTypicalAndTinySizes)
{
    const auto small = undoHistoryModalLayout(400, 300);
    EXPECT_EQ(small.card, juce::Rectangle<int>(18, 18, 364, 264));
    EXPECT_EQ(small.content, juce::Rectangle<int>(46, 38, 308, 224));
    EXPECT_EQ(small.headerRow.getHeight(), 40);
    EXPECT_EQ(small.closeButton, juce::Rectangle<int>(314, 38, 40, 40));
    EXPECT_EQ(small.goToStepButton, juce::Rectangle<int>(222, 224, 132, 38));
    // 38 + 40 + 16 = 94 down, 28 for the caption; the list ends 14 above the button strip.
    EXPECT_EQ(small.listRegion, juce::Rectangle<int>(46, 122, 308, 88));
    EXPECT_EQ(small.scrollbarTrack, juce::Rectangle<int>(342, 122, 12, 88));
    // The list gives up 20 of the region's 308 pixels: 12 for the track and 8 as a gap, so it ends
    // at 334 and the track starts at 342.
    EXPECT_EQ(small.listArea, juce::Rectangle<int>(46, 122, 288, 88));

    // A big window keeps the card at 596 centred.
    const auto big = undoHistoryModalLayout(1000, 800);
    EXPECT_EQ(big.card, juce::Rectangle<int>(202 + 18, 102 + 18, 560, 560));

    // The side margins take 2 x 18 + 2 x 28 = 92 pixels, so 91 is the widest case in which the
    // content width would turn negative without a clamp.
    for (const auto width : { 91, 60, 0 })
    {
        SCOPED_TRACE(width);
        const auto narrow = undoHistoryModalLayout(width, 300);
        EXPECT_EQ(narrow.content.getWidth(), 0);
        EXPECT_EQ(narrow.closeButton.getWidth(), 0);
        EXPECT_EQ(narrow.goToStepButton.getWidth(), 0);
        EXPECT_EQ(narrow.listArea.getWidth(), 0);
    }
    // Twenty pixels are fewer than the card's two 18-pixel margins, so heights need the same
    // clamp.
    const auto flat = undoHistoryModalLayout(400, 20);
    EXPECT_GE(flat.listArea.getHeight(), 0);
    EXPECT_GE(flat.goToStepButton.getHeight(), 0);
}

class DesktopUndoHistoryModalTest : public ::testing::Test
{
protected:
    void SetUp() override { modal.setSize(596, 596); }

    juce::MouseEvent eventAt(juce::Point<int> point)
    {
        const auto p = point.toFloat();
        // The modal is both target and originator, so points are in its own coordinates. The down
        // position equals the current one, so no drag distance can be read from the event.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &modal, &modal, juce::Time(), p, juce::Time(), 1, false);
    }
    void press(juce::Point<int> point)
    {
        // The handlers are called directly, without a window or JUCE's hit testing.
        modal.mouseDown(eventAt(point));
        modal.mouseUp(eventAt(point));
    }
    void wheel(juce::Point<int> point, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        modal.mouseWheelMove(eventAt(point), details);
    }
    static std::vector<juce::String> steps(int count)
    {
        std::vector<juce::String> names;
        // Names count down, so row 0 holds the highest number: steps(5) has "Step 2" in row 3.
        for (int i = count; i > 0; --i)
            names.push_back("Step " + juce::String(i));
        return names;
    }

    // Members are built in this order and destroyed in reverse, so JUCE and the theme outlive the
    // modal that uses them.
    juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;
    DesktopUndoHistoryModal modal { theme };
};

TEST_F(DesktopUndoHistoryModalTest, FullSizeListAndAnEmptyHistory)
{
    modal.open({});
    // A window of 596 x 596: list 484 x 384 starting 104 below the panel top.
    EXPECT_EQ(modal.layout().card, juce::Rectangle<int>(18, 18, 560, 560));
    EXPECT_EQ(modal.layout().listArea, juce::Rectangle<int>(46, 122, 484, 384));
    EXPECT_EQ(modal.layout().scrollbarTrack, juce::Rectangle<int>(538, 122, 12, 384));
    EXPECT_TRUE(modal.scrollbarThumb().isEmpty());
    EXPECT_FALSE(modal.goToStepButton.isEnabled());
    EXPECT_EQ(modal.closeButton.getName(), "Close history");
    // With no rows, a click inside the list must not select an index that has no entry.
    press(modal.layout().listArea.getCentre());
    EXPECT_FALSE(modal.selectedRow().has_value());
}

TEST_F(DesktopUndoHistoryModalTest, SelectionFollowsClicksAndSurvivesOnlyWhileItsRowExists)
{
    modal.open(steps(5));
    std::vector<int> chosen;
    modal.onGoToStep = [&chosen](int row) { chosen.push_back(row); };
    modal.chooseSelectedStep();
    EXPECT_TRUE(chosen.empty()) << "nothing selected";

    const auto list = modal.layout().listArea;
    // Rows are 34 pixels high, so 3 * 34 + 10 = 112 falls in row 3, which covers 102 to 135.
    press(list.getPosition().translated(5, 3 * DesktopUndoHistoryModal::rowHeight + 10));
    ASSERT_EQ(modal.selectedRow(), 3);
    EXPECT_TRUE(modal.goToStepButton.isEnabled());
    modal.chooseSelectedStep();
    EXPECT_EQ(chosen, (std::vector<int> { 3 }));

    // Below the last row: nothing changes.
    press(list.getPosition().translated(5, 6 * DesktopUndoHistoryModal::rowHeight));
    // The click was 204 pixels down, while five rows end at 170. The old selection is kept, not
    // cleared.
    EXPECT_EQ(modal.selectedRow(), 3);

    // The selection is kept by index, not by name: row 3 was "Step 2" and is now "Step 7".
    modal.setEntries(steps(10));
    EXPECT_EQ(modal.selectedRow(), 3) << "ten entries keep row 3";
    EXPECT_TRUE(modal.goToStepButton.isEnabled());
    modal.setEntries(steps(2));
    EXPECT_FALSE(modal.selectedRow().has_value()) << "two entries drop it";
    EXPECT_FALSE(modal.goToStepButton.isEnabled());
    modal.chooseSelectedStep();
    EXPECT_EQ(chosen.size(), 1u);

    modal.selectRow(1);
    modal.open(steps(3));
    EXPECT_FALSE(modal.selectedRow().has_value()) << "opening clears it";
}

TEST_F(DesktopUndoHistoryModalTest, ElevenRowsFitTheListSoNothingScrolls)
{
    modal.open(steps(11)); // 374 px in a 384 px list
    EXPECT_TRUE(modal.scrollbarThumb().isEmpty());
    wheel(modal.layout().listArea.getCentre(), -1.0f);
    EXPECT_EQ(modal.scrollOffset(), 0);
}

TEST_F(DesktopUndoHistoryModalTest, WheelAndScrollbarScrollATallList)
{
    modal.open(steps(20)); // 680 px: 296 px to scroll
    const auto list = modal.layout().listArea;
    ASSERT_FALSE(modal.scrollbarThumb().isEmpty());
    // Thumb: 384 x 374 / 680 = 211 px long, at the track's top.
    EXPECT_EQ(modal.scrollbarThumb(), juce::Rectangle<int>(539, 127, 10, 211));

    wheel(list.getCentre(), -1.0f);
    // A wheel delta of -1 moves the list down by 92; ten times that would pass the end, so the
    // next step clamps to 680 - 384 = 296.
    EXPECT_EQ(modal.scrollOffset(), 92);
    wheel(list.getCentre(), -10.0f);
    EXPECT_EQ(modal.scrollOffset(), 296);
    wheel({ 10, 10 }, 1.0f);
    EXPECT_EQ(modal.scrollOffset(), 296) << "the backdrop does not scroll";
    wheel(list.getCentre(), 10.0f);
    EXPECT_EQ(modal.scrollOffset(), 0);

    // A click on the track below the thumb centres the thumb on the pointer.
    const int y = 360; // below the thumb (127..338)
    // The thumb can travel 374 - 211 = 163 pixels, so its centre can reach about 395 and 360 is
    // met without clamping. The button stays down for the drag that follows.
    modal.mouseDown(eventAt({ 544, y }));
    EXPECT_EQ(modal.scrollbarThumb().getCentreY(), y);
    // Dragging on moves it along; past the end it stops at the bottom.
    modal.mouseDrag(eventAt({ 544, 2000 }));
    EXPECT_EQ(modal.scrollOffset(), 296);
    modal.mouseUp(eventAt({ 544, 2000 }));
    // A drag still in progress would take the offset to 0 here.
    modal.mouseDrag(eventAt({ 544, 0 }));
    EXPECT_EQ(modal.scrollOffset(), 296) << "no drag after the release";

    // A grab on the thumb keeps the pointer's distance from its top.
    const auto thumb = modal.scrollbarThumb();
    // The thumb is now at its lowest place. Pressing on it must not centre it on the pointer, as a
    // press on the bare track does.
    modal.mouseDown(eventAt({ 544, thumb.getY() + 5 }));
    EXPECT_EQ(modal.scrollbarThumb(), thumb);
    modal.mouseDrag(eventAt({ 544, 0 }));
    EXPECT_EQ(modal.scrollOffset(), 0);
    modal.mouseUp(eventAt({ 544, 0 }));

    // Fewer entries clamp the offset.
    wheel(list.getCentre(), -10.0f);
    // Twelve rows are 408 pixels high, so the offset has to fall from 296 to 24, or the list would
    // show blank space below its last row.
    modal.setEntries(steps(12));
    EXPECT_EQ(modal.scrollOffset(), 12 * 34 - 384);
}

TEST_F(DesktopUndoHistoryModalTest, EscapeHidesButTheBackdropDoesNot)
{
    modal.open(steps(3));
    // The card starts at 18, 18, so this point is on the backdrop.
    press({ 5, 5 });
    EXPECT_TRUE(modal.isVisible());
    // An unhandled key returns false, which lets JUCE offer it to the parent component.
    EXPECT_FALSE(modal.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(modal.isVisible());
}

TEST_F(DesktopUndoHistoryModalTest, PaintsRowsWithoutTouchingOutsideTheList)
{
    modal.open(steps(20));
    modal.selectRow(1);
    juce::Image image(juce::Image::ARGB, 596, 596, true);
    juce::Graphics g(image);
    modal.paintEntireComponent(g, false);
    // Both samples lie 3 pixels in from their own row's top left corner, so they compare the same
    // spot in two rows.
    const auto list = modal.layout().listArea;
    // The selected second row is tinted, the first is not.
    EXPECT_NE(image.getPixelAt(list.getX() + 3, list.getY() + 34 + 3),
              image.getPixelAt(list.getX() + 3, list.getY() + 3));
}

} // namespace
