#pragma once

// The SEQUENCE page's selector: the selected sequence's number in the accent colour, lit while
// hovered or pressed; a click opens or closes the sequence controls popup.
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopSequenceSelectorButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit DesktopSequenceSelectorButton(ui::ThemeSettings& theme);
    ~DesktopSequenceSelectorButton() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE(DesktopSequenceSelectorButton)
};

} // namespace nolk::desktop
