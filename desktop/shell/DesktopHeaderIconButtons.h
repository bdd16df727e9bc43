/*
 * Gives the header's icon buttons a shared base that follows the theme and chooses the colour; the
 * final classes add a name and a drawing each.
 */
#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The header's three icon buttons share their colours: inactive, halfway to the accent while
// hovered, the accent while pressed.
class DesktopHeaderIconButton : public juce::Button, private ui::ThemeListener
{
public:
    DesktopHeaderIconButton(ui::ThemeSettings& theme, const juce::String& tooltip);
    ~DesktopHeaderIconButton() override;

    // The paintButton() methods ask for this at each paint, so a repaint is enough to pick up a
    // new theme.
    juce::Colour iconColour(bool highlighted, bool down) const;

protected:
    // Held by reference and used again in the destructor, so it must outlive the button.
    ui::ThemeSettings& theme;

private:
    void themeChanged() override { repaint(); }
};

class GearSettingsButton final : public DesktopHeaderIconButton
{
public:
    explicit GearSettingsButton(ui::ThemeSettings& theme);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class McpHeaderButton final : public DesktopHeaderIconButton
{
public:
    explicit McpHeaderButton(ui::ThemeSettings& theme);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class PhoneHeaderButton final : public DesktopHeaderIconButton
{
public:
    explicit PhoneHeaderButton(ui::ThemeSettings& theme);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace nolk::desktop
