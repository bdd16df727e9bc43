#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::ui
{
class ThemeSettings;
class ValueStepperComponent;
} // namespace nolk::ui

namespace nolk::desktop
{

// The hooks of one header value (TEMPO or SIG); any may be empty.
struct DesktopHeaderValueCallbacks
{
    std::function<juce::String()> valueText;
    std::function<void(int steps)> step;
    std::function<bool(int steps)> canStep;
    std::function<void(const juce::String& text)> commitText;
    std::function<void()> gestureBegin;
    std::function<void()> gestureEnd;
};

// The value as the header shows it at rest: the value over its label.
class DesktopHeaderTempoButton final : public juce::Button, private ui::ThemeListener
{
public:
    DesktopHeaderTempoButton(ui::ThemeSettings& theme, const juce::String& label,
                             std::function<juce::String()> valueText);
    ~DesktopHeaderTempoButton() override;

    juce::String valueText() const;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    std::function<juce::String()> valueTextCallback;
};

// A header value that turns into a full value stepper (arrows, drag, wheel, typing) while it is
// being edited: with hover-to-edit as soon as the pointer is on it, until the pointer leaves its
// area or Escape is pressed.
class DesktopHeaderInlineValueStepper final : public juce::Component
{
public:
    enum class Alignment
    {
        left = 0,
        centred = 1,
        right = 2,
    };

    DesktopHeaderInlineValueStepper(ui::ThemeSettings& theme, const juce::String& label,
                                    DesktopHeaderValueCallbacks callbacks);
    ~DesktopHeaderInlineValueStepper() override;

    void setAlignment(Alignment alignment);
    void setHoverToEdit(bool hoverToEdit);
    void setAllowedCharacters(const juce::String& characters);

    void refreshValue();
    void setEditing(bool editing, bool watchOutsideClicks);
    bool isEditing() const noexcept { return editing; }

    DesktopHeaderTempoButton& display() noexcept { return *displayButton; }
    ui::ValueStepperComponent& valueStepper() noexcept { return *stepper; }

    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;

private:
    void stopWatchingOutside();
    void watchOutside();

    juce::String label;
    DesktopHeaderValueCallbacks callbacks;
    std::unique_ptr<DesktopHeaderTempoButton> displayButton;
    std::unique_ptr<ui::ValueStepperComponent> stepper;
    juce::Component::SafePointer<juce::Component> watchedTopLevel;
    Alignment alignment = Alignment::centred;
    bool editing = false;
    bool hoverToEdit = false;
    bool watchingOutsideClicks = false;
};

} // namespace nolk::desktop
