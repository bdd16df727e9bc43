#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The close cross of a plug-in window's header.
class PluginWindowControlButton final : public juce::Button, private ui::ThemeListener
{
public:
    // The theme must outlive the button.
    PluginWindowControlButton(ui::ThemeSettings& theme, const juce::String& name);
    ~PluginWindowControlButton() override;

    void paintButton(juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
