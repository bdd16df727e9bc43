/*
 * Turns a list of items into child buttons and lays them out as rows or, once one item is a
 * swatch, as a grid. setItems rebuilds the buttons and wires their clicks and hovers to the two
 * stored callbacks. The preferred sizes come from the current buttons, so they are meaningful only
 * after setItems and setDensity. The owner then sets the bounds, and resized places the buttons
 * inside a margin.
 */
#include "ui/menu/DropdownMenuComponent.h"

#include "ui/menu/DropdownMenuPainting.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
constexpr int margin = 4;
constexpr int swatchSize = 34;
constexpr int swatchColumns = 4;
} // namespace

DropdownMenuComponent::DropdownMenuComponent(ThemeSettings& themeToUse) : theme(themeToUse)
{
    // The theme is held by reference and calls back into this object, so it must outlive the menu,
    // and the destructor has to unregister.
    theme.addListener(*this);
}

DropdownMenuComponent::~DropdownMenuComponent()
{
    theme.removeListener(*this);
}

void DropdownMenuComponent::setItems(std::vector<DropdownMenuItem> items, std::function<void(int)> select,
                                     std::function<void(int)> highlight)
{
    onSelect = std::move(select);
    onHighlight = std::move(highlight);

    // Destroying a button also removes it from this component. The old rows go before the new ones
    // are added, so the two sets never mix.
    while (!buttons.empty())
        buttons.pop_back();

    for (const auto& item : items)
    {
        auto button = std::make_unique<ItemButton>(theme, item);
        // Each call runs a copy: the callback may replace this menu's rows and
        // callbacks (a selection that opens the next menu).
        button->onHover = [this](int id) {
            if (auto highlight = onHighlight)
                highlight(id);
        };
        // The id is captured by value, because item belongs to the list that ends with this call.
        button->onClick = [this, id = item.id] {
            if (auto select = onSelect)
                select(id);
        };
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    }
    // Called directly: new rows in a panel of unchanged size would otherwise get no bounds.
    resized();
    repaint();
}

void DropdownMenuComponent::setCornerRadius(float radius)
{
    cornerRadius = std::max(radius, 0.0f);
    repaint();
}

void DropdownMenuComponent::setDensity(DropdownMenuDensity newDensity)
{
    if (newDensity == density)
        return;
    density = newDensity;
    resized();
    repaint();
}

int DropdownMenuComponent::rowHeight() const
{
    return density == DropdownMenuDensity::compact ? 28 : 40;
}

bool DropdownMenuComponent::usesSwatchGrid() const
{
    // One swatch is enough to switch the whole list to the grid; an empty list uses rows.
    return std::any_of(buttons.begin(), buttons.end(), [](const auto& button) { return button->item().swatch; });
}

int DropdownMenuComponent::preferredWidth(int minimumWidth, int maximumWidth) const
{
    // std::clamp needs its lower limit no greater than its upper one, so a maximum below the
    // minimum gives way to the minimum.
    const int upper = std::max(minimumWidth, maximumWidth);
    if (usesSwatchGrid())
        return std::clamp(swatchColumns * swatchSize + 2 * margin, minimumWidth, upper);

    int widest = 0;
    for (const auto& button : buttons)
    {
        const auto& item = button->item();
        // A row that opens a submenu needs 22 more for its arrow: a caption of 100 gives 122, and
        // 150 with the 28 added below.
        widest = std::max(widest, dropdownCaptionWidth(item.text, item.spacedText) + (item.opensSubmenu ? 22 : 0));
    }
    return std::clamp(28 + widest, minimumWidth, upper);
}

int DropdownMenuComponent::preferredHeight() const
{
    const int count = static_cast<int>(buttons.size());
    // The division rounds up to whole grid rows: 5 swatches give (5 + 3) / 4 = 2 rows, so 2 * 34 +
    // 8 = 76. An empty list is just the two margins, 8.
    if (usesSwatchGrid())
        return (count + swatchColumns - 1) / swatchColumns * swatchSize + 2 * margin;
    return count * rowHeight() + 2 * margin;
}

std::optional<juce::Rectangle<int>> DropdownMenuComponent::itemBounds(int id) const
{
    for (const auto& button : buttons)
        if (button->item().id == id)
            return button->getBounds();
    return std::nullopt;
}

bool DropdownMenuComponent::itemOpensSubmenu(int id) const
{
    for (const auto& button : buttons)
        if (button->item().id == id)
            return button->item().opensSubmenu;
    return false;
}

void DropdownMenuComponent::paint(juce::Graphics& g)
{
    paintDropdownPanel(g, theme, getLocalBounds().toFloat(), cornerRadius);
}

void DropdownMenuComponent::resized()
{
    const auto inner = getLocalBounds().reduced(margin);
    if (usesSwatchGrid())
    {
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const int index = static_cast<int>(i);
            // Swatches fill from left to right, then down: index 5 lands in column 1 of row 1, 34
            // right and 34 down from the corner.
            buttons[i]->setBounds(inner.getX() + index % swatchColumns * swatchSize,
                                  inner.getY() + index / swatchColumns * swatchSize, swatchSize, swatchSize);
        }
        return;
    }

    // A panel shorter than its rows cuts them off at the bottom: with 100 inside and rows of 40,
    // the heights are 40, 40, 20 and then 0.
    auto rows = inner;
    for (auto& button : buttons)
        button->setBounds(rows.removeFromTop(std::min(rowHeight(), rows.getHeight())));
}

void DropdownMenuComponent::themeChanged()
{
    // Colours are looked up while painting, so no button has to be rebuilt for a new theme.
    repaint();
}

DropdownMenuComponent::ItemButton::ItemButton(ThemeSettings& themeToUse, const DropdownMenuItem& item)
    : juce::Button(item.text), theme(themeToUse), source(item)
{
    setButtonText(item.text);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setEnabled(item.enabled);
    setTitle(item.text);
}

void DropdownMenuComponent::ItemButton::mouseEnter(const juce::MouseEvent& event)
{
    juce::Button::mouseEnter(event);
    // Comes last because the callback may replace the rows and with them destroy this button;
    // nothing here may touch a member afterwards.
    if (onHover)
        onHover(source.id);
}

void DropdownMenuComponent::ItemButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (source.swatch)
    {
        g.setColour(dropdownRowBackground(theme, source.ticked, isEnabled(), highlighted, down));
        g.fillRect(getLocalBounds());
        paintSwatch(g, highlighted);
        return;
    }

    DropdownTextRow row;
    row.text = source.text;
    row.enabled = isEnabled();
    row.ticked = source.ticked;
    row.opensSubmenu = source.opensSubmenu;
    row.spacedText = source.spacedText;
    row.highlighted = highlighted;
    row.down = down;
    paintDropdownTextRow(g, theme, getLocalBounds(), row);
}

void DropdownMenuComponent::ItemButton::paintSwatch(juce::Graphics& g, bool highlighted)
{
    const auto bounds = getLocalBounds();
    // Inset by 5 on each side, so a cell of 34 shows a square of 24; the limit keeps tiny cells
    // from giving negative sizes.
    const juce::Rectangle<float> swatch(bounds.getX() + 5.0f, bounds.getY() + 5.0f,
                                        (float) std::max(bounds.getWidth() - 10, 0),
                                        (float) std::max(bounds.getHeight() - 10, 0));
    g.setColour(source.swatchColour);
    g.fillRoundedRectangle(swatch, 3.0f);

    const bool emphasised = highlighted || source.ticked;
    g.setColour(theme.colour(ThemeColourRole::primaryText).withAlpha(emphasised ? 0.94f : 0.42f));
    g.drawRoundedRectangle(swatch.getX() + 0.5f, swatch.getY() + 0.5f, swatch.getWidth() - 1.0f,
                           swatch.getHeight() - 1.0f, 3.0f, emphasised ? 1.7f : 0.9f);

    if (source.ticked)
    {
        // The ring lies 1.5 outside the swatch, within the inset of 5, so it doesn't run into the
        // neighbouring cell.
        g.setColour(theme.colour(ThemeColourRole::accent).withAlpha(0.9f));
        g.drawRoundedRectangle(swatch.getX() - 1.5f, swatch.getY() - 1.5f, swatch.getWidth() + 3.0f,
                               swatch.getHeight() + 3.0f, 4.0f, 1.4f);
    }
}

} // namespace nolk::ui
