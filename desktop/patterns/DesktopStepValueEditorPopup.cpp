/*
 * Shows a stepper in a small panel next to a step cell and passes its steps and edit gestures on
 * to the owner. The component's own area is what the panel is placed within, so a press that lands
 * in it but outside the panel closes the popup.
 */
#include "desktop/patterns/DesktopStepValueEditorPopup.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopStepValueEditorPopup::DesktopStepValueEditorPopup(ui::ThemeSettings& themeToUse, ui::UiTimerFactory timers)
    : theme(themeToUse), stepper(themeToUse, std::move(timers))
{
    theme.addListener(*this);
    setVisible(false);
    addAndMakeVisible(stepper);
    // The callbacks are looked up when the stepper fires, so the owner may set or replace them
    // after construction.
    stepper.onStep = [this](int delta) {
        if (onStep)
            onStep(delta);
    };
    stepper.onEditGestureStart = [this] {
        if (onGestureBegin)
            onGestureBegin();
    };
    stepper.onEditGestureEnd = [this] {
        if (onGestureEnd)
            onGestureEnd();
    };
}

DesktopStepValueEditorPopup::~DesktopStepValueEditorPopup()
{
    theme.removeListener(*this);
}

juce::Rectangle<int> DesktopStepValueEditorPopup::panelBoundsFor(juce::Rectangle<int> b, juce::Rectangle<int> c)
{
    // Centres the panel on the cell and keeps it inside the area. The inner max matters when the
    // area is narrower than the panel: std::clamp needs an upper limit no lower than the lower
    // one.
    const int x = std::clamp(c.getX() + c.getWidth() / 2 - panelWidth / 2, b.getX(),
                             std::max(b.getX(), b.getRight() - panelWidth));
    // With the area ending at 400, a cell ending at 330 has room (394) and the panel starts at
    // 336. A cell from 310 to 350 does not, so the panel starts above it at 246.
    const bool roomBelow = b.getBottom() >= c.getBottom() + 64;
    const int y = std::clamp(roomBelow ? c.getBottom() + 6 : c.getY() - 64, b.getY(),
                             std::max(b.getY(), b.getBottom() - panelHeight));
    return { x, y, panelWidth, panelHeight };
}

void DesktopStepValueEditorPopup::showFor(juce::Rectangle<int> cellBounds, const juce::String& label,
                                          const juce::String& valueText, bool canStepDown, bool canStepUp)
{
    stepper.setLabel(label);
    stepper.setValueText(valueText);
    stepper.setCanStepDown(canStepDown);
    stepper.setCanStepUp(canStepUp);
    // Must come before the stepper is placed, since its position is taken from the panel's.
    panelBounds = panelBoundsFor(getLocalBounds(), cellBounds);
    stepper.setBounds(panelBounds.getX() + 8, panelBounds.getY() + 7, 156, 44);
    setVisible(true);
    // Raises the popup without taking keyboard focus.
    toFront(false);
    repaint();
}

void DesktopStepValueEditorPopup::mouseDown(const juce::MouseEvent& event)
{
    if (!panelBounds.contains(event.getPosition()))
        setVisible(false);
}

void DesktopStepValueEditorPopup::paint(juce::Graphics& g)
{
    const auto panel = panelBounds.toFloat();
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(panel.translated(0.0f, 2.0f), 6.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle(panel, 6.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle(panel, 6.0f, 1.0f);
}

} // namespace nolk::desktop
