#pragma once

#include "ui/menu/DropdownMenuItem.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::ui
{

class ThemeSettings;

// The themed panel of a dropdown or context menu: one clickable row per item,
// or a grid of square swatches four to a row. It only lays out, paints and
// reports clicks and hovers; the overlay shows, places and closes it.
class DropdownMenuComponent final : public juce::Component, public ThemeListener
{
public:
    explicit DropdownMenuComponent(ThemeSettings& theme);
    ~DropdownMenuComponent() override;

    // Replaces the rows and both callbacks (either may be empty).
    void setItems(std::vector<DropdownMenuItem> items, std::function<void(int)> select,
                  std::function<void(int)> highlight);
    // Never below 0.
    void setCornerRadius(float radius);
    void setDensity(DropdownMenuDensity density);

    float getCornerRadius() const noexcept { return cornerRadius; }
    DropdownMenuDensity getDensity() const noexcept { return density; }

    int preferredWidth(int minimumWidth, int maximumWidth) const;
    int preferredHeight() const;
    bool usesSwatchGrid() const;
    // The first row with that id, in this component's coordinates.
    std::optional<juce::Rectangle<int>> itemBounds(int id) const;
    bool itemOpensSubmenu(int id) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void themeChanged() override;

    class ItemButton;

private:
    int rowHeight() const;

    ThemeSettings& theme;
    std::function<void(int)> onSelect;
    std::function<void(int)> onHighlight;
    std::vector<std::unique_ptr<ItemButton>> buttons;
    float cornerRadius = 6.0f;
    DropdownMenuDensity density = DropdownMenuDensity::regular;

    JUCE_DECLARE_NON_COPYABLE(DropdownMenuComponent)
};

// One row or swatch; enabled exactly when its item is.
class DropdownMenuComponent::ItemButton final : public juce::Button
{
public:
    ItemButton(ThemeSettings& theme, const DropdownMenuItem& item);

    void mouseEnter(const juce::MouseEvent& event) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    const DropdownMenuItem& item() const noexcept { return source; }

    std::function<void(int)> onHover;

private:
    void paintSwatch(juce::Graphics& g, bool highlighted);

    ThemeSettings& theme;
    DropdownMenuItem source;
};

} // namespace nolk::ui
