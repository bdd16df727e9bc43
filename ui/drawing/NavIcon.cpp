/*
 * Draws one small icon per page out of JUCE primitives. The entry point sets the colour once,
 * shrinks the area into a box and hands both to the drawing function chosen by the page. Those
 * functions set no colour of their own, so they rely on that order. Positions mostly scale with
 * the box, while stroke widths, corner radii, dots and knobs are fixed pixel sizes that do not
 * grow with the icon.
 */
#include "ui/drawing/NavIcon.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// The area less one pixel on every side, in which every icon is drawn.
struct IconBox
{
    // Sizes stop at 0, so an area under 2 pixels across gives no negative width or height. An area
    // 26 wide at x 0 gives x0 1, w 24 and cx 13.
    explicit IconBox(juce::Rectangle<float> area)
        : x0(area.getX() + 1.0f),
          y0(area.getY() + 1.0f),
          w(std::max(area.getWidth() - 2.0f, 0.0f)),
          h(std::max(area.getHeight() - 2.0f, 0.0f)),
          cx(x0 + w / 2.0f),
          cy(y0 + h / 2.0f)
    {
    }

    // The declaration order matters: members are initialised in this order, and cx and cy are
    // computed from x0, y0, w and h.
    float x0, y0, w, h, cx, cy;
};

void drawPads(juce::Graphics& g, const IconBox& b)
{
    // Sized from the width alone, so the squares stay square in any area.
    const float side = 0.4f * b.w;
    const float gap = 0.16f * b.w;
    // Two sides and one gap make 0.96 of the width, centred on the box: with w 25 the sides are
    // 10, the gap 4, and the block starts 12 left of the centre.
    const float left = b.cx - side - gap / 2.0f;
    const float top = b.cy - side - gap / 2.0f;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            g.fillRoundedRectangle(left + (float) column * (side + gap), top + (float) row * (side + gap), side, side,
                                   2.2f);
}

void drawSteps(juce::Graphics& g, const IconBox& b)
{
    const float barWidth = 0.13f * b.w;
    // The tallest bar is 0.78 of the height, so a foot 0.39 below the centre centres that bar
    // vertically; the shorter ones share its foot.
    const float bottom = b.cy + 0.39f * b.h;
    const float offsets[] = { -1.5f, -0.5f, 0.5f, 1.5f };
    const float heights[] = { 0.5f, 0.9f, 0.62f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        const float height = heights[i] * 0.78f * b.h;
        const float centre = b.cx + offsets[i] * 0.26f * b.w;
        g.fillRoundedRectangle(centre - barWidth / 2.0f, bottom - height, barWidth, height, 1.4f);
    }
}

void drawPiano(juce::Graphics& g, const IconBox& b)
{
    // Taking 0.16 of the height off the top and 0.32 off in total leaves the outline vertically
    // centred.
    const juce::Rectangle<float> outline(b.x0, b.y0 + 0.16f * b.h, b.w, std::max(b.h - 0.32f * b.h, 0.0f));
    g.drawRoundedRectangle(outline, 2.0f, 1.2f);
    const float dividers[] = { b.x0 + b.w / 4.0f, b.x0 + b.w / 2.0f, b.x0 + 3.0f * b.w / 4.0f };
    for (const float x : dividers)
        g.drawLine(x, outline.getY(), x, outline.getBottom(), 1.0f);
    const float keyWidth = 0.13f * b.w;
    const float keyHeight = 0.56f * outline.getHeight();
    // The filled keys straddle the first and third dividers; the middle one stays a bare line.
    for (const float x : { dividers[0], dividers[2] })
        g.fillRect(x - keyWidth / 2.0f, outline.getY(), keyWidth, keyHeight);
}

void drawSequence(juce::Graphics& g, const IconBox& b)
{
    const float rows[] = { b.cy - 0.27f * b.h, b.cy, b.cy + 0.27f * b.h };
    const float blockLefts[] = { 0.22f, 0.42f, 0.22f };
    for (int i = 0; i < 3; ++i)
    {
        g.drawLine(b.x0 + 2.0f, rows[i], b.x0 + b.w - 2.0f, rows[i], 1.2f);
        // The block is 6 pixels high, so starting 3 above the row centres it on its line.
        g.fillRoundedRectangle(b.x0 + blockLefts[i] * b.w, rows[i] - 3.0f, 0.36f * b.w, 6.0f, 2.0f);
    }
}

void drawPool(juce::Graphics& g, const IconBox& b)
{
    constexpr float dot = 3.6f;
    for (const float fraction : { 0.22f, 0.5f, 0.78f })
    {
        const float y = b.y0 + fraction * b.h;
        g.fillEllipse(b.x0, y - dot / 2.0f, dot, dot);
        // The line starts 7 pixels in, which leaves 3.4 pixels clear after the 3.6 pixel dot at
        // any icon size.
        g.drawLine(b.x0 + 7.0f, y, b.x0 + b.w, y, 1.4f);
    }
}

void drawMixer(juce::Graphics& g, const IconBox& b)
{
    constexpr float knob = 6.0f;
    const float columns[] = { b.cx - 0.3f * b.w, b.cx, b.cx + 0.3f * b.w };
    const float knobs[] = { 0.34f, 0.62f, 0.46f };
    for (int i = 0; i < 3; ++i)
    {
        g.drawLine(columns[i], b.y0 + 1.0f, columns[i], b.y0 + b.h - 1.0f, 1.3f);
        const float y = b.y0 + knobs[i] * b.h;
        g.fillEllipse(columns[i] - knob / 2.0f, y - knob / 2.0f, knob, knob);
    }
}

void drawLive(juce::Graphics& g, const IconBox& b)
{
    juce::Path wave;
    for (int i = 0; i <= 8; ++i)
    {
        const float x = b.x0 + (float) i * b.w / 8.0f;
        // The sine is subtracted because y grows downwards, so the wave first rises. Nine points
        // reach a phase of 0.92 x 8 = 7.36, a little over one full period.
        const float y = b.cy - std::sin(0.92f * (float) i) * 0.32f * b.h;
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    g.strokePath(wave, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawBrowser(juce::Graphics& g, const IconBox& b)
{
    const juce::Rectangle<float> box(b.x0 + 1.0f, b.y0 + 2.0f, std::max(b.w - 2.0f, 0.0f),
                                     std::max(b.h - 4.0f, 0.0f));
    g.drawRoundedRectangle(box, 2.0f, 1.2f);
    const float titleBar = 0.28f * box.getHeight();
    g.drawLine(box.getX(), box.getY() + titleBar, box.getRight(), box.getY() + titleBar, 1.1f);
    constexpr float dot = 3.4f;
    // 1.7 is half the dot's 3.4, which centres the dots in the title bar; change both together.
    const float dotTop = box.getY() + titleBar / 2.0f - 1.7f;
    for (const float left : { 3.0f, 9.0f })
        g.fillEllipse(box.getX() + left, dotTop, dot, dot);
}
} // namespace

void drawNavIcon(juce::Graphics& g, Page page, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour(colour);
    const IconBox box(area);
    switch (page)
    {
        case Page::PADS: drawPads(g, box); break;
        case Page::STEPS: drawSteps(g, box); break;
        case Page::PIANO: drawPiano(g, box); break;
        case Page::SEQUENCE: drawSequence(g, box); break;
        case Page::POOL: drawPool(g, box); break;
        case Page::MIXER: drawMixer(g, box); break;
        case Page::LIVE: drawLive(g, box); break;
        case Page::BROWSER: drawBrowser(g, box); break;
        default: break;
    }
}

} // namespace nolk::desktop
