/*
 * Turns drags, wheel steps and double clicks into a whole value from 0 to 100 and draws it as an
 * arc with a pointer. User input goes through change(), which reports to onChange; the owner's
 * setValue() only updates and repaints, so the owner can set the value from within onChange
 * without a loop.
 */
#include "desktop/browser/DesktopBrowserVolumeKnob.h"

#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

namespace
{
// Angles in radians, clockwise from the top: 0 points about 130 degrees to the left, 50 straight
// up and 100 as far to the right.
constexpr float sweepStart = -2.261947f;
constexpr float sweep = 4.523894f;
} // namespace

DesktopBrowserVolumeKnob::DesktopBrowserVolumeKnob(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

DesktopBrowserVolumeKnob::~DesktopBrowserVolumeKnob()
{
    theme.removeListener(*this);
}

void DesktopBrowserVolumeKnob::setValue(int newValue)
{
    newValue = juce::jlimit(0, 100, newValue);
    if (newValue == currentValue)
        return;
    currentValue = newValue;
    repaint();
}

// Reports even when the value stays the same, as in a drag past either end, so the receiver has to
// cope with repeats.
void DesktopBrowserVolumeKnob::change(int newValue)
{
    newValue = juce::jlimit(0, 100, newValue);
    currentValue = newValue;
    repaint();
    if (onChange)
        onChange(currentValue);
}

void DesktopBrowserVolumeKnob::mouseDown(const juce::MouseEvent& event)
{
    dragStartY_ = event.getPosition().y;
    dragStartValue_ = currentValue;
}

void DesktopBrowserVolumeKnob::mouseDrag(const juce::MouseEvent& event)
{
    // Counted from the press, not the last event, so rounding does not add up: 14 pixels up from
    // 50 gives 60.
    const auto steps = juce::roundToInt(static_cast<double>(dragStartY_ - event.getPosition().y) / 1.4);
    change(dragStartValue_ + steps);
}

void DesktopBrowserVolumeKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    change(defaultValue);
}

void DesktopBrowserVolumeKnob::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // One step per event, whatever the size of the wheel movement.
    change(currentValue + (wheel.deltaY > 0.0f ? 1 : -1));
}

void DesktopBrowserVolumeKnob::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(3.0f);
    const auto d = juce::jmin(area.getWidth(), area.getHeight());
    const auto e = juce::jmax(d - 2.0f, 0.0f);
    const auto r = e / 2.0f;
    const auto centre = area.getCentre();
    const auto circle = juce::Rectangle<float>(e, e).withCentre(centre);
    const auto angle = static_cast<float>(currentValue) / 100.0f * sweep + sweepStart;
    const auto accent = theme.colour(Role::accent);

    g.setColour(theme.colour(Role::elevatedPanelBackground));
    g.fillEllipse(circle);
    g.setColour(theme.colour(Role::border).interpolatedWith(accent, 0.22f));
    g.drawEllipse(circle, 1.2f);

    // This comes to 0.85 of the radius, which keeps the arc inside the outline.
    const auto arcRadius = juce::jmax(e - 0.3f * r, 0.0f) / 2.0f;
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, sweepStart, angle, true);
    g.setColour(accent);
    g.strokePath(arc, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Screen y grows downwards, hence the negated cosine; the pointer then ends at the same angle
    // as the arc.
    const auto tip = centre + juce::Point<float>(std::sin(angle), -std::cos(angle)) * (0.58f * r);
    g.drawLine({ centre, tip }, juce::jmax(0.07f * r, 1.6f));

    const auto dot = 0.18f * r;
    g.setColour(theme.colour(Role::panelBorder));
    g.fillEllipse(juce::Rectangle<float>(dot, dot).withCentre(centre));
}

} // namespace nolk::desktop
