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

// The ellipsis and the longest end of the text that fit, a blank after the ellipsis dropped.
juce::String keepTheEnd(const juce::Font& font, const juce::String& text, int width, float tracking)
{
    const auto withEnd = [&](int characters) {
        return fittedLineEllipsis() + text.getLastCharacters(characters).trimStart();
    };
    if (!fitsWidth(font, fittedLineEllipsis(), width, tracking))
        return {};
    // The width grows with the characters kept: the most that fit, by halving.
    int fitting = 0;
    int tooMany = text.length();
    while (tooMany - fitting > 1)
    {
        const auto middle = (fitting + tooMany) / 2;
        if (fitsWidth(font, withEnd(middle), width, tracking))
            fitting = middle;
        else
            tooMany = middle;
    }
    return withEnd(fitting);
}
} // namespace

FittedLine fitLine(const juce::Font& font, const juce::String& text, int width, float tracking, float minimumScale)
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
    fitted.text = keepTheEnd(fitted.font, text, width, tracking);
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
