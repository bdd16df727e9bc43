#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// One of the eight buttons over the step grid (PAGE, the six value lanes, the pad bank): a
// flat face with its text and an underline, strong while toggled on.
class DesktopStepsFunctionButton final : public juce::Button, private ui::ThemeListener
{
public:
    DesktopStepsFunctionButton(ui::ThemeSettings& theme, const juce::String& text);
    ~DesktopStepsFunctionButton() override;

    bool toggledOn = false;

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
