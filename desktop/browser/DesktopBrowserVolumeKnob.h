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

// The sample preview's volume, 0..100 (80 at first): dragged up or down 1.4 px a step, one step
// per wheel notch, back to 80 on a double click. Every change is handed to onChange.
class DesktopBrowserVolumeKnob final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int defaultValue = 80;

    explicit DesktopBrowserVolumeKnob(ui::ThemeSettings& theme);
    ~DesktopBrowserVolumeKnob() override;

    std::function<void(int)> onChange;

    int value() const noexcept { return currentValue; }
    // Without telling onChange; repaints when it differs.
    void setValue(int newValue);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    void themeChanged() override { repaint(); }
    void change(int newValue);

    ui::ThemeSettings& theme;
    int currentValue = defaultValue;
    int dragStartValue_ = defaultValue;
    int dragStartY_ = 0;
};

} // namespace nolk::desktop
