#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// A two-line field, the label above the value, with a chevron box on the right. Its owner sets
// onClick to open a menu, and marks the field's menu as open while it shows.
class SettingsDropdownButton final : public juce::Button, private ui::ThemeListener
{
public:
    SettingsDropdownButton(ui::ThemeSettings& theme, juce::String label);
    ~SettingsDropdownButton() override;

    // An empty value shows "NOT SET".
    void setValueText(juce::String value, juce::String detail = {});
    // A blank label, or the current one, changes nothing.
    void setLabelText(juce::String label);
    void setMenuOpen(bool open);

    const juce::String& label() const noexcept { return labelText; }
    const juce::String& value() const noexcept { return valueText; }
    const juce::String& detail() const noexcept { return detailText; }
    bool isMenuOpen() const noexcept { return menuOpen; }

    // Zero or below paints with tracking 1.
    float textTracking = 0.0f;
    // A value too wide for the field shrinks, then keeps its end behind an ellipsis (a path's
    // last folders) instead of being cut at the field's edge.
    bool valueKeepsItsEnd = false;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }
    void updateTitle();

    ui::ThemeSettings& theme;
    juce::String labelText;
    juce::String valueText { "NOT SET" };
    juce::String detailText;
    bool menuOpen = false;
};

} // namespace nolk::desktop
