/*
 * Shows a button for each group of the project and keeps the row in step with the session. A click
 * only asks the session to select the group; the highlight moves when refresh compares the buttons
 * with the session's selection. A model change leads to a refresh if ids, order and labels still
 * match, and otherwise to a rebuild that replaces the buttons. Whether interaction is enabled and
 * which group a copy drag hovers over are also held by the component, since buttons can be
 * replaced at any time.
 */
#include "ui/pads/GroupSelectorComponent.h"
#include "ui/drawing/FittedLine.h"
#include "ui/pads/GroupTabPainting.h"

#include "domain/GroupModel.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{

juce::Rectangle<int> insetHorizontally(juce::Rectangle<int> area, int inset)
{
    return { area.getX() + inset, area.getY(), std::max(area.getWidth() - 2 * inset, 0), area.getHeight() };
}

} // namespace

juce::String groupTabLabel(const juce::String& name)
{
    // "Group B" gives B and "Drums" gives D. The length test makes sure that a character follows
    // the prefix, so the bare word "Group" falls through and gives G. An empty name gives an empty
    // label.
    const auto trimmed = name.trim();
    if (trimmed.length() >= 7 && trimmed.startsWithIgnoreCase("GROUP "))
        return platform::upperCaseText(trimmed.substring(6, 7));
    return platform::upperCaseText(trimmed.substring(0, 1));
}

GroupSelectorComponent::GroupButton::GroupButton(ThemeSettings& themeToUse, const domain::GroupModel& group)
    : juce::Button(groupTabLabel(group.name())), theme(themeToUse), groupId(group.id())
{
    setButtonText(groupTabLabel(group.name()));
    // The title holds the full name and the button text the one-letter label. Tabs draw the text,
    // while the rounded style draws the title.
    setTitle(juce::String(group.name()));
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void GroupSelectorComponent::GroupButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (style == Style::tabs)
        paintTab(g, highlighted, down);
    else
        paintRounded(g, highlighted, down);
}

void GroupSelectorComponent::GroupButton::paintTab(juce::Graphics& g, bool highlighted, bool down)
{
    paintGroupTab(g, theme, getLocalBounds(), getButtonText(),
                  { highlighted, down, isEnabled(), selected, copyDragHovered }, 11.0f);
}

void GroupSelectorComponent::GroupButton::paintRounded(juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ThemeColourRole;
    const auto enabled = isEnabled();
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto fill = theme.colour(selected ? Role::groupSelectorSelectedBackground : Role::groupSelectorBackground);
    // The tints add up, so a button can be hovered, a drag target and pressed at once. A selected
    // button ignores the first two but still reacts to being pressed.
    if (highlighted && ! selected && enabled)
        fill = fill.interpolatedWith(selectedText, 0.08f);
    if (! selected && copyDragHovered && enabled)
        fill = fill.interpolatedWith(selectedText, 0.16f);
    if (down && enabled)
        fill = fill.interpolatedWith(selectedText, 0.14f);
    if (! enabled)
        fill = fill.withAlpha(0.55f);
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> body { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                        std::max(bounds.getWidth() - 1.0f, 0.0f),
                                        std::max(bounds.getHeight() - 1.0f, 0.0f) };
    g.setColour(fill);
    g.fillRoundedRectangle(body, 5.0f);
    const auto alpha = enabled ? 1.0f : 0.45f;
    if (selected)
    {
        g.setColour(selectedText.withAlpha(alpha));
        g.drawRoundedRectangle(body, 5.0f, 1.3f);
    }
    g.setColour(theme.colour(selected ? Role::groupSelectorSelectedText : Role::groupSelectorText).withAlpha(alpha));
    drawFittedLine(g, getTitle(), insetHorizontally(getLocalBounds(), 10), monoFont(11.5f, juce::Font::bold), 1.0f,
                   juce::Justification::centred);
}

GroupSelectorComponent::GroupSelectorComponent(ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                               Style styleToUse)
    : theme(themeToUse), session(sessionToUse), style(styleToUse)
{
    theme.addListener(*this);
    session.addListener(*this);
    rebuild();
}

GroupSelectorComponent::~GroupSelectorComponent()
{
    // Stops the callbacks first, so that none can reach the component while its buttons are being
    // destroyed.
    session.removeListener(*this);
    theme.removeListener(*this);
    while (! groupButtons.empty())
        groupButtons.pop_back();
}

void GroupSelectorComponent::rebuild()
{
    while (! groupButtons.empty())
        groupButtons.pop_back();
    for (const auto& group : session.getProject().groups())
    {
        auto button = std::make_unique<GroupButton>(theme, group);
        button->style = style;
        button->setEnabled(interactionEnabled);
        // The id is captured by value, because the group referred to in this loop may be gone by
        // the time of a click.
        button->onClick = [this, id = group.id()] { session.selectGroup(id); };
        addAndMakeVisible(*button);
        groupButtons.push_back(std::move(button));
    }
    // The new buttons carry no drag highlight, so the remembered group has to go too. If it
    // stayed, setting the same group again would return early and leave its button unmarked.
    copyDragHoveredGroup.reset();
    refresh();
    // The component's own size has not changed, so nothing else would give the new buttons their
    // bounds.
    resized();
    repaint();
}

void GroupSelectorComponent::refresh()
{
    const auto selectedGroup = session.getSelection().groupId;
    for (auto& button : groupButtons)
    {
        const auto selected = button->groupId == selectedGroup;
        // Buttons whose state is unchanged are left alone, so a change of selection repaints just
        // the old and the new one.
        if (button->selected == selected)
            continue;
        button->selected = selected;
        button->setDescription(selected ? "Selected" : "");
        button->repaint();
    }
}

bool GroupSelectorComponent::groupButtonsMatchProject() const
{
    const auto& groups = session.getProject().groups();
    if (groups.size() != groupButtons.size())
        return false;
    // Compares by position, so the same groups in another order do not match. The size test before
    // it keeps the index valid for both lists.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (! (groupButtons[i]->groupId == groups[i].id())
            || groupButtons[i]->getButtonText() != groupTabLabel(groups[i].name()))
            return false;
    return true;
}

void GroupSelectorComponent::setInteractionEnabled(bool enabled)
{
    if (interactionEnabled == enabled)
        return;
    interactionEnabled = enabled;
    // A drag highlight must not outlive interaction, as a disabled selector reports no group under
    // the pointer. Enabling it again does not bring the highlight back.
    if (! enabled && copyDragHoveredGroup.has_value())
    {
        copyDragHoveredGroup.reset();
        for (auto& button : groupButtons)
            if (button->copyDragHovered)
            {
                button->copyDragHovered = false;
                button->repaint();
            }
    }
    for (auto& button : groupButtons)
        button->setEnabled(enabled);
}

void GroupSelectorComponent::setCopyDragHoveredGroup(std::optional<domain::GroupId> group)
{
    if (copyDragHoveredGroup == group)
        return;
    copyDragHoveredGroup = group;
    for (auto& button : groupButtons)
    {
        const auto hovered = group.has_value() && button->groupId == *group;
        if (button->copyDragHovered == hovered)
            continue;
        button->copyDragHovered = hovered;
        button->repaint();
    }
}

// Gives nothing for a point in a gap between buttons, or anywhere while interaction is off, so
// neither counts as a group.
std::optional<domain::GroupId> GroupSelectorComponent::groupIdAtPosition(juce::Point<int> position) const
{
    if (! interactionEnabled)
        return std::nullopt;
    for (const auto& button : groupButtons)
        if (button->isEnabled() && button->getBounds().contains(position))
            return button->groupId;
    return std::nullopt;
}

void GroupSelectorComponent::resized()
{
    const auto n = static_cast<int>(groupButtons.size());
    // Stands in for the count as divisor, so a project without groups does not divide by zero.
    const auto d = n >= 2 ? n : 1;
    const auto bounds = getLocalBounds();
    auto x = bounds.getX();
    auto left = bounds.getWidth();
    if (style == Style::tabs)
    {
        const auto base = bounds.getWidth() / d;
        // Pixels lost in the division go one each to the first tabs, so the row fills the width
        // exactly: three tabs in 100 pixels get 34, 33 and 33.
        auto spare = bounds.getWidth() - n * base;
        for (auto& button : groupButtons)
        {
            auto width = base;
            if (spare > 0)
            {
                ++width;
                --spare;
            }
            width = std::max(std::min(width, left), 0);
            button->setBounds(x, bounds.getY(), width, bounds.getHeight());
            x += width;
            left -= width;
        }
        return;
    }
    // The gaps of 8 pixels come off before the width is shared: four buttons in 400 pixels get 94
    // each. Two in 500 would get 246 but stop at 150, leaving the rest empty on the right. When
    // space runs out, widths and gaps shrink to 0 and never go negative.
    const auto each = (bounds.getWidth() - 8 * (n - 1)) / d;
    for (auto& button : groupButtons)
    {
        const auto width = std::max(std::min({ each, left, 150 }), 0);
        button->setBounds(x, bounds.getY(), width, bounds.getHeight());
        x += width;
        left -= width;
        const auto gap = std::max(std::min(8, left), 0);
        x += gap;
        left -= gap;
    }
}

void GroupSelectorComponent::projectSelectionChanged(runtime::ProjectSession&)
{
    refresh();
}

void GroupSelectorComponent::projectModelChanged(runtime::ProjectSession&)
{
    // Keeping the buttons where possible also keeps their drag highlight, which a rebuild clears.
    if (groupButtonsMatchProject())
        refresh();
    else
        rebuild();
}

void GroupSelectorComponent::themeChanged()
{
    // Colours are looked up while painting, so a repaint is enough and no button has to be
    // rebuilt.
    repaint();
    for (auto& button : groupButtons)
        button->repaint();
}

} // namespace nolk::ui
