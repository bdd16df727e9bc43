/*
 * Tells a click, a drag and a long press apart for one grid cell, and paints the cell from its
 * display flags. A press starts a timer that polls for the long press; if the callback accepts it,
 * later drags and the release go to the move callbacks and no click follows. A refused long press
 * or a drag marks the press as consumed, which the release checks before it clicks.
 */
#include "desktop/patterns/DesktopStepCellButton.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

// Row and column count from 0 while the name counts from 1: row 0, column 3 becomes "Step 1.4".
DesktopStepCellButton::DesktopStepCellButton(ui::ThemeSettings& themeToUse, int row, int column)
    : juce::Button("Step " + juce::String(row + 1) + "." + juce::String(column + 1)), theme(themeToUse)
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

DesktopStepCellButton::~DesktopStepCellButton()
{
    stopTimer();
    // The theme is held by reference and called here, so it must outlive the cell.
    theme.removeListener(*this);
}

void DesktopStepCellButton::mouseDown(const juce::MouseEvent& event)
{
    pressed = true;
    moveMode = false;
    pressConsumed = false;
    pressTimeMs = juce::Time::getMillisecondCounterHiRes();
    // At 30 Hz the check runs about every 33 ms, so a long press is noticed slightly after its 500
    // ms are up.
    startTimerHz(30);
    juce::Button::mouseDown(event);
}

void DesktopStepCellButton::checkLongPress(double nowMilliseconds)
{
    // For a press at 1000 ms, a check at 1480 returns here and one at 1510 goes on.
    if (!pressed || moveMode || nowMilliseconds - pressTimeMs < longPressMilliseconds)
        return;
    stopTimer();
    // Cleared before the callback runs, so a check made during it returns at once. It is set again
    // only if a move starts; a missing callback counts as a refusal.
    pressed = false;
    if (onLongPress && onLongPress())
    {
        pressed = true;
        moveMode = true;
        repaint();
    }
    else
    {
        // The release of a long press that moved nothing does nothing either.
        pressConsumed = true;
    }
}

void DesktopStepCellButton::timerCallback()
{
    checkLongPress(juce::Time::getMillisecondCounterHiRes());
}

void DesktopStepCellButton::mouseDrag(const juce::MouseEvent& event)
{
    if (moveMode)
    {
        pressConsumed = true;
        if (onMoveDrag)
            onMoveDrag(event);
        return;
    }
    // The distance is a whole number, so 7 here and 6 in mouseUp leave no gap. The press stays
    // consumed even if the pointer comes back to where it started.
    if (event.getDistanceFromDragStart() >= 7)
    {
        stopTimer();
        pressed = false;
        moveMode = false;
        repaint();
        pressConsumed = true;
    }
    juce::Button::mouseDrag(event);
}

void DesktopStepCellButton::mouseUp(const juce::MouseEvent& event)
{
    // Both flags are copied before the reset, because the choice between move end, click and
    // nothing depends on how the press went.
    const bool wasMoving = moveMode;
    const bool consumed = pressConsumed;
    stopTimer();
    pressed = false;
    moveMode = false;
    repaint();
    juce::Button::mouseUp(event);
    if (wasMoving)
    {
        if (onMoveEnd)
            onMoveEnd(event);
        return;
    }
    // This onClick is the class's own member and hides the one in juce::Button, so the base class
    // does not call it and the cell must do so itself.
    if (!consumed && onClick && event.getDistanceFromDragStart() <= 6 && getLocalBounds().contains(event.getPosition()))
        onClick();
}

// Each blend works on the result of the one before, so flags add up and their order affects the
// colour. A cell out of range ignores them all.
juce::Colour DesktopStepCellButton::fillColour(bool isMouseOver, bool isButtonDown) const
{
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    auto fill = theme.colour(ui::ThemeColourRole::padBackground);
    if (!inRange)
        return fill.withAlpha(0.32f);
    if (highlightedRow)
        fill = fill.interpolatedWith(accent, 0.10f);
    if (active)
        fill = fill.interpolatedWith(accent, 0.12f + 0.34f * velocityLevel);
    if (isMouseOver && !active)
        fill = fill.interpolatedWith(accent, 0.10f);
    if (isButtonDown)
        fill = fill.interpolatedWith(accent, 0.18f);
    if (moveTarget)
        fill = fill.interpolatedWith(accent, 0.28f);
    if (moveSource)
        fill = fill.withAlpha(0.62f);
    return fill;
}

void DesktopStepCellButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> box { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                       std::max(bounds.getWidth() - 1.0f, 0.0f),
                                       std::max(bounds.getHeight() - 1.0f, 0.0f) };
    g.setColour(fillColour(isMouseOver, isButtonDown));
    g.fillRoundedRectangle(box, 4.0f);

    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    const auto border = theme.colour(ui::ThemeColourRole::padBorder);
    if (!inRange)
    {
        g.setColour(border.withAlpha(0.24f));
        g.drawRoundedRectangle(box, 4.0f, 1.0f);
        // Returns early, so a cell out of range shows neither the playhead nor the move marks.
        return;
    }
    if (active)
    {
        g.setColour(accent.withAlpha(0.62f));
        g.drawRoundedRectangle(box, 4.0f, 1.4f);
    }
    else
    {
        g.setColour(border);
        g.drawRoundedRectangle(box, 4.0f, 1.0f);
    }
    if (playhead)
    {
        g.setColour(accent.withAlpha(0.72f));
        const juce::Rectangle<float> inner { box.getX() + 2.0f, box.getY() + 2.0f,
                                             std::max(box.getWidth() - 4.0f, 0.0f),
                                             std::max(box.getHeight() - 4.0f, 0.0f) };
        g.drawRoundedRectangle(inner, 3.0f, 1.4f);
    }
    if (moveSource || moveTarget || moveMode)
    {
        // A target gets the stronger outline, even if the cell is also the source.
        g.setColour(accent.withAlpha(moveTarget ? 0.86f : 0.62f));
        g.drawRoundedRectangle(box.reduced(1.5f), 3.0f, 2.0f);
    }
}

} // namespace nolk::desktop
