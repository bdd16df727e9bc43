/*
 * Draws a rounded button whose chevron points down while laneShown is set and up otherwise, in
 * colours read from the theme at paint time.
 */
#include "ui/sequencer/PianoRollVelocityToggleButton.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::ui::sequencer
{

PianoRollVelocityToggleButton::PianoRollVelocityToggleButton(ThemeSettings& themeToUse)
    : juce::Button("Piano Roll Velocity"), theme(themeToUse)
{
    // The destructor takes this listener off again, so the theme must outlive the button.
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

PianoRollVelocityToggleButton::~PianoRollVelocityToggleButton()
{
    theme.removeListener(*this);
}

void PianoRollVelocityToggleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    // Half a pixel of inset keeps the one-pixel outline inside the bounds, and jmax stops a tiny
    // button from getting a negative size.
    const juce::Rectangle<float> box { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                       juce::jmax(0.0f, bounds.getWidth() - 1.0f),
                                       juce::jmax(0.0f, bounds.getHeight() - 1.0f) };
    const auto accent = theme.colour(ThemeColourRole::accent);
    auto fill = theme.colour(ThemeColourRole::navigationItemBackground);
    if (highlighted)
        fill = fill.interpolatedWith(accent, 0.10f);
    // Starts from the highlighted fill if there is one, so a pressed button under the mouse gets
    // both tints.
    if (down)
        fill = fill.interpolatedWith(accent, 0.18f);
    g.setColour(fill);
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(theme.colour(ThemeColourRole::border).interpolatedWith(accent, 0.24f));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);

    // Centres a 12 by 10 chevron: a 32 by 20 button puts its corner at 10, 5.
    const float ox = bounds.getX() + (bounds.getWidth() - 12.0f) * 0.5f;
    const float oy = bounds.getY() + (bounds.getHeight() - 10.0f) * 0.5f;
    juce::Path chevron;
    if (laneShown)
    {
        // y grows downwards, so the middle point at oy + 10 is the lowest.
        chevron.startNewSubPath(ox, oy);
        chevron.lineTo(ox + 6.0f, oy + 10.0f);
        chevron.lineTo(ox + 12.0f, oy);
    }
    else
    {
        chevron.startNewSubPath(ox, oy + 10.0f);
        chevron.lineTo(ox + 6.0f, oy);
        chevron.lineTo(ox + 12.0f, oy + 10.0f);
    }
    g.setColour(accent);
    g.strokePath(chevron, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace nolk::ui::sequencer
