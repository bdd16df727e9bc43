#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// One cell of the step grid. A press released inside within 6 px is a click; a drag of 7 px or
// more ends the press without one; a press held 500 ms is a long press, which may start a step
// move that the following drags and the release carry. The page writes the display flags.
class DesktopStepCellButton final : public juce::Button, private ui::ThemeListener, private juce::Timer
{
public:
    static constexpr double longPressMilliseconds = 500.0;

    DesktopStepCellButton(ui::ThemeSettings& theme, int row, int column);
    ~DesktopStepCellButton() override;

    std::function<void()> onClick;
    // True when a step move started.
    std::function<bool()> onLongPress;
    std::function<void(const juce::MouseEvent&)> onMoveDrag;
    std::function<void(const juce::MouseEvent&)> onMoveEnd;

    bool active = false;
    bool playhead = false;
    bool highlightedRow = false;
    bool inRange = true;
    bool moveSource = false;
    bool moveTarget = false;
    float velocityLevel = 1.0f;

    bool isPressed() const noexcept { return pressed; }
    bool isInMoveMode() const noexcept { return moveMode; }
    // Checks the long press now; the cell's own 30 Hz timer calls it while a press is held.
    void checkLongPress(double nowMilliseconds);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // The fill of the cell before its border, from the flags.
    juce::Colour fillColour(bool isMouseOver, bool isButtonDown) const;

private:
    void timerCallback() override;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool pressed = false;
    bool moveMode = false;
    bool pressConsumed = false;
    double pressTimeMs = 0.0;
};

} // namespace nolk::desktop
