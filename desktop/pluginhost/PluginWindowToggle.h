#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// An on/off switch of a plug-in window's header (BYPASS, PIN): a face with the upper-case text
// at the left and a small sliding switch at the right. Clicking only reports the click; the
// owner decides the state and shows it with setActive.
class PluginWindowToggle final : public juce::Button, private ui::ThemeListener
{
public:
    // The theme must outlive the toggle. The button is named by its text.
    PluginWindowToggle(ui::ThemeSettings& theme, juce::String text, juce::String tooltip);
    ~PluginWindowToggle() override;

    bool isActive() const noexcept { return active; }
    // Shows the state; true (and a repaint) when it changed.
    bool setActive(bool shouldBeActive);

    void paintButton(juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
    juce::String label;
    bool active { false };
};

} // namespace nolk::desktop
