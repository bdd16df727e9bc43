#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::ui
{

class DropdownMenuOverlay;
class ThemeSettings;

// A value changed in steps: the value text between a "Previous" and a "Next"
// arrow, with an optional label underneath. Arrows, a vertical drag, the wheel
// or a typed value request steps; the owner supplies the texts and the limits
// and hears about each step, each typed value and the start and end of each
// edit gesture, so a burst of steps becomes one undo step. A right-click opens
// the automation menu.
class ValueStepperComponent final : public juce::Component,
                                    private juce::TextEditor::Listener,
                                    private ThemeListener
{
public:
    // Closes an edit gesture this long after its last step.
    static constexpr int editGestureMilliseconds = 350;

    explicit ValueStepperComponent(ThemeSettings& theme, UiTimerFactory timers = messageThreadUiTimers());
    ~ValueStepperComponent() override;

    std::function<void(int delta)> onStep;
    // Typed entry, trimmed at both ends.
    std::function<void(juce::String text)> onTextSubmitted;
    std::function<void()> onEditGestureStart;
    std::function<void()> onEditGestureEnd;
    std::function<void()> onReset;
    std::function<void(juce::String label)> onEditAutomation;
    // Unset: REMOVE AUTOMATION is disabled.
    std::function<bool(juce::String label)> canRemoveAutomation;
    std::function<void(juce::String label)> onRemoveAutomation;
    // Unset: MAP MIDI is enabled.
    std::function<bool(juce::String label)> canMapMidi;
    std::function<void(juce::String label)> onMapMidi;

    void setLabel(const juce::String& text);
    void setLabelVisible(bool visible);
    void setValueText(const juce::String& text);
    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getLabel() const noexcept { return label; }
    // Until the owner allows them, steps in both directions are refused.
    void setCanStepDown(bool allowed);
    void setCanStepUp(bool allowed);
    void setTextEditable(bool editable);
    // Characters typed entry accepts; all when empty.
    void setEditAllowedCharacters(const juce::String& characters);
    void setAutomationParameterIdPrefix(const juce::String& prefix);
    void setAutomationMenuOverlay(DropdownMenuOverlay* overlay);

    bool canStep(int delta) const;
    void stepBy(int delta);
    void beginTextEdit();
    void finishTextEdit(bool commit);
    void beginEditGestureIfNeeded();
    void scheduleEditGestureFinish();
    void finishEditGestureNow();
    // At a point in this component's coordinates.
    void showAutomationMenu(juce::Point<int> point);

    juce::Rectangle<int> valueBounds() const;
    juce::Rectangle<int> controlBounds() const;

    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    class ArrowButton;

private:
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void themeChanged() override;
    void refreshAutomationParameterId();
    void refreshEditorColours();
    int controlHeight() const;

    ThemeSettings& theme;
    juce::Component::SafePointer<DropdownMenuOverlay> automationMenuOverlay;
    std::unique_ptr<ArrowButton> downButton;
    std::unique_ptr<ArrowButton> upButton;
    juce::TextEditor editor;
    juce::String label;
    juce::String valueText;
    juce::String allowedCharacters;
    juce::String automationParameterIdPrefix;
    bool labelVisible = true;
    bool canStepDown = false;
    bool canStepUp = false;
    bool textEditable = false;
    bool editing = false;
    float lastDragY = 0.0f;
    float dragAccumulator = 0.0f;
    bool dragging = false;
    bool gestureOpen = false;
    std::unique_ptr<UiTimer> gestureTimer;

    JUCE_DECLARE_NON_COPYABLE(ValueStepperComponent)
};

// A triangle pointing left ("Previous") or right ("Next"). A popup click does
// not press it: it asks for the owner's context menu instead.
class ValueStepperComponent::ArrowButton final : public juce::Button, private ThemeListener
{
public:
    ArrowButton(ThemeSettings& theme, bool next);
    ~ArrowButton() override;

    // Gets the click position in the parent's coordinates.
    std::function<void(juce::Point<int>)> onContextMenu;

    void mouseDown(const juce::MouseEvent& event) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override;

    ThemeSettings& theme;
    bool next;
};

} // namespace nolk::ui
