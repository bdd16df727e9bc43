/*
 * Turns vertical drags into a value from 0 to 1 and draws it as an arc with a pointer. A press
 * stores the pointer's height and the value at that moment, and mouseDrag computes from that pair,
 * so mouseDown has to come first. Drags and double clicks report the new value when a callback is
 * set.
 */
#include "desktop/live/LiveMixKnob.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;
// Upward pixels from 0 to 1.
constexpr float dragSpan = 140.0f;
} // namespace

DesktopLiveWorkspace::MixKnob::MixKnob(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void DesktopLiveWorkspace::MixKnob::setValue(float newValue)
{
    value = std::clamp(newValue, 0.0f, 1.0f);
    repaint();
}

void DesktopLiveWorkspace::MixKnob::mouseDown(const juce::MouseEvent& event)
{
    dragStartY = event.position.y;
    dragStartValue = value;
}

void DesktopLiveWorkspace::MixKnob::mouseDrag(const juce::MouseEvent& event)
{
    // Measured from the press and not from the previous event: starting at 0.5, a pointer 35 px
    // higher gives 0.75. After an overshoot past either end, the pointer must come back the same
    // distance before the value moves again.
    value = std::clamp(dragStartValue + (dragStartY - event.position.y) / dragSpan, 0.0f, 1.0f);
    repaint();
    if (onValueChanged)
        onValueChanged(value);
}

void DesktopLiveWorkspace::MixKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    value = 1.0f;
    repaint();
    if (onValueChanged)
        onValueChanged(1.0f);
}

void DesktopLiveWorkspace::MixKnob::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(4.0f);
    const float diameter = std::max(std::min(area.getWidth(), area.getHeight()) - 2.0f, 0.0f);
    if (diameter <= 0.0f)
        return;
    const auto circle = juce::Rectangle<float>(diameter, diameter).withCentre(area.getCentre());
    const auto centre = circle.getCentre();
    const auto accent = theme.colour(Role::accent);
    g.setColour(theme.colour(Role::elevatedPanelBackground));
    g.fillEllipse(circle);
    g.setColour(theme.colour(Role::border).interpolatedWith(accent, 0.22f));
    g.drawEllipse(circle, 1.4f);

    const float pi = juce::MathConstants<float>::pi;
    // Angles run clockwise from twelve o'clock, from -0.72 pi at 0 to 0.72 pi at 1, so 0.5 points
    // straight up. That is why the pointer below takes x from the sine and y from the negated
    // cosine.
    const float angle = value * 1.44f * pi - 0.72f * pi;
    const float arcRadius = 0.425f * diameter;
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, -0.72f * pi, angle, true);
    g.setColour(accent);
    g.strokePath(arc, juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float radius = diameter / 2.0f;
    const float pointer = 0.58f * radius;
    g.drawLine(centre.x, centre.y, centre.x + pointer * std::sin(angle), centre.y - pointer * std::cos(angle),
               std::max(0.07f * radius, 1.8f));
    const float dot = 0.18f * radius;
    g.setColour(theme.colour(Role::panelBorder));
    g.fillEllipse(juce::Rectangle<float>(dot, dot).withCentre(centre));
}

} // namespace nolk::desktop
