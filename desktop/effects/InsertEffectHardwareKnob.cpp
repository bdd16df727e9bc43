/*
 * Turns vertical drags, double-clicks and menu choices into changes of one clamped value, and
 * paints that value as an arc and a pointer. User input goes through setValueFromUser, which opens
 * a gesture just before it reports the first real change; mouseUp or resetToDefault closes it. The
 * gestureActive flag keeps begin and end from being reported twice in a row. Painting takes its
 * measures from geometryFor and its angles from angleForValue, so arc and pointer agree.
 */
#include "desktop/effects/InsertEffectHardwareKnob.h"

#include "desktop/effects/InsertEffectKnobValue.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop::effects
{

using ui::ThemeColourRole;

namespace
{
constexpr float startAngle = -2.2619469f; // -129.6 degrees
constexpr float sweepAngle = 4.5238938f;  // 259.2 degrees

enum MenuItem
{
    editAutomation = 1,
    removeAutomation = 2,
    mapMidi = 3,
    reset = 4,
};

// Angles run clockwise from 12 o'clock while y grows downward, hence sine for x and a subtracted
// cosine for y. Angle 0 gives the point exactly one radius above the centre.
juce::Point<float> pointAt(juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
}
} // namespace

InsertEffectHardwareKnob::InsertEffectHardwareKnob(ui::ThemeSettings& themeSettings) : theme(themeSettings) {}

InsertEffectHardwareKnob::~InsertEffectHardwareKnob() = default;

void InsertEffectHardwareKnob::setValue(float newValue)
{
    const float clamped = detail::clampedUnit(newValue);
    // The comparison uses the clamped value, so passing 1.5 to a knob already at 1 causes no
    // repaint.
    if (std::abs(clamped - value) <= valueTolerance)
        return;
    value = clamped;
    repaint();
}

void InsertEffectHardwareKnob::setDefaultValue(float newDefault)
{
    defaultValue = detail::clampedUnit(newDefault);
}

void InsertEffectHardwareKnob::setAutomationParameterId(const juce::String& parameterId)
{
    // The component ID carries the same text, so a parent can look the knob up with
    // findChildWithID.
    automationParameterId = parameterId;
    setComponentID(parameterId);
}

void InsertEffectHardwareKnob::setAutomationMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    menuOverlay = overlay;
}

void InsertEffectHardwareKnob::setValueFromUser(float newValue)
{
    const float clamped = detail::clampedUnit(newValue);
    if (std::abs(clamped - value) <= valueTolerance)
        return;
    value = clamped;
    repaint();
    // Without a listener the knob still moves and repaints, but no gesture is opened.
    if (! onValueChanged)
        return;
    // Opening the gesture only here, after the tolerance check, means a click without movement
    // reports nothing, and the begin callback comes before the first value.
    beginEditGesture();
    onValueChanged(value);
}

void InsertEffectHardwareKnob::beginEditGesture()
{
    if (gestureActive)
        return;
    // The flag changes before the callback runs, so a callback that calls this method again
    // returns at once; finishEditGesture follows the same order.
    gestureActive = true;
    if (onGestureBegin)
        onGestureBegin();
}

void InsertEffectHardwareKnob::finishEditGesture()
{
    if (! gestureActive)
        return;
    gestureActive = false;
    if (onGestureEnd)
        onGestureEnd();
}

void InsertEffectHardwareKnob::resetToDefault()
{
    setValueFromUser(defaultValue);
    // A menu choice has no mouse release of its own to end the gesture, so the reset ends it here.
    // This does nothing if no gesture was opened.
    finishEditGesture();
}

void InsertEffectHardwareKnob::showAutomationMenu(juce::Point<int> position)
{
    if (automationParameterId.isEmpty() || menuOverlay == nullptr)
        return;
    // With no hasAutomation callback the remove entry is shown but disabled.
    const bool removeEnabled = hasAutomation ? hasAutomation() : false;
    auto item = [](int id, const char* text, bool enabled) {
        ui::DropdownMenuItem row;
        row.id = id;
        row.text = text;
        row.enabled = enabled;
        return row;
    };
    std::vector<ui::DropdownMenuItem> items { item(editAutomation, "EDIT AUTOMATION", true),
                                              item(removeAutomation, "REMOVE AUTOMATION", removeEnabled),
                                              item(mapMidi, "MAP MIDI", true), item(reset, "RESET", true) };
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    options.fixedWidth = 0;
    options.gap = 0;
    options.cornerRadius = 6.0f;
    options.density = ui::DropdownMenuDensity::regular;
    // The knob may be gone when the menu answers.
    menuOverlay->showMenuAt(*this, position, std::move(items),
                            [safeThis = juce::Component::SafePointer<InsertEffectHardwareKnob>(this)](int id) {
                                if (safeThis == nullptr)
                                    return;
                                auto& knob = *safeThis;
                                switch (id)
                                {
                                case editAutomation:
                                    if (knob.onAddAutomation)
                                        knob.onAddAutomation();
                                    break;
                                case removeAutomation:
                                    if (knob.onRemoveAutomation)
                                        knob.onRemoveAutomation();
                                    break;
                                case mapMidi:
                                    if (knob.onRequestMidiMap)
                                        knob.onRequestMidiMap();
                                    break;
                                case reset:
                                    knob.resetToDefault();
                                    break;
                                default:
                                    break;
                                }
                            },
                            options);
}

void InsertEffectHardwareKnob::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        showAutomationMenu(event.getPosition());
        return;
    }
    dragStartValue = value;
    dragStartY = event.y;
}

void InsertEffectHardwareKnob::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    // The value is measured from the press, not from the previous event, so moves below the
    // tolerance add up instead of getting lost. Pressed at 0.5, 30 px upward gives 0.5 + 30 / 120
    // = 0.75. Going 90 px up gives 1.25, clamped to 1, and the pointer must come back 30 px before
    // the value starts to fall.
    setValueFromUser(dragStartValue + static_cast<float>(dragStartY - event.y) / dragPixelsForFullRange);
}

void InsertEffectHardwareKnob::mouseUp(const juce::MouseEvent&)
{
    finishEditGesture();
}

void InsertEffectHardwareKnob::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        resetToDefault();
}

float InsertEffectHardwareKnob::angleForValue(float v) noexcept
{
    return startAngle + detail::clampedUnit(v) * sweepAngle;
}

InsertEffectHardwareKnob::Geometry InsertEffectHardwareKnob::geometryFor(juce::Rectangle<float> bounds,
                                                                         bool withReadout)
{
    Geometry geometry;
    auto b = bounds;
    if (withReadout)
    {
        // The strip takes at most 11 px; in lower bounds it takes the whole height and the face
        // shrinks to zero.
        const float stripHeight = std::min(b.getHeight(), 11.0f);
        geometry.readout = b.withHeight(stripHeight).toNearestInt();
        b.removeFromTop(stripHeight);
    }
    // The rim is stroked along the circle's edge, so half its width falls into this 5 px margin.
    // The lower limit of 0 keeps tiny bounds from giving a negative size.
    const juce::Rectangle<float> face(b.getX() + 5.0f, b.getY() + 5.0f, std::max(0.0f, b.getWidth() - 10.0f),
                                      std::max(0.0f, b.getHeight() - 10.0f));
    // The shorter side sets the diameter, which keeps the face round in any bounds. For 60 x 71
    // with a readout, the strip leaves 60 x 60 and the face is 50 px: the rim is 2.25, the arc
    // radius 25 - 5.75 = 19.25, while arc, pointer and cap fall back to their minimums of 4, 3 and
    // 7.
    const float d = std::min(face.getWidth(), face.getHeight());
    geometry.centre = face.getCentre();
    geometry.diameter = d;
    geometry.rimWidth = std::max(0.045f * d, 2.0f);
    geometry.arcRadius = d / 2.0f - 0.115f * d;
    geometry.arcWidth = std::max(0.055f * d, 4.0f);
    geometry.pointerWidth = std::max(0.04f * d, 3.0f);
    geometry.capDiameter = std::max(0.085f * d, 7.0f);
    return geometry;
}

void InsertEffectHardwareKnob::paint(juce::Graphics& g)
{
    const bool withReadout = static_cast<bool>(formatValue);
    const auto geometry = geometryFor(getLocalBounds().toFloat(), withReadout);

    if (withReadout)
    {
        g.setColour(theme.colour(ThemeColourRole::primaryText));
        drawCentredSpacedText(g, formatValue(value), geometry.readout, monoFont(8.5f, juce::Font::bold), 1.0f);
    }

    const auto c = geometry.centre;
    const float d = geometry.diameter;
    const float r = d / 2.0f;
    const juce::Rectangle<float> circle(c.x - r, c.y - r, d, d);

    g.setColour(theme.colour(ThemeColourRole::timelineBackground)
                    .interpolatedWith(theme.colour(ThemeColourRole::modalBackground), 0.4f));
    g.fillEllipse(circle);
    g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.96f));
    g.drawEllipse(circle, geometry.rimWidth);

    // The value arc as a polyline of equal angle steps; at 0 the round caps leave a dot.
    const auto accent = theme.colour(ThemeColourRole::accent);
    const float valueAngle = angleForValue(value);
    // About 14 segments per radian keep the curve smooth: the full sweep gives 63 steps and value
    // 0.5 gives 32. Short arcs still get 8.
    const int steps = std::max(8, static_cast<int>(std::lround(std::abs(valueAngle - startAngle) * 14.0f)));
    juce::Path arc;
    arc.startNewSubPath(pointAt(c, geometry.arcRadius, startAngle));
    for (int step = 1; step <= steps; ++step)
        arc.lineTo(pointAt(c, geometry.arcRadius,
                           startAngle + (valueAngle - startAngle) * static_cast<float>(step) / static_cast<float>(steps)));
    g.setColour(accent);
    if (std::abs(valueAngle - startAngle) < 1.0e-6f)
    {
        // A path without length may draw no caps at all: the dot is drawn as one.
        const auto dot = pointAt(c, geometry.arcRadius, startAngle);
        g.fillEllipse(dot.x - geometry.arcWidth / 2.0f, dot.y - geometry.arcWidth / 2.0f, geometry.arcWidth,
                      geometry.arcWidth);
    }
    else
        g.strokePath(arc, juce::PathStrokeType(geometry.arcWidth, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));

    const float p = geometry.capDiameter;
    // The pointer uses the accent colour set for the arc. It starts at 0.42 of the cap's diameter,
    // just inside the cap's edge, so the cap must be drawn afterwards to cover the inner end.
    g.drawLine(juce::Line<float>(pointAt(c, 0.42f * p, valueAngle), pointAt(c, 0.3f * d, valueAngle)),
               geometry.pointerWidth);

    g.setColour(theme.colour(ThemeColourRole::panelBorder).withAlpha(0.92f));
    g.fillEllipse(c.x - p / 2.0f, c.y - p / 2.0f, p, p);
}

} // namespace nolk::desktop::effects
