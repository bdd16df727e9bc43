#pragma once

// The LIVE page's dry/wet knob: dragged up or down (140 px from 0 to 1), a double click sets
// it fully wet.
#include "desktop/live/DesktopLiveWorkspace.h"

#include <functional>

namespace nolk::desktop
{

class DesktopLiveWorkspace::MixKnob final : public juce::Component
{
public:
    std::function<void(float value)> onValueChanged;

    explicit MixKnob(ui::ThemeSettings& theme);

    float getValue() const noexcept { return value; }
    // Shown only; tells nobody.
    void setValue(float newValue);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;
    float value = 1.0f;
    float dragStartValue = 1.0f;
    float dragStartY = 0.0f;
};

} // namespace nolk::desktop
