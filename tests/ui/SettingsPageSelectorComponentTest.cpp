// The tab strip of the settings dialog: clamping, layout of equal buttons, and what a click
// reports.
#include "tests/support/InProcessGuiTest.h"
#include "ui/controls/SettingsPageSelectorComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::ui::SettingsPageSelectorComponent;

// Drives a row of page buttons built from a caption list and checks its selected index, button
// bounds and callback. The tests set the index or size directly, except the last, which clicks
// through a window and a simulated input peer. Setting the index from code is silent, while a
// click calls onPageSelected after the selection has moved. The caption list fixes the button
// count, so valid indexes run from 0 to that count less one.
std::vector<juce::String> captions(int count)
{
    const char* all[] = { "PROJECT", "AUDIO", "STEMS", "MIDI", "UI", "VST", "SHORTCUTS", "DIAG" };
    // The count must lie between 0 and 8, since the end pointer is formed without a check against
    // the array.
    return { all, all + count };
}

class SettingsPageSelectorComponentTest : public nolk::test::InProcessGuiTest
{
protected:
    nolk::ui::ThemeSettings theme;
};

TEST_F(SettingsPageSelectorComponentTest, NoCaptionsDoNothing)
{
    SettingsPageSelectorComponent selector(theme, {});
    int reported = 0;
    selector.onPageSelected = [&](int) { ++reported; };
    selector.setBounds(0, 0, 300, 32);
    selector.setSelectedIndex(4);
    // With no buttons the index stays at 0, so 0 doesn't prove that a button exists.
    EXPECT_EQ(selector.getSelectedIndex(), 0);
    EXPECT_EQ(selector.buttonCount(), 0);
    EXPECT_EQ(reported, 0);
}

TEST_F(SettingsPageSelectorComponentTest, SelectionIsClampedAndReportsNothing)
{
    SettingsPageSelectorComponent selector(theme, captions(8));
    int reported = 0;
    selector.onPageSelected = [&](int) { ++reported; };
    const struct
    {
        // With eight captions the last index is 7, so -3 goes up to 0 and 99 down to 7.
        int asked, selected;
    } cases[] = { { -3, 0 }, { 99, 7 }, { 5, 5 } };
    for (const auto& c : cases)
    {
        selector.setSelectedIndex(c.asked);
        EXPECT_EQ(selector.getSelectedIndex(), c.selected) << c.asked;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(selector.button(i).isSelected(), i == c.selected);
            EXPECT_EQ(selector.button(i).getDescription(), i == c.selected ? juce::String("Selected")
                                                                           : selector.captions()[(size_t) i]);
        }
    }
    EXPECT_EQ(reported, 0);
}

TEST_F(SettingsPageSelectorComponentTest, EqualButtonsWithGaps)
{
    const struct
    {
        int count, width;
        std::vector<int> widths;
        int gap;
        float fontHeight;
    } cases[] = {
        { 3, 200, { 64, 64, 64 }, 4, 10.0f },
        { 8, 603, { 69, 69, 69, 68, 68, 68, 68, 68 }, 8, 11.0f },
    };
    // Gaps come off first: 200 - 2 * 4 leaves 192, or 64 each. 603 - 7 * 8 leaves 547, which is 8
    // * 68 + 3, so the first three buttons get one pixel more.
    for (const auto& c : cases)
    {
        SettingsPageSelectorComponent selector(theme, captions(c.count));
        selector.setBounds(0, 0, c.width, 32);
        int x = 0;
        for (int i = 0; i < c.count; ++i)
        {
            const auto bounds = selector.button(i).getBounds();
            EXPECT_EQ(bounds, juce::Rectangle<int>(x, 0, c.widths[(size_t) i], 32)) << c.count << " button " << i;
            EXPECT_FLOAT_EQ(selector.button(i).captionFont().getHeight(), c.fontHeight);
            x = bounds.getRight() + c.gap;
        }
    }
}

TEST_F(SettingsPageSelectorComponentTest, AClickMovesTheMarkThenReports)
{
    nolk::test::TestWindow window { { 0, 0, 620, 60 } };
    SettingsPageSelectorComponent selector(theme, captions(8));
    window.addAndMakeVisible(selector);
    selector.setBounds(0, 0, 603, 32);
    std::vector<std::pair<int, int>> reports; // index reported, index selected when reported
    // Reading the selection inside the callback proves the order: reporting before the move would
    // pair 5 with the earlier index.
    selector.onPageSelected = [&](int index) { reports.emplace_back(index, selector.getSelectedIndex()); };
    nolk::test::PeerInput input(window);

    const auto centreOf = [&](int i) { return selector.button(i).getBounds().getCentre().toFloat(); };
    input.click(centreOf(5));
    input.advanceTime(600);
    const auto description = selector.button(5).getDescription();
    input.click(centreOf(5));
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>> { { 5, 5 }, { 5, 5 } }));
    EXPECT_EQ(selector.button(5).getDescription(), description) << "a click on the selected tab changes nothing";
    EXPECT_EQ(description, "Selected");
}

} // namespace
