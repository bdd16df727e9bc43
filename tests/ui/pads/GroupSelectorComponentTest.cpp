// The group tabs on a real session: labels, when the buttons are rebuilt, their layout and the
// hit test that pad copy-drags use.
#include "domain/GroupModel.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/pads/GroupSelectorComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using Style = ui::GroupSelectorComponent::Style;

// The tests build selectors on the fixture's real session and change the project under them.
// reshapeGroups() swaps in an edited copy of the project and pumps no messages, so a selector must
// have followed by the time it returns. labels() and widths() read the buttons from left to right
// for comparison with a whole list.
class GroupSelectorComponentTest : public test::PadsSessionFixture
{
protected:
    // The project with its groups renamed (or cut to the first `keep`).
    void reshapeGroups(const std::vector<std::string>& names, std::size_t keep = 8)
    {
        // A copy, so the session sees nothing until replaceProject().
        auto model = session->getProject();
        auto& groups = model.groups();
        // The minimum lets the list shrink but not grow. resize() still needs a fill value, though
        // none is inserted.
        groups.resize(std::min(keep, groups.size()), groups.front());
        for (std::size_t i = 0; i < names.size() && i < groups.size(); ++i)
        {
            // g refers to the element being replaced. The new group is complete before the
            // assignment, so reading from g is fine. Id and index carry over; groups beyond the
            // end of names keep their old ones.
            const auto& g = groups[i];
            groups[i] = domain::GroupModel(g.id(), g.groupIndex(), names[i], g.padTracks(), g.mixState(),
                                           g.insertChain(), g.trackColour());
        }
        session->replaceProject(std::move(model), juce::File(), false);
    }

    static std::vector<juce::String> labels(const ui::GroupSelectorComponent& selector)
    {
        std::vector<juce::String> texts;
        for (const auto& button : selector.buttons())
            texts.push_back(button->getButtonText());
        return texts;
    }

    static std::vector<int> widths(const ui::GroupSelectorComponent& selector)
    {
        std::vector<int> result;
        for (const auto& button : selector.buttons())
            result.push_back(button->getWidth());
        return result;
    }
};

TEST(GroupTabLabelTest, TheLetterAfterTheGroupPrefixOrTheFirstCharacter)
{
    // The prefix matches in any case, outer spaces are ignored and the label is upper case. "GROUP
    // " has nothing after the prefix, so its first character counts; "group 10" gives one
    // character, not the number.
    const std::vector<std::pair<const char*, const char*>> table {
        { "GROUP A", "A" }, { "GROUP H", "H" }, { "group b", "B" }, { "Drums", "D" },
        { "GROUP ", "G" },  { "  GROUP C  ", "C" }, { "group 10", "1" }, { "", "" },
    };
    for (const auto& [name, label] : table)
        EXPECT_EQ(ui::groupTabLabel(name), label) << name;
}

TEST_F(GroupSelectorComponentTest, TheDefaultProjectGivesTabsAToHAndARenameThatKeepsTheLetterKeepsTheButtons)
{
    ui::GroupSelectorComponent selector(theme, *session, Style::tabs);
    EXPECT_EQ(labels(selector), (std::vector<juce::String> { "A", "B", "C", "D", "E", "F", "G", "H" }));
    EXPECT_EQ(selector.buttons().front()->getDescription(), "Selected");

    // Kept for comparing addresses only. A rebuild replaces the buttons, so do not read through it
    // after the second rename.
    const auto* first = selector.buttons().front().get();
    // "GROUP ALPHA" still gives the label A.
    reshapeGroups({ "GROUP ALPHA" });
    EXPECT_EQ(selector.buttons().front().get(), first) << "same letter: no rebuild";
    EXPECT_EQ(selector.buttons().front()->getTitle(), "GROUP A") << "the title is refreshed only by a rebuild";

    reshapeGroups({ "Drums" });
    EXPECT_EQ(labels(selector).front(), "D");
    EXPECT_EQ(selector.buttons().front()->getTitle(), "Drums") << "a new letter rebuilds the buttons";
}

TEST_F(GroupSelectorComponentTest, TabsShareTheWidthAndRoundedButtonsStopAt150)
{
    ui::GroupSelectorComponent tabs(theme, *session, Style::tabs);
    tabs.setBounds(0, 0, 100, 26);
    // 100 / 8 is 12 with 4 px left over, and the first four tabs take one each: 4 * 13 + 4 * 12 =
    // 100.
    EXPECT_EQ(widths(tabs), (std::vector<int> { 13, 13, 13, 13, 12, 12, 12, 12 }));

    // A single group would get all 400 px if the rounded style had no upper limit.
    reshapeGroups({}, 1);
    ui::GroupSelectorComponent rounded(theme, *session, Style::rounded);
    rounded.setBounds(0, 0, 400, 26);
    EXPECT_EQ(widths(rounded), std::vector<int> { 150 });
}

TEST_F(GroupSelectorComponentTest, ClicksSelectGroupsAndADisabledRowAnswersNoGroupAndDropsItsHoverMark)
{
    ui::GroupSelectorComponent selector(theme, *session, Style::tabs);
    selector.setBounds(0, 0, 400, 26);
    // Mouse events arrive through the window. The selector sits at its origin, so button bounds
    // serve as window positions.
    window->addAndMakeVisible(selector);
    test::PeerInput input(*window);
    input.click(selector.buttons()[2]->getBounds().getCentre().toFloat());
    // Ids start at 1 here, so button 2 belongs to group 3.
    EXPECT_EQ(session->getSelection().groupId.value, 3);
    EXPECT_EQ(selector.buttons()[2]->getDescription(), "Selected");
    EXPECT_EQ(selector.buttons()[0]->getDescription(), "");

    // Each of the eight tabs is 50 px wide, so group 2 covers x = 50..99.
    EXPECT_EQ(selector.groupIdAtPosition({ 60, 10 }), std::optional { domain::GroupId { 2 } });
    EXPECT_EQ(selector.groupIdAtPosition({ 50, 10 }), std::optional { domain::GroupId { 2 } }) << "left edge inside";
    EXPECT_EQ(selector.groupIdAtPosition({ 100, 10 }), std::optional { domain::GroupId { 3 } }) << "right edge outside";
    selector.setCopyDragHoveredGroup(domain::GroupId { 4 });
    EXPECT_TRUE(selector.buttons()[3]->copyDragHovered);

    // Disabling alone must clear the mark set above; nobody calls setCopyDragHoveredGroup() again.
    selector.setInteractionEnabled(false);
    EXPECT_FALSE(selector.groupIdAtPosition({ 60, 10 }).has_value());
    EXPECT_FALSE(selector.getCopyDragHoveredGroup().has_value());
    EXPECT_FALSE(selector.buttons()[3]->copyDragHovered);
    EXPECT_FALSE(selector.buttons()[3]->isEnabled());
}

} // namespace
