// The HISTORY modal's layout at the sizes that matter and its open/refresh rules.
#include "desktop/settings/DesktopUndoHistoryModal.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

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
    EXPECT_EQ(small.listArea, juce::Rectangle<int>(46, 122, 288, 88));

    // A big window keeps the card at 596 centred.
    const auto big = undoHistoryModalLayout(1000, 800);
    EXPECT_EQ(big.card, juce::Rectangle<int>(202 + 18, 102 + 18, 560, 560));

    for (const auto width : { 91, 60, 0 })
    {
        SCOPED_TRACE(width);
        const auto narrow = undoHistoryModalLayout(width, 300);
        EXPECT_EQ(narrow.content.getWidth(), 0);
        EXPECT_EQ(narrow.closeButton.getWidth(), 0);
        EXPECT_EQ(narrow.goToStepButton.getWidth(), 0);
        EXPECT_EQ(narrow.listArea.getWidth(), 0);
    }
    const auto flat = undoHistoryModalLayout(400, 20);
    EXPECT_GE(flat.listArea.getHeight(), 0);
    EXPECT_GE(flat.goToStepButton.getHeight(), 0);
}

class DesktopUndoHistoryModalTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;
    DesktopUndoHistoryModal modal { theme };
};

TEST_F(DesktopUndoHistoryModalTest, OpenResetsAndRefreshKeepsAValidSelection)
{
    modal.setSize(400, 300);
    modal.open({ "Step 3", "Step 2", "Step 1" });
    EXPECT_TRUE(modal.isVisible());
    EXPECT_FALSE(modal.goToStepButton.isEnabled());
    EXPECT_EQ(modal.closeButton.getName(), "Close history");

    std::vector<int> chosen;
    modal.onStepChosen = [&chosen](int row) { chosen.push_back(row); };
    modal.chooseSelectedStep();
    EXPECT_TRUE(chosen.empty()) << "nothing selected";

    // A click on the second row selects it.
    const auto& list = modal.layout().listArea;
    const auto point = list.getPosition().translated(5, DesktopUndoHistoryModal::rowHeight + 10).toFloat();
    modal.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), point, juce::ModifierKeys(),
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &modal, &modal, juce::Time(), point, juce::Time(),
                                     1, false));
    ASSERT_EQ(modal.selectedRow(), 1);
    EXPECT_TRUE(modal.goToStepButton.isEnabled());
    modal.chooseSelectedStep();
    EXPECT_EQ(chosen, (std::vector<int> { 1 }));

    modal.refresh({ "Step 1" });
    EXPECT_FALSE(modal.selectedRow().has_value()) << "the selected row is gone";
    EXPECT_FALSE(modal.goToStepButton.isEnabled());

    modal.selectRow(0);
    modal.open({});
    EXPECT_FALSE(modal.selectedRow().has_value());
    EXPECT_EQ(modal.scrollOffset(), 0);
    modal.selectRow(0);
    EXPECT_FALSE(modal.selectedRow().has_value()) << "no rows to select";

    EXPECT_TRUE(modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(modal.isVisible());
}

} // namespace
