/*
 * Draws the header's icons as vector shapes computed from the button's bounds at each paint, so
 * they follow its size. The base class listens for theme changes and picks one colour from the
 * hover and press state. Each paintButton() insets the bounds, derives its main measures from what
 * remains and draws nothing when no room is left.
 */
#include "desktop/shell/DesktopHeaderIconButtons.h"

#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

using ui::ThemeColourRole;

DesktopHeaderIconButton::DesktopHeaderIconButton(ui::ThemeSettings& themeToUse, const juce::String& tooltip)
    : juce::Button(tooltip), theme(themeToUse)
{
    setTooltip(tooltip);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopHeaderIconButton::~DesktopHeaderIconButton()
{
    // The theme is used here once more, so it has to outlive the button.
    theme.removeListener(*this);
}

juce::Colour DesktopHeaderIconButton::iconColour(bool highlighted, bool down) const
{
    const auto accent = theme.colour(ThemeColourRole::accent);
    // Pressed is tested first, since a pressed button is normally hovered as well and has to show
    // the full accent.
    if (down)
        return accent;
    const auto inactive = theme.colour(ThemeColourRole::navigationInactiveIcon);
    return highlighted ? inactive.interpolatedWith(accent, 0.5f) : inactive;
}

GearSettingsButton::GearSettingsButton(ui::ThemeSettings& themeToUse) : DesktopHeaderIconButton(themeToUse, "Settings")
{
}

void GearSettingsButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto box = getLocalBounds().toFloat().reduced(10.5f);
    const float m = std::min(box.getWidth(), box.getHeight());
    if (m <= 0.0f)
        return;
    const auto c = box.getCentre();
    // A 40-pixel button leaves m = 19, so the gaps lie at radius 5.7 and the tooth tips at 8.74.
    const float inner = 0.3f * m;
    const float outer = 0.46f * m;
    // Angles clockwise from straight up.
    const auto at = [c](float radius, float degrees) {
        const float radians = juce::degreesToRadians(degrees);
        // The y axis points down, hence the minus: 0 degrees lands straight above the centre and
        // 90 degrees to its right.
        return juce::Point<float>(c.x + radius * std::sin(radians), c.y - radius * std::cos(radians));
    };

    juce::Path outline;
    // Starts at the foot of tooth 0, whose flanks lie at -10 and 10 degrees, so the first line
    // climbs straight outwards.
    outline.startNewSubPath(at(inner, -10.0f));
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        // Teeth are 20 degrees wide and 45 apart: tooth 0 ends at 10, and the arc runs on to 35,
        // where tooth 1 begins.
        const float centre = 45.0f * static_cast<float>(tooth);
        outline.lineTo(at(outer, centre - 10.0f));
        outline.lineTo(at(outer, centre + 10.0f));
        outline.lineTo(at(inner, centre + 10.0f));
        // Along the inner circle to the next tooth.
        outline.addCentredArc(c.x, c.y, inner, inner, 0.0f, juce::degreesToRadians(centre + 10.0f),
                              juce::degreesToRadians(centre + 35.0f), false);
    }
    // The last arc ends at 315 + 35 = 350 degrees, which is the starting point at -10, so closing
    // adds no visible edge.
    outline.closeSubPath();

    g.setColour(iconColour(highlighted, down));
    g.strokePath(outline, juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // This is a diameter, so the hole's radius is 0.13 m, well inside the 0.3 m circle between the
    // teeth.
    const float hole = 0.26f * m;
    g.drawEllipse(juce::Rectangle<float>(hole, hole).withCentre(c), 1.4f);
}

McpHeaderButton::McpHeaderButton(ui::ThemeSettings& themeToUse) : DesktopHeaderIconButton(themeToUse, "MCP AI Server")
{
}

void McpHeaderButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto box = getLocalBounds().toFloat().reduced(9.0f);
    const float s = std::min(box.getWidth(), box.getHeight());
    if (s <= 0.0f)
        return;
    // The coordinates below are fractions of this centred square, which keeps the icon's
    // proportions in a button that is not square.
    const auto square = juce::Rectangle<float>(s, s).withCentre(box.getCentre());
    const float x0 = square.getX();
    const float y0 = square.getY();
    const juce::Point<float> hub(square.getCentreX(), square.getCentreY() + 0.06f * s);
    const juce::Point<float> nodes[] = { { square.getCentreX(), y0 + 0.14f * s },
                                         { x0 + 0.18f * s, y0 + 0.64f * s },
                                         { x0 + 0.82f * s, y0 + 0.64f * s } };
    const auto colour = iconColour(highlighted, down);

    // The links go first, slightly faded, so that the discs drawn afterwards cover their ends.
    g.setColour(colour.withMultipliedAlpha(0.86f));
    for (const auto& node : nodes)
        g.drawLine({ node, hub }, 1.35f);
    g.setColour(colour);
    const float nodeSize = 0.23f * s;
    for (const auto& node : nodes)
        g.fillEllipse(juce::Rectangle<float>(nodeSize, nodeSize).withCentre(node));
    // The frame spans 0.18 to 0.82 of the square, so its sides pass through the centres of the two
    // lower nodes.
    g.drawRoundedRectangle(x0 + 0.18f * s, y0 + 0.36f * s, 0.64f * s, 0.46f * s, 0.14f * s, 1.35f);
    const float hubSize = 2.35f * 0.115f * s;
    g.fillEllipse(juce::Rectangle<float>(hubSize, hubSize).withCentre(hub));

    // The plus sign lies on the hub, which is filled with the icon colour, so it takes black on a
    // bright colour and white on a dark one.
    g.setColour((colour.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white)
                    .withAlpha(0.74f));
    // Each line is 0.22 s long and the hub about 0.27 s across, so the plus stays within the disc.
    const float arm = 0.11f * s;
    g.drawLine(hub.x - arm, hub.y, hub.x + arm, hub.y, 1.0f);
    g.drawLine(hub.x, hub.y - arm, hub.x, hub.y + arm, 1.0f);
}

PhoneHeaderButton::PhoneHeaderButton(ui::ThemeSettings& themeToUse)
    : DesktopHeaderIconButton(themeToUse, "Import From App")
{
}

void PhoneHeaderButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto inner = getLocalBounds().toFloat().reduced(10.5f, 8.0f);
    if (inner.isEmpty())
        return;
    // The tighter of the two limits wins: a 40 by 40 button leaves 19 by 24, giving min(11.78,
    // 13.44) = 11.78.
    const float w = std::min(0.62f * inner.getWidth(), 0.56f * inner.getHeight());
    const auto body = juce::Rectangle<float>(w, inner.getHeight()).withCentre(inner.getCentre());
    g.setColour(iconColour(highlighted, down));
    g.drawRoundedRectangle(body, 3.0f, 1.45f);
    const float barHeight = 1.2f;
    // The upper bar's top edge lies 3 below the body's top.
    g.fillRoundedRectangle(juce::Rectangle<float>(0.34f * w, barHeight)
                               .withCentre({ body.getCentreX(), body.getY() + 3.0f + barHeight / 2.0f }),
                           0.7f);
    // The centre is 4.2 - 0.6 = 3.6 above the bottom, so the bar's lower edge is 3 above it,
    // matching the upper bar.
    g.fillRoundedRectangle(juce::Rectangle<float>(0.2f * w, barHeight)
                               .withCentre({ body.getCentreX(), body.getBottom() - 4.2f + barHeight / 2.0f }),
                           0.7f);
}

} // namespace nolk::desktop
