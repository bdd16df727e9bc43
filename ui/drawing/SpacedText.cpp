/*
 * Draws, measures and fits single lines in a horizontally widened font, and wraps longer text into
 * such lines. The nolk::ui functions end in one shared routine that clips and draws, and their
 * nolk::desktop namesakes forward to them. Measuring and drawing both widen the font through the
 * same function, so a measured width holds for the drawn text only at the same tracking. Callers
 * pass the font unwidened, since a font already widened would be widened again.
 */
#include "ui/drawing/SpacedText.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
void drawSpacedLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                    float tracking, juce::Justification justification, bool ellipsis = false)
{
    // Restores the clip region and the font when the function returns, so neither leaks into the
    // caller's later drawing.
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(area);
    g.setFont(spacedFont(font, tracking));
    g.drawText(text, area, justification, ellipsis);
}
} // namespace

float spacedTextWideningFactor(float tracking)
{
    // Written so that NaN, like 0 and below, widens nothing.
    return tracking > 0.0f ? 1.0f + std::min(tracking * 0.06f, 0.24f) : 1.0f;
}

juce::Font spacedFont(const juce::Font& font, float tracking)
{
    // Multiplies the scale the font already has instead of replacing it: a font at 0.9 with
    // tracking 2 becomes 0.9 x 1.12 = 1.008.
    return font.withHorizontalScale(font.getHorizontalScale() * spacedTextWideningFactor(tracking));
}

juce::Font fittedSpacedFont(juce::Font font, const juce::String& text, int maxWidth, float minimumScale,
                            float tracking)
{
    const auto minimum = font.getHeight() * minimumScale;
    // A minimumScale of 1 or more leaves no room to shrink, so the font comes back unchanged even
    // if the text is too wide.
    if (font.getHeight() <= minimum)
        return font;
    while (desktop::spacedTextWidth(font, text, tracking) > static_cast<float>(maxWidth))
    {
        font = font.withHeight(font.getHeight() - 0.5f);
        // Checked after the step, so the result may end just under the minimum: from 12 at scale
        // 0.8 the limit is 9.6, and the heights run 11.5, 11, 10.5, 10, 9.5.
        if (font.getHeight() <= minimum)
            break;
    }
    return font;
}

void drawLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking)
{
    drawSpacedLine(g, text, area, font, tracking, juce::Justification::centredLeft);
}

void drawCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking)
{
    drawSpacedLine(g, text, area, font, tracking, juce::Justification::centred);
}

void drawRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         const juce::Font& font, float tracking)
{
    drawSpacedLine(g, text, area, font, tracking, juce::Justification::centredRight);
}

void drawLeftSpacedName(juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking)
{
    drawSpacedLine(g, name, area, font, tracking, juce::Justification::centredLeft, true);
}

void drawCentredSpacedName(juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking)
{
    drawSpacedLine(g, name, area, font, tracking, juce::Justification::centred, true);
}

void drawTopRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, float tracking)
{
    drawSpacedLine(g, text, area, font, tracking, juce::Justification::topRight);
}

} // namespace nolk::ui

namespace nolk::desktop
{

void drawLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        const juce::Font& font, float tracking)
{
    ui::drawLeftSpacedText(g, text, area, font, tracking);
}

void drawCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking)
{
    ui::drawCentredSpacedText(g, text, area, font, tracking);
}

void drawRightSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         const juce::Font& font, float tracking)
{
    ui::drawRightSpacedText(g, text, area, font, tracking);
}

float spacedTextWidth(const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement line;
    line.addLineOfText(ui::spacedFont(font, tracking), text, 0.0f, 0.0f);
    // From glyph 0, with -1 for all the glyphs; true counts white space too, so leading and
    // trailing blanks add to the width.
    return line.getBoundingBox(0, -1, true).getWidth();
}

void drawTopLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           const juce::Font& font, float tracking, float lineSpacing)
{
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(area);

    juce::StringArray words;
    words.addTokens(text, " \t\r\n", {});
    words.removeEmptyStrings();

    // At least 1, so that the pen moves down with each line even for a tiny font or a zero
    // spacing.
    const int lineHeight = std::max(1, juce::roundToInt(lineSpacing * font.getHeight()));
    int penY = area.getY();
    juce::String line;
    // Draws the gathered words and moves the pen down, but leaves the line's text for the caller
    // to clear.
    const auto drawLine = [&] {
        drawLeftSpacedText(g, line, { area.getX(), penY, area.getWidth(), lineHeight }, font, tracking);
        penY += lineHeight;
    };

    for (const auto& word : words)
    {
        // A line is drawn only once the next word would overflow it. The test for an empty line
        // keeps a too wide first word from producing a blank line before it. Once the pen is past
        // the bottom, the remaining words just gather in the line and are never drawn.
        if (line.isNotEmpty() && spacedTextWidth(font, line + " " + word, tracking) > (float) area.getWidth()
            && penY < area.getBottom())
        {
            drawLine();
            line.clear();
        }
        line += line.isEmpty() ? word : " " + word;
    }
    if (line.isNotEmpty() && penY < area.getBottom())
        drawLine();
}

} // namespace nolk::desktop
