#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The "X" in the settings dialog's header; its owner sets onClick.
class SettingsCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit SettingsCloseButton(ui::ThemeSettings& theme);
    ~SettingsCloseButton() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
