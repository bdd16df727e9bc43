#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// One mixer channel strip. Until its controls are built it has its place and paints nothing.
class DesktopChannelStripComponent : public juce::Component
{
public:
    explicit DesktopChannelStripComponent(ui::ThemeSettings& theme) : theme(theme) {}

    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }

    void paint(juce::Graphics&) override {}

protected:
    ui::ThemeSettings& theme;

private:
    ui::DropdownMenuOverlay* optionsMenuOverlay = nullptr;
};

} // namespace nolk::desktop
