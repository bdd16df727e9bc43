/*
 * Paints a round window button whose caption, fill colour and glyph all follow from the kind given
 * at construction. The caption serves as both the button's name and its tooltip, while the
 * highlighted and down states passed to painting choose the shade and decide whether the glyph is
 * drawn.
 */
#include "desktop/shell/MacWindowControlButton.h"

namespace nolk::desktop
{

namespace
{
juce::String windowControlCaption(MacWindowControlKind kind)
{
    switch (kind)
    {
    case MacWindowControlKind::close:
        return "Close window";
    case MacWindowControlKind::minimise:
        return "Minimise window";
    case MacWindowControlKind::maximise:
        return "Maximise window";
    }
    // Reached only by a value outside the three enumerators, each of which returns above.
    return "Window control";
}
} // namespace

MacWindowControlButton::MacWindowControlButton(MacWindowControlKind kind)
    : juce::Button(windowControlCaption(kind)), controlKind(kind)
{
    setTooltip(windowControlCaption(kind));
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

juce::Colour MacWindowControlButton::circleColour(bool highlighted, bool down) const
{
    juce::Colour colour = juce::Colours::grey;
    switch (controlKind)
    {
    case MacWindowControlKind::close:
        colour = juce::Colour::fromRGB(255, 95, 87);
        break;
    case MacWindowControlKind::minimise:
        colour = juce::Colour::fromRGB(255, 189, 46);
        break;
    case MacWindowControlKind::maximise:
        colour = juce::Colour::fromRGB(40, 201, 64);
        break;
    }
    // Down is tested first, so a button that is both pressed and highlighted gets the darker
    // shade.
    if (down)
        return colour.darker(0.12f);
    if (highlighted)
        return colour.brighter(0.04f);
    return colour;
}

void MacWindowControlButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // The circle keeps its fixed diameter whatever the button's size: in a 21 by 21 button it
    // spans 4 to 17 on both axes.
    const auto circle = juce::Rectangle<float>(circleDiameter, circleDiameter).withCentre(getLocalBounds().toFloat().getCentre());
    g.setColour(circleColour(highlighted, down));
    g.fillEllipse(circle);
    g.setColour(juce::Colours::black.withAlpha(0.16f));
    g.drawEllipse(circle, 0.8f);

    if (!highlighted && !down)
        return;
    // Taking 3.8 off each side of the 13 pixel circle leaves a 5.4 pixel square for the glyph.
    const auto glyph = circle.reduced(3.8f);
    g.setColour(juce::Colours::black.withAlpha(0.48f));
    switch (controlKind)
    {
    case MacWindowControlKind::close:
        g.drawLine({ glyph.getTopLeft(), glyph.getBottomRight() }, 1.2f);
        g.drawLine({ glyph.getBottomLeft(), glyph.getTopRight() }, 1.2f);
        break;
    case MacWindowControlKind::minimise:
        // 6.5 is half of circleDiameter, which puts the bar through the middle; it has to follow
        // if the diameter changes.
        g.drawLine(glyph.getX(), circle.getY() + 6.5f, glyph.getRight(), circle.getY() + 6.5f, 1.3f);
        break;
    case MacWindowControlKind::maximise:
        g.drawLine(glyph.getCentreX(), glyph.getY(), glyph.getCentreX(), glyph.getBottom(), 1.2f);
        g.drawLine(glyph.getX(), glyph.getCentreY(), glyph.getRight(), glyph.getCentreY(), 1.2f);
        break;
    }
}

} // namespace nolk::desktop
