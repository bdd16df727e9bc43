#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The bar between the song timeline and the lower workspace. A drag reports the bar's proposed
// top y in its parent's coordinates; the owner turns it into the split and lays out again.
class HorizontalWorkspaceSplitter final : public juce::Component, private ui::ThemeListener
{
public:
    HorizontalWorkspaceSplitter(ui::ThemeSettings& theme, std::function<void(int)> onDrag);
    ~HorizontalWorkspaceSplitter() override;

    std::function<void(int proposedTop)> onDrag;
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool hovered = false;
    int dragStartY = 0;
};

} // namespace nolk::desktop
