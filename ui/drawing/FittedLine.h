#pragma once

// One-line texts made to fit their width, as names must be told apart in small spaces: the font
// shrinks in steps of a twentieth of its height down to a minimum scale (and a smallest height
// still read easily); a text still too wide
// then gives up its start for an ellipsis, keeping its end, where names differ (the number of
// KICK 01 and KICK 02, the LOW of FILTER LOW PASS, the last folder of a path). Widths are those of
// the spaced text of SpacedText.h at the same tracking.
#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{

// Small enough to fit a pad tile's name at the smallest window, large enough to read; and never
// smaller than this many pixels (a smaller font stays as it is).
inline constexpr float fittedLineMinimumScale = 0.6f;
inline constexpr float fittedLineSmallestHeight = 6.5f;

struct FittedLine
{
    juce::Font font;
    // The text whole, or "…" followed by its end; empty when not even the ellipsis fits.
    juce::String text;
};

FittedLine fitLine(const juce::Font& font, const juce::String& text, int width, float tracking,
                   float minimumScale = fittedLineMinimumScale);

// As fitLine, for a title read from its start: a text still too wide at the smallest font keeps
// its start and ends in an ellipsis, and `tail` (a mark that must stay in view, such as " *" for
// unsaved changes) always follows it, whole.
FittedLine fitLineKeepingStart(const juce::Font& font, const juce::String& text, const juce::String& tail, int width,
                               float tracking, float minimumScale = fittedLineMinimumScale);

// The first of the choices that fits whole (as small as the font may go), else the last choice
// fitted as above: a longer and a shorter form of the same text ("2 BARS", "2").
FittedLine fitFirstWhole(const juce::Font& font, const juce::StringArray& choices, int width, float tracking,
                         float minimumScale = fittedLineMinimumScale);

// Draws the fitted text in one line, vertically centred, clipped to the area.
void drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                    float tracking, juce::Justification justification, float minimumScale = fittedLineMinimumScale);
void drawFittedLine(juce::Graphics& g, const FittedLine& fitted, juce::Rectangle<int> area, float tracking,
                    juce::Justification justification);

} // namespace nolk::ui
