/*
 * Draws each icon from fractions of the given rectangle, so shapes scale with it while stroke
 * widths and corner radii stay fixed. The functions share no state but the graphics context, whose
 * colour they change and don't restore.
 */
#include "desktop/browser/BrowserIcons.h"

namespace nolk::desktop
{

void BrowserIcons::drawFolderIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    const auto tabHeight = 0.34f * r.getHeight();
    // Tab and body share one path, so the faint fill doesn't darken where they overlap. At height
    // 20 the tab is 6.8 high and the body runs from 5.1 to 21.7.
    juce::Path folder;
    folder.addRoundedRectangle(r.getX(), r.getY(), 0.56f * r.getWidth(), tabHeight, 1.5f);
    folder.addRoundedRectangle(r.getX(), r.getY() + 0.75f * tabHeight, r.getWidth(),
                               r.getHeight() - 0.5f * tabHeight, 2.0f);
    g.setColour(colour.withAlpha(0.18f));
    g.fillPath(folder);
    g.setColour(colour);
    g.strokePath(folder, juce::PathStrokeType(1.4f));
}

void BrowserIcons::drawAudioIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    const auto at = [&r](float fx, float fy) {
        return juce::Point<float>(r.getX() + fx * r.getWidth(), r.getY() + fy * r.getHeight());
    };
    const juce::PathStrokeType stroke(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path stem;
    stem.startNewSubPath(at(0.7f, 0.14f));
    stem.lineTo(at(0.7f, 0.75f));
    juce::Path flag;
    flag.startNewSubPath(at(0.7f, 0.14f));
    flag.lineTo(at(0.34f, 0.25f));
    flag.lineTo(at(0.34f, 0.84f));
    g.setColour(colour);
    g.strokePath(stem, stroke);
    g.strokePath(flag, stroke);
    // This is the ellipse's top-left corner, not its centre. The head reaches 0.40 across and 0.92
    // down, so the flag path's end at (0.34, 0.84) lies inside it.
    const auto head = at(0.04f, 0.66f);
    g.fillEllipse(head.x, head.y, 0.36f * r.getWidth(), 0.26f * r.getHeight());
}

void BrowserIcons::drawKeyboardIcon(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    const auto k = r.reduced(0.04f * r.getWidth(), 0.14f * r.getHeight());
    g.setColour(colour.withAlpha(0.16f));
    g.fillRoundedRectangle(k, 2.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(k, 2.0f, 1.3f);
    const auto keyWidth = k.getWidth() / 5.0f;
    for (int j = 1; j <= 4; ++j)
        g.fillRect(k.getX() + static_cast<float>(j) * keyWidth, k.getCentreY(), 1.0f, k.getBottom() - k.getCentreY());
    const auto blackWidth = 0.46f * keyWidth;
    for (const int line : { 1, 2, 4 })
        g.fillRoundedRectangle(k.getX() + static_cast<float>(line) * keyWidth - blackWidth / 2.0f, k.getY(), blackWidth,
                               0.46f * k.getHeight(), 1.0f);
}

} // namespace nolk::desktop
