#pragma once

// One XY pad of the LIVE page: a press switches its effect on and steers X and Y, a release
// re-centres it and switches it off unless latched; the gear asks for the effect chooser.
#include "desktop/live/DesktopLiveWorkspace.h"

#include <functional>

namespace nolk::desktop
{

class DesktopLiveWorkspace::LivePad final : public juce::Component
{
public:
    std::function<void(int slot, float x, float y)> onPositionChanged;
    std::function<void(int slot, bool on)> onActiveChanged;
    std::function<void(int slot)> onEffectButtonClicked;

    LivePad(ui::ThemeSettings& theme, int slot);

    void setEffect(const juce::String& name, const juce::String& xLabel, const juce::String& yLabel);
    void setPosition(float x, float y);
    void setOn(bool on);
    void setLatched(bool latched);

    int slotIndex() const noexcept { return slot; }
    const juce::String& effectName() const noexcept { return name; }
    // "01  TAPE STOP".
    juce::String title() const;
    float getX() const noexcept { return positionX; }
    float getY() const noexcept { return positionY; }
    bool isOn() const noexcept { return on; }
    bool isLatched() const noexcept { return latched; }
    bool isPressed() const noexcept { return pressed; }
    int holdingPointer() const noexcept { return holdingSource; }

    // The pointer handling by input source index: several fingers each have their own.
    void pointerDown(int sourceIndex, juce::Point<float> position);
    void pointerDrag(int sourceIndex, juce::Point<float> position);
    void pointerUp(int sourceIndex);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    void updatePosition(juce::Point<float> pointer);

    ui::ThemeSettings& theme;
    int slot = 0;
    juce::String name { "NO EFFECT" };
    juce::String xLabel { "-" };
    juce::String yLabel { "-" };
    float positionX = 0.5f;
    float positionY = 0.5f;
    bool on = false;
    bool latched = false;
    bool pressed = false;
    int holdingSource = -1;
};

} // namespace nolk::desktop
