#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop::effects
{

// The rotary control of the insert-effect editors: one normalised value (0..1) with a readout
// above a round face, a value arc and a pointer. A vertical drag changes the value (120 px for
// the whole range, upward increases), a double-click resets it, a popup click opens the
// automation menu. It reports through its callbacks and never touches the project; an empty
// callback is never called. Changes of 0.0001 or less count as none. Message thread only.
class InsertEffectHardwareKnob final : public juce::Component
{
public:
    static constexpr float dragPixelsForFullRange = 120.0f;
    static constexpr float valueTolerance = 0.0001f;

    std::function<void(float)> onValueChanged;
    std::function<void()> onGestureBegin;
    std::function<void()> onGestureEnd;
    std::function<void()> onAddAutomation;
    std::function<bool()> hasAutomation;
    std::function<void()> onRemoveAutomation;
    std::function<void()> onRequestMidiMap;
    // The readout of a value; empty: no readout, and the face takes the whole height.
    std::function<juce::String(float)> formatValue;

    // The theme must outlive the knob.
    explicit InsertEffectHardwareKnob(ui::ThemeSettings& theme);
    ~InsertEffectHardwareKnob() override;

    // Shows a value (clamped) without reporting it or opening a gesture.
    void setValue(float newValue);
    float getValue() const noexcept { return value; }
    void setDefaultValue(float newDefault);
    float getDefaultValue() const noexcept { return defaultValue; }
    // Names the parameter (and the component); empty disables the menu.
    void setAutomationParameterId(const juce::String& parameterId);
    const juce::String& getAutomationParameterId() const noexcept { return automationParameterId; }
    void setAutomationMenuOverlay(ui::DropdownMenuOverlay* overlay);

    // A change as if the user made it: opens a gesture when needed and reports the value.
    void setValueFromUser(float newValue);
    void beginEditGesture();
    void finishEditGesture();
    bool isGestureActive() const noexcept { return gestureActive; }
    // The user change to the default, closing its gesture; nothing when already there.
    void resetToDefault();
    // The automation menu at a point inside the knob.
    void showAutomationMenu(juce::Point<int> position);

    // Where paint draws, for bounds with or without a readout strip.
    struct Geometry
    {
        juce::Rectangle<int> readout; // empty without a readout
        juce::Point<float> centre;
        float diameter { 0.0f };
        float rimWidth { 0.0f };
        float arcRadius { 0.0f };
        float arcWidth { 0.0f };
        float pointerWidth { 0.0f };
        float capDiameter { 0.0f };
    };
    static Geometry geometryFor(juce::Rectangle<float> bounds, bool withReadout);
    // The angle of a value in radians, clockwise from 12 o'clock: 0 at the lower left, 0.5 up.
    static float angleForValue(float value) noexcept;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    juce::String automationParameterId;
    float value { 0.5f };
    float defaultValue { 0.5f };
    float dragStartValue { 0.5f };
    int dragStartY { 0 };
    bool gestureActive { false };
};

} // namespace nolk::desktop::effects
