#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// One colour role on the UI page: a strip and a swatch in the role's colour, its label and its
// "#RRGGBB" text. Its owner opens the colour editor on the role when it is clicked.
class ColorRow final : public juce::Button, private ui::ThemeListener
{
public:
    ColorRow(ui::ThemeSettings& theme, ui::ThemeColourRole role);
    ~ColorRow() override;

    ui::ThemeColourRole colourRole() const noexcept { return role; }

    // The columns of a row of the given size, from its left edge.
    struct Columns
    {
        juce::Rectangle<int> strip, label, hex, swatch;
    };
    static Columns columnsFor(int width, int height);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    ui::ThemeColourRole role;
};

} // namespace nolk::desktop
