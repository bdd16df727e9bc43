#pragma once

// The chooser's "X": follows the theme on its own.
#include "desktop/live/DesktopLiveWorkspace.h"

namespace nolk::desktop
{

class DesktopLiveWorkspace::ModalCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit ModalCloseButton(ui::ThemeSettings& theme);
    ~ModalCloseButton() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
