#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopBrowserWorkspace;

// One tag of the BROWSER page's tag area. A click toggles the tag as a list filter; a release
// on the cross at its right end (shown while hovered) removes the tag.
class TagChip final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr int removeBoxWidth = 20;

    TagChip(ui::ThemeSettings& theme, DesktopBrowserWorkspace& page, const juce::String& tag);
    ~TagChip() override;

    // The right 20 px, 1 px in from its sides and 2 px from top and bottom.
    juce::Rectangle<int> removeBox() const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    DesktopBrowserWorkspace& page;
};

} // namespace nolk::desktop
