/*
 * Paints a level meter from two stored levels and two layout flags. Each setter compares the new
 * value with the stored one and asks for a repaint only on a change, so an owner can push values
 * at a high rate cheaply. Painting goes from back to front: background, bars, dividing lines, then
 * the outline.
 */
#include "desktop/mixer/DesktopMixerMeterStrip.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{

float meterLevel(float value) noexcept
{
    // NaN would pass through std::clamp and fail each comparison in setLevels, forcing a repaint
    // on every call, so it counts as silence.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

using Role = ui::ThemeColourRole;

DesktopMixerMeterStrip::DesktopMixerMeterStrip(ui::ThemeSettings& themeSettings)
    : theme(themeSettings)
{
    // Opaque means nothing behind is drawn, so paint has to cover the full bounds before it may
    // return early.
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

void DesktopMixerMeterStrip::setLevels(float left, float right)
{
    left = meterLevel(left);
    right = meterLevel(right);
    // The comparison is with the last accepted levels, so a slow drift still shows once its steps
    // add up to 0.0001.
    if (std::abs(left - levelLeft) < 0.0001f && std::abs(right - levelRight) < 0.0001f)
        return;
    levelLeft = left;
    levelRight = right;
    requestRepaint();
}

void DesktopMixerMeterStrip::setCompact(bool newCompact)
{
    if (compact == newCompact)
        return;
    compact = newCompact;
    requestRepaint();
}

void DesktopMixerMeterStrip::setMono(bool newMono)
{
    if (mono == newMono)
        return;
    mono = newMono;
    requestRepaint();
}

void DesktopMixerMeterStrip::requestRepaint()
{
    // Counts requests, not paints: JUCE may merge several requests into one paint.
    ++repaints;
    repaint();
}

juce::Colour DesktopMixerMeterStrip::litColour(const ui::ThemeSettings& theme, float level)
{
    // A level of exactly 0.78 keeps the theme colour.
    return (level > hotLevel ? hotColour() : theme.colour(Role::meterActive)).withAlpha(0.9f);
}

void DesktopMixerMeterStrip::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::timelineBackground));
    if (getWidth() < 8 || getHeight() < 18)
        return;

    const auto inner = getLocalBounds().toFloat().reduced(compact ? 2.0f : 3.0f, 1.0f);
    g.setColour(theme.colour(Role::timelineBackground));
    g.fillRoundedRectangle(inner, 1.8f);

    if (mono)
    {
        // The single bar shows the louder side. For an inner width of 14 it is 8.12 wide.
        const auto width = std::max(0.58f * inner.getWidth(), 3.0f);
        drawMeterBar(g, inner.withSizeKeepingCentre(width, inner.getHeight()), std::max(levelLeft, levelRight));
    }
    else
    {
        // One pixel separates the bars: an inner width of 14 gives two of 6.5.
        const auto width = (inner.getWidth() - 1.0f) / 2.0f;
        drawMeterBar(g, inner.withWidth(width), levelLeft);
        drawMeterBar(g, inner.withTrimmedLeft(width + 1.0f).withWidth(width), levelRight);
    }

    if (inner.getHeight() >= 28.0f)
        drawMeterSegments(g, inner);

    g.setColour(theme.colour(Role::border).withAlpha(0.7f));
    g.drawRoundedRectangle(inner, 1.8f, 0.8f);
}

void DesktopMixerMeterStrip::drawMeterBar(juce::Graphics& g, juce::Rectangle<float> bar, float level) const
{
    // A bar 40 high at level 0.75 is lit over its lower 30 and unlit over the upper 10.
    const auto lit = bar.getHeight() * std::clamp(level, 0.0f, 1.0f);
    const auto unlit = bar.withHeight(bar.getHeight() - lit);
    g.setColour(theme.colour(Role::meterInactive).withAlpha(0.6f));
    g.fillRoundedRectangle(unlit, 0.8f);
    if (lit <= 0.0f)
        return;
    g.setColour(litColour(theme, level));
    g.fillRoundedRectangle(bar.withTop(bar.getBottom() - lit), 0.8f);
}

void DesktopMixerMeterStrip::drawMeterSegments(juce::Graphics& g, juce::Rectangle<float> inner) const
{
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.55f));
    for (int k = 1; k <= 7; ++k)
    {
        // Seven lines make eight segments. Rounding the offset keeps the spacing on whole pixels:
        // for a height of 100 the first line lies 13 below the top.
        const auto y = inner.getY() + std::round(static_cast<float>(k) * inner.getHeight() / 8.0f);
        g.drawLine(inner.getX() + 1.0f, y, inner.getRight() - 1.0f, y, 1.0f);
    }
}

} // namespace nolk::desktop
