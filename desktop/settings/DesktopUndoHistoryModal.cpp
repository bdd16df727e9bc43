#include "desktop/settings/DesktopUndoHistoryModal.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopUndoHistoryModalLayout undoHistoryModalLayout(int width, int height)
{
    DesktopUndoHistoryModalLayout layout;
    const auto cardWidth = juce::jmin(width, 596);
    const auto cardHeight = juce::jmin(height, 596);
    layout.card = juce::Rectangle<int>((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight)
                      .reduced(18);
    layout.content = layout.card.reduced(28, 20);
    auto rest = layout.content;
    layout.headerRow = rest.removeFromTop(40);
    layout.closeButton = layout.headerRow.withLeft(layout.headerRow.getRight() - juce::jmin(40, layout.headerRow.getWidth()));
    rest.removeFromTop(16);
    auto bottom = rest.removeFromBottom(38);
    layout.goToStepButton = bottom.removeFromRight(132);
    rest.removeFromBottom(14);
    layout.listRegion = rest.withTrimmedTop(28);
    auto list = layout.listRegion;
    layout.scrollbarTrack = list.removeFromRight(12);
    list.removeFromRight(8);
    layout.listArea = list;
    return layout;
}

DesktopUndoHistoryModal::DesktopUndoHistoryModal(ui::ThemeSettings& themeSettings) : theme(themeSettings)
{
    setName("undoHistoryModal");
    setWantsKeyboardFocus(true);
    closeButton.setName("Close history");
    closeButton.onClick = [this] { setVisible(false); };
    goToStepButton.onClick = [this] { chooseSelectedStep(); };
    goToStepButton.setEnabled(false);
    addAndMakeVisible(closeButton);
    addAndMakeVisible(goToStepButton);
}

void DesktopUndoHistoryModal::open(std::vector<juce::String> entries)
{
    rows = std::move(entries);
    selected.reset();
    scroll = 0;
    goToStepButton.setEnabled(false);
    setVisible(true);
    toFront(true);
    if (isShowing())
        grabKeyboardFocus();
    resized();
    repaint();
}

void DesktopUndoHistoryModal::refresh(std::vector<juce::String> entries)
{
    rows = std::move(entries);
    if (selected && *selected >= static_cast<int>(rows.size()))
        selected.reset();
    scroll = juce::jlimit(0, maximumScroll(), scroll);
    goToStepButton.setEnabled(selected.has_value());
    repaint();
}

void DesktopUndoHistoryModal::selectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    selected = row;
    goToStepButton.setEnabled(true);
    repaint();
}

void DesktopUndoHistoryModal::chooseSelectedStep()
{
    if (selected && onStepChosen)
        onStepChosen(*selected);
}

int DesktopUndoHistoryModal::maximumScroll() const
{
    return juce::jmax(0, static_cast<int>(rows.size()) * rowHeight - parts.listArea.getHeight());
}

void DesktopUndoHistoryModal::resized()
{
    parts = undoHistoryModalLayout(getWidth(), getHeight());
    closeButton.setBounds(parts.closeButton);
    goToStepButton.setBounds(parts.goToStepButton);
    scroll = juce::jlimit(0, maximumScroll(), scroll);
}

void DesktopUndoHistoryModal::paint(juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    g.fillAll(juce::Colours::black.withAlpha(0.55f));
    g.setColour(theme.colour(Role::panelBackground));
    g.fillRoundedRectangle(parts.card.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::panelBorder));
    g.drawRoundedRectangle(parts.card.toFloat(), 8.0f, 1.0f);

    g.setColour(theme.colour(Role::primaryText));
    g.setFont(juce::Font(18.0f, juce::Font::bold));
    g.drawText("HISTORY", parts.headerRow.withTrimmedRight(parts.closeButton.getWidth()), juce::Justification::centredLeft);
    g.setColour(theme.colour(Role::secondaryText));
    g.setFont(juce::Font(12.0f));
    g.drawText("UNDO STEPS", parts.listRegion.withHeight(0).withY(parts.listRegion.getY() - 28).withHeight(28),
               juce::Justification::centredLeft);

    if (rows.empty())
    {
        g.setColour(theme.colour(Role::secondaryText));
        g.setFont(juce::Font(14.0f));
        g.drawText("NO HISTORY", parts.listArea, juce::Justification::centred);
        return;
    }

    juce::Graphics::ScopedSaveState clip(g);
    g.reduceClipRegion(parts.listArea);
    g.setFont(juce::Font(14.0f));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    {
        const auto bounds = juce::Rectangle<int>(parts.listArea.getX(), parts.listArea.getY() + row * rowHeight - scroll,
                                                 parts.listArea.getWidth(), rowHeight);
        if (!bounds.intersects(parts.listArea))
            continue;
        const auto isSelected = selected == row;
        if (isSelected)
        {
            g.setColour(theme.colour(Role::selectedControlBackground));
            g.fillRect(bounds);
        }
        g.setColour(theme.colour(isSelected ? Role::selectedControlText : Role::primaryText));
        g.drawText(rows[static_cast<std::size_t>(row)], bounds.reduced(10, 0), juce::Justification::centredLeft);
    }
    g.restoreState();

    if (maximumScroll() > 0)
    {
        const auto track = parts.scrollbarTrack.toFloat();
        const auto total = static_cast<float>(rows.size() * rowHeight);
        const auto thumbHeight = track.getHeight() * static_cast<float>(parts.listArea.getHeight()) / total;
        const auto thumbY = track.getY() + (track.getHeight() - thumbHeight) * static_cast<float>(scroll)
                                               / static_cast<float>(maximumScroll());
        g.setColour(theme.colour(Role::inactiveControlBackground));
        g.fillRoundedRectangle(track, 4.0f);
        g.setColour(theme.colour(Role::accent));
        g.fillRoundedRectangle(track.withY(thumbY).withHeight(thumbHeight), 4.0f);
    }
}

void DesktopUndoHistoryModal::mouseDown(const juce::MouseEvent& event)
{
    if (!parts.listArea.contains(event.getPosition()))
        return;
    selectRow((event.y - parts.listArea.getY() + scroll) / rowHeight);
}

void DesktopUndoHistoryModal::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scroll = juce::jlimit(0, maximumScroll(), scroll - juce::roundToInt(wheel.deltaY * 120.0f));
    repaint();
}

bool DesktopUndoHistoryModal::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible(false);
        return true;
    }
    return false;
}

} // namespace nolk::desktop
