#include "ui/drawing/FittedLine.h"

#include "ui/drawing/SpacedText.h"

#include <algorithm>

namespace nolk::ui
{

namespace
{
juce::String fittedLineEllipsis()
{
    return juce::String::charToString(0x2026);
}

bool fitsWidth(const juce::Font& font, const juce::String& text, int width, float tracking)
{
    return desktop::spacedTextWidth(font, text, tracking) <= static_cast<float>(width);
}

// The longest cut of the text that fits, `cut(characters)` keeping that many of its characters:
// the width grows with the characters kept, so the most that fit are found by halving. Empty
// when not even the cut keeping none fits.
template <typename Cut>
juce::String longestFittingCut(const juce::Font& font, const juce::String& text, int width, float tracking, Cut&& cut)
{
    if (!fitsWidth(font, cut(0), width, tracking))
        return {};
    int fitting = 0;
    int tooMany = text.length();
    while (tooMany - fitting > 1)
    {
        const auto middle = (fitting + tooMany) / 2;
        if (fitsWidth(font, cut(middle), width, tracking))
            fitting = middle;
        else
            tooMany = middle;
    }
    return cut(fitting);
}

// The font shrunk in steps until the text fits whole, else the smallest step and no text.
FittedLine shrunkToFit(const juce::Font& font, const juce::String& text, int width, float tracking, float minimumScale)
{
    FittedLine fitted { font, text };
    if (text.isEmpty() || fitsWidth(font, text, width, tracking))
        return fitted;
    const auto height = font.getHeight();
    const auto smallest = std::max(height * minimumScale, std::min(height, fittedLineSmallestHeight));
    for (int step = 1; height * (1.0f - 0.05f * static_cast<float>(step)) >= smallest - 0.001f; ++step)
    {
        fitted.font = font.withHeight(height * (1.0f - 0.05f * static_cast<float>(step)));
        if (fitsWidth(fitted.font, text, width, tracking))
            return fitted;
    }
    fitted.text.clear();
    return fitted;
}
} // namespace

FittedLine fitLine(const juce::Font& font, const juce::String& text, int width, float tracking, float minimumScale)
{
    auto fitted = shrunkToFit(font, text, width, tracking, minimumScale);
    // The ellipsis and the longest end of the text that fit, a blank after the ellipsis dropped.
    if (fitted.text.isEmpty() && text.isNotEmpty())
        fitted.text = longestFittingCut(fitted.font, text, width, tracking, [&](int characters) {
            return fittedLineEllipsis() + text.getLastCharacters(characters).trimStart();
        });
    return fitted;
}

FittedLine fitLineKeepingStart(const juce::Font& font, const juce::String& text, const juce::String& tail, int width,
                               float tracking, float minimumScale)
{
    auto fitted = shrunkToFit(font, text + tail, width, tracking, minimumScale);
    // The longest start of the text that fits before the ellipsis and the tail, a blank before
    // the ellipsis dropped.
    if (fitted.text.isEmpty() && (text + tail).isNotEmpty())
        fitted.text = longestFittingCut(fitted.font, text, width, tracking, [&](int characters) {
            return text.substring(0, characters).trimEnd() + fittedLineEllipsis() + tail;
        });
    return fitted;
}

FittedLine fitFirstWhole(const juce::Font& font, const juce::StringArray& choices, int width, float tracking,
                         float minimumScale)
{
    for (const auto& choice : choices)
    {
        auto fitted = fitLine(font, choice, width, tracking, minimumScale);
        if (fitted.text == choice || &choice == &choices.getReference(choices.size() - 1))
            return fitted;
    }
    return { font, {} };
}

void drawFittedLine(juce::Graphics& g, const FittedLine& fitted, juce::Rectangle<int> area, float tracking,
                    juce::Justification justification)
{
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        drawCentredSpacedText(g, fitted.text, area, fitted.font, tracking);
    else if (justification.testFlags(juce::Justification::right))
        drawRightSpacedText(g, fitted.text, area, fitted.font, tracking);
    else
        drawLeftSpacedText(g, fitted.text, area, fitted.font, tracking);
}

void drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                    float tracking, juce::Justification justification, float minimumScale)
{
    drawFittedLine(g, fitLine(font, text, area.getWidth(), tracking, minimumScale), area, tracking, justification);
}

} // namespace nolk::ui
