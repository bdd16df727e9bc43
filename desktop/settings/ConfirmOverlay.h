#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// "RESET MODERN COLORS?" over the settings panel: CANCEL hides it, RESET runs onConfirm and
// then hides it.
class ConfirmOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    ConfirmOverlay(ui::ThemeSettings& theme, std::function<void()> onConfirm);
    ~ConfirmOverlay() override;

    // Shows it in front of the dialog's other children.
    void open();

    // The card for the overlay's bounds.
    juce::Rectangle<int> panelBounds() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

public:
    SettingsUnderlineButton cancelButton;
    SettingsUnderlineButton resetButton;

private:
    std::function<void()> onConfirm;
};

} // namespace nolk::desktop
