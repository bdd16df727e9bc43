#pragma once

// LATCH and RESET: a caption over a flat background with an underline, thick while active.
#include "desktop/live/DesktopLiveWorkspace.h"

namespace nolk::desktop
{

class DesktopLiveWorkspace::CommandButton final : public juce::Button
{
public:
    CommandButton(ui::ThemeSettings& theme, const juce::String& caption);

    bool isActive() const noexcept { return active; }
    void setActive(bool on);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    ui::ThemeSettings& theme;
    bool active = false;
};

} // namespace nolk::desktop
