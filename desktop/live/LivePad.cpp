/*
 * Turns presses into an on state and an XY position and reports both through callbacks. The mouse
 * overrides pass the input source index to pointerDown, pointerDrag and pointerUp, where one
 * source at a time holds the pad. A press stores that hold first, because drags and releases are
 * checked against it. The setters only store what they are given, without repainting or calling
 * back, so their caller has to repaint.
 */
#include "desktop/live/LivePad.h"

#include "desktop/live/LiveFittedText.h"
#include "desktop/live/LiveWorkspaceLayout.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;

// Sixteen points, 22.5 degrees apart, alternate between 0.48 and 0.36 of the width, which makes
// eight teeth. An area that is empty after the 3 px inset draws nothing.
void drawGear(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto inner = area.toFloat().reduced(3.0f);
    if (inner.isEmpty())
        return;
    const auto centre = inner.getCentre();
    juce::Path teeth;
    for (int i = 0; i < 16; ++i)
    {
        const float angle = juce::degreesToRadians(22.5f * static_cast<float>(i));
        const float radius = inner.getWidth() * (i % 2 == 0 ? 0.48f : 0.36f);
        const juce::Point<float> point { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
        if (i == 0)
            teeth.startNewSubPath(point);
        else
            teeth.lineTo(point);
    }
    teeth.closeSubPath();
    g.strokePath(teeth, juce::PathStrokeType(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float hub = inner.getWidth() * 0.34f;
    g.drawEllipse(juce::Rectangle<float>(hub, hub).withCentre(centre), 1.2f);
}
} // namespace

DesktopLiveWorkspace::LivePad::LivePad(ui::ThemeSettings& themeToUse, int slotIndex) : theme(themeToUse), slot(slotIndex)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void DesktopLiveWorkspace::LivePad::setEffect(const juce::String& effectName, const juce::String& x, const juce::String& y)
{
    name = effectName;
    xLabel = x;
    yLabel = y;
}

void DesktopLiveWorkspace::LivePad::setPosition(float x, float y)
{
    positionX = x;
    positionY = y;
}

void DesktopLiveWorkspace::LivePad::setOn(bool isOn)
{
    on = isOn;
}

// Only the flag changes here: a pad left on by an earlier latched release stays on until
// setOn(false) or its next unlatched release.
void DesktopLiveWorkspace::LivePad::setLatched(bool isLatched)
{
    latched = isLatched;
}

juce::String DesktopLiveWorkspace::LivePad::title() const
{
    // Slots count from 0 but are shown from 1, padded to two digits.
    return juce::String(slot + 1).paddedLeft('0', 2) + "  " + name;
}

void DesktopLiveWorkspace::LivePad::mouseDown(const juce::MouseEvent& event)
{
    pointerDown(event.source.getIndex(), event.position);
}

void DesktopLiveWorkspace::LivePad::mouseDrag(const juce::MouseEvent& event)
{
    pointerDrag(event.source.getIndex(), event.position);
}

void DesktopLiveWorkspace::LivePad::mouseUp(const juce::MouseEvent& event)
{
    pointerUp(event.source.getIndex());
}

void DesktopLiveWorkspace::LivePad::pointerDown(int sourceIndex, juce::Point<float> position)
{
    // Tested before any state changes, so a press on the gear neither takes the hold nor moves the
    // position. With no hold stored, the drag and release that follow it do nothing.
    if (livePadEffectButtonZone(getWidth(), getHeight()).contains(position.toInt()))
    {
        if (onEffectButtonClicked)
            onEffectButtonClicked(slot);
        return;
    }
    // A second pointer takes a held pad over.
    pressed = true;
    holdingSource = sourceIndex;
    // The position is reported before the on state, so a listener already has the new X and Y when
    // the pad comes on.
    updatePosition(position);
    // A latched pad is already on when pressed again, so it only gets a new position and no second
    // on report.
    if (!on)
    {
        on = true;
        if (onActiveChanged)
            onActiveChanged(slot, true);
    }
    repaint();
}

void DesktopLiveWorkspace::LivePad::pointerDrag(int sourceIndex, juce::Point<float> position)
{
    if (pressed && sourceIndex == holdingSource)
        updatePosition(position);
}

void DesktopLiveWorkspace::LivePad::pointerUp(int sourceIndex)
{
    // After a takeover the first pointer's release is ignored: source 0 presses, source 1 presses,
    // source 0 lifts, and the pad stays held until source 1 lifts.
    if (!pressed || sourceIndex != holdingSource)
        return;
    // The latch is read at release, so latching in the middle of a press keeps the pad on at its
    // last position. Both reports below go out while pressed is still true.
    if (!latched)
    {
        positionX = 0.5f;
        positionY = 0.5f;
        repaint();
        if (onPositionChanged)
            onPositionChanged(slot, 0.5f, 0.5f);
        on = false;
        if (onActiveChanged)
            onActiveChanged(slot, false);
    }
    pressed = false;
    holdingSource = -1;
    repaint();
}

void DesktopLiveWorkspace::LivePad::updatePosition(juce::Point<float> pointer)
{
    const auto area = livePadXyArea(getWidth(), getHeight()).toFloat();
    // X grows to the right, and Y is measured up from the bottom edge, against the component's own
    // coordinates: in an area 100 px high, a pointer 25 px above the bottom gives 0.25. The clamp
    // holds pointers outside the area at its edge, and the divisor of at least 1 avoids dividing
    // by zero when the area is empty.
    positionX = std::clamp((pointer.x - area.getX()) / std::max(area.getWidth(), 1.0f), 0.0f, 1.0f);
    positionY = std::clamp((area.getBottom() - pointer.y) / std::max(area.getHeight(), 1.0f), 0.0f, 1.0f);
    if (onPositionChanged)
        onPositionChanged(slot, positionX, positionY);
    repaint();
}

void DesktopLiveWorkspace::LivePad::paint(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    const bool highlighted = on || pressed;
    const auto accent = theme.colour(Role::accent);

    const juce::Rectangle<float> body { 0.5f, 0.5f, static_cast<float>(std::max(W - 1, 0)),
                                        static_cast<float>(std::max(H - 1, 0)) };
    g.setColour(theme.colour(Role::elevatedPanelBackground));
    g.fillRoundedRectangle(body, 7.0f);
    g.setColour(highlighted ? accent : theme.colour(Role::border).interpolatedWith(accent, 0.18f));
    g.drawRoundedRectangle(body, 7.0f, highlighted ? 1.8f : 1.0f);

    const int inner = std::max(H - 16, 0);
    g.setColour(highlighted ? accent : theme.colour(Role::primaryText));
    // The title stops 2 px short of the effect button zone: at W = 200 it ends at 166 and the zone
    // starts at 168.
    drawLiveLeftSpacedText(g, title(), { 10, 8, std::max(W - 44, 0), std::min(inner, 22) },
                           monoFont(11.0f, juce::Font::bold));
    g.setColour(highlighted ? accent : theme.colour(Role::desktopWorkspaceSecondaryText));
    drawGear(g, livePadGearArea(W, H));

    const auto area = livePadXyArea(W, H);
    const auto areaF = area.toFloat();
    g.setColour(theme.colour(Role::appBackground).interpolatedWith(theme.colour(Role::elevatedPanelBackground), 0.35f));
    g.fillRoundedRectangle(areaF, 5.0f);
    g.setColour(highlighted ? accent : theme.colour(Role::panelBorder));
    g.drawRoundedRectangle(areaF, 5.0f, highlighted ? 1.6f : 1.0f);
    if (!area.isEmpty())
    {
        g.setColour(theme.colour(Role::border).withAlpha(0.55f));
        g.fillRect(areaF.getX(), areaF.getCentreY(), areaF.getWidth(), 1.0f);
        g.fillRect(areaF.getCentreX(), areaF.getY(), 1.0f, areaF.getHeight());

        // The reverse of updatePosition, so inside the area the marker lands under the pointer.
        // Change both together.
        const float markerX = areaF.getX() + positionX * areaF.getWidth();
        const float markerY = areaF.getBottom() - positionY * areaF.getHeight();
        const float thickness = pressed ? 1.8f : 1.2f;
        g.setColour(accent.withAlpha(pressed ? 0.94f : 0.7f));
        g.drawLine(areaF.getX(), markerY, areaF.getRight(), markerY, thickness);
        g.drawLine(markerX, areaF.getY(), markerX, areaF.getBottom(), thickness);
        const float dot = pressed ? 16.0f : 12.0f;
        g.fillEllipse(juce::Rectangle<float>(dot, dot).withCentre({ markerX, markerY }));
    }

    const int labelHeight = std::max(H - 12, 0);
    g.setColour(theme.colour(Role::desktopWorkspaceSecondaryText));
    // The caption ends 6 px above the pad's bottom: at H = 200 it spans 176 to 194, clear of the
    // XY area, which ends at 170.
    drawLiveCentredSpacedText(g, xLabel + "  /  " + yLabel,
                              { 10, labelHeight - std::min(labelHeight, 18) + 6, std::max(W - 20, 0),
                                std::min(labelHeight, 18) },
                              monoFont(9.5f, juce::Font::bold), 0.76f);
}

} // namespace nolk::desktop
