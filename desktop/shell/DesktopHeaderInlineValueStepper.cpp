/*
 * Shows a header value as a plain button and swaps it for a stepper while it is edited.
 * setEditing() is the one switch between the two: hover, click, leaving, Escape and presses
 * outside all lead to it. Values come from the valueText callback, and steps and typed text go
 * back through the callbacks, each followed by refreshValue(). Mouse listeners on both children,
 * and on the top-level component during click editing, deliver the events that start or end an
 * edit.
 */
#include "desktop/shell/DesktopHeaderInlineValueStepper.h"

#include "ui/controls/ValueStepperComponent.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
// Shown by both the button and the stepper when there is no valueText callback.
constexpr const char* valueWithoutSource = "120";
}

DesktopHeaderTempoButton::DesktopHeaderTempoButton(ui::ThemeSettings& themeToUse, const juce::String& label,
                                                   std::function<juce::String()> valueText)
    : juce::Button(label), theme(themeToUse), valueTextCallback(std::move(valueText))
{
    setButtonText(label);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopHeaderTempoButton::~DesktopHeaderTempoButton()
{
    theme.removeListener(*this);
}

juce::String DesktopHeaderTempoButton::valueText() const
{
    // Runs during each paint, so the button keeps no copy of the text and a repaint is enough to
    // update it.
    return valueTextCallback ? valueTextCallback() : juce::String(valueWithoutSource);
}

void DesktopHeaderTempoButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (highlighted || down)
    {
        g.setColour(theme.colour(ThemeColourRole::inactiveControlBackground)
                        .interpolatedWith(theme.colour(ThemeColourRole::accent), down ? 0.2f : 0.1f));
        g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), 5.0f);
    }
    auto inner = getLocalBounds().reduced(2);
    // The value takes the top 20 pixels and the label the rest: a height of 36 leaves 32 inside,
    // split into 20 and 12.
    const auto valueArea = inner.removeFromTop(std::min(inner.getHeight(), 20));
    g.setColour(theme.colour(ThemeColourRole::accent));
    drawCentredSpacedText(g, valueText(), valueArea, monoFont(13.5f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(ThemeColourRole::headerSecondaryText));
    drawCentredSpacedText(g, getButtonText(), inner, monoFont(8.5f, juce::Font::bold), 1.0f);
}

// `callbacks` is declared before `displayButton`, so it is already filled when the button copies
// valueText from it. Changing the order of the members would hand the button an empty callback.
DesktopHeaderInlineValueStepper::DesktopHeaderInlineValueStepper(ui::ThemeSettings& theme,
                                                                 const juce::String& labelText,
                                                                 DesktopHeaderValueCallbacks hooks)
    : label(labelText),
      callbacks(std::move(hooks)),
      displayButton(std::make_unique<DesktopHeaderTempoButton>(theme, labelText, callbacks.valueText)),
      stepper(std::make_unique<ui::ValueStepperComponent>(theme))
{
    setWantsKeyboardFocus(true);
    stepper->setLabel(label);
    stepper->setLabelVisible(true);
    // Without a commitText hook typed text would have nowhere to go, so typing is turned off.
    stepper->setTextEditable(static_cast<bool>(callbacks.commitText));
    stepper->setEditAllowedCharacters("0123456789.");
    stepper->onStep = [this](int delta) {
        if (callbacks.step)
            callbacks.step(delta);
        // Reads the value back, so the stepper shows what valueText reports after the step, even
        // if the step was limited or refused.
        refreshValue();
    };
    stepper->onTextSubmitted = [this](juce::String text) {
        if (callbacks.commitText)
            callbacks.commitText(text);
        // Also runs when the text was not accepted, putting the current value back in place of
        // what was typed.
        refreshValue();
    };
    stepper->onEditGestureStart = [this] {
        if (callbacks.gestureBegin)
            callbacks.gestureBegin();
    };
    stepper->onEditGestureEnd = [this] {
        if (callbacks.gestureEnd)
            callbacks.gestureEnd();
    };
    displayButton->onClick = [this] {
        // With hover editing the stepper has normally replaced the button before a click can land,
        // so only click mode starts here.
        if (!hoverToEdit)
            setEditing(true, true);
    };

    addAndMakeVisible(*displayButton);
    // Added hidden; setEditing() makes exactly one of the two children visible.
    addChildComponent(*stepper);
    // The children cover the places where the pointer lands, so their events are passed on to this
    // component. The stepper is watched with its nested children, the button alone.
    displayButton->addMouseListener(this, false);
    stepper->addMouseListener(this, true);
    refreshValue();
}

DesktopHeaderInlineValueStepper::~DesktopHeaderInlineValueStepper()
{
    // The top-level component can outlive this one, so it must not keep a listener that points
    // here.
    stopWatchingOutside();
    displayButton->removeMouseListener(this);
    stepper->removeMouseListener(this);
}

void DesktopHeaderInlineValueStepper::setAlignment(Alignment newAlignment)
{
    alignment = newAlignment;
    resized();
}

void DesktopHeaderInlineValueStepper::setHoverToEdit(bool shouldEditOnHover)
{
    hoverToEdit = shouldEditOnHover;
    resized();
}

void DesktopHeaderInlineValueStepper::setAllowedCharacters(const juce::String& characters)
{
    stepper->setEditAllowedCharacters(characters);
}

void DesktopHeaderInlineValueStepper::refreshValue()
{
    stepper->setValueText(callbacks.valueText ? callbacks.valueText() : juce::String(valueWithoutSource));
    // Without canStep both directions stay enabled.
    stepper->setCanStepDown(callbacks.canStep ? callbacks.canStep(-1) : true);
    stepper->setCanStepUp(callbacks.canStep ? callbacks.canStep(1) : true);
    displayButton->repaint();
}

void DesktopHeaderInlineValueStepper::setEditing(bool shouldEdit, bool watchOutsideClicks)
{
    // Enter events repeat as the pointer crosses the children, so an unchanged state returns
    // early. The watch mode of a running edit therefore stays as it was, too.
    if (editing == shouldEdit)
        return;
    editing = shouldEdit;
    watchingOutsideClicks = shouldEdit && watchOutsideClicks;
    displayButton->setVisible(!editing);
    stepper->setVisible(editing);
    if (!editing)
        stopWatchingOutside();
    else if (watchingOutsideClicks)
    {
        // Escape reaches keyPressed() only through the keyboard focus. Hover editing does not take
        // the focus here, so merely passing over a value leaves it where it was.
        grabKeyboardFocus();
        watchOutside();
    }
    resized();
    repaint();
}

void DesktopHeaderInlineValueStepper::watchOutside()
{
    // Drops the earlier top level first, as this also runs after a move to another parent. Without
    // a parent the top level is this component itself, which needs no extra listener.
    stopWatchingOutside();
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        top->addMouseListener(this, true);
        watchedTopLevel = top;
    }
}

void DesktopHeaderInlineValueStepper::stopWatchingOutside()
{
    // The safe pointer turns null when the watched component is deleted, so there may be nothing
    // left to unregister from.
    if (auto* top = watchedTopLevel.getComponent())
        top->removeMouseListener(this);
    watchedTopLevel = nullptr;
}

void DesktopHeaderInlineValueStepper::resized()
{
    const auto bounds = getLocalBounds();
    stepper->setBounds(bounds);
    const int height = std::min(bounds.getHeight(), 36);
    // In a 104 by 36 slot with hover editing and right alignment the button is 102 wide and starts
    // at x = 2.
    const int width = std::min(bounds.getWidth(), hoverToEdit ? 102 : 58);
    int x = 0;
    if (alignment == Alignment::centred)
        x = (bounds.getWidth() - width) / 2;
    else if (alignment == Alignment::right)
        x = bounds.getWidth() - width;
    displayButton->setBounds(x, (bounds.getHeight() - height) / 2, width, height);
}

bool DesktopHeaderInlineValueStepper::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key != juce::KeyPress::escapeKey)
        return false;
    setEditing(false, false);
    return true;
}

void DesktopHeaderInlineValueStepper::mouseEnter(const juce::MouseEvent&)
{
    if (hoverToEdit)
        setEditing(true, false);
}

void DesktopHeaderInlineValueStepper::mouseExit(const juce::MouseEvent& event)
{
    // Moving between its own children keeps it editing.
    if (editing && !getLocalBounds().contains(event.getEventRelativeTo(this).getPosition()))
        setEditing(false, false);
}

void DesktopHeaderInlineValueStepper::mouseDown(const juce::MouseEvent& event)
{
    // The press may come from anywhere under the top-level component, so its position is converted
    // to local coordinates before the test.
    if (editing && watchingOutsideClicks && !getLocalBounds().contains(event.getEventRelativeTo(this).getPosition()))
        setEditing(false, false);
}

void DesktopHeaderInlineValueStepper::parentHierarchyChanged()
{
    // Moving to another window during a click edit changes the top level, so the listener has to
    // move along.
    if (editing && watchingOutsideClicks)
        watchOutside();
}

} // namespace nolk::desktop
