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

// The card over the settings dialog while a render runs: what is being rendered, a bar with its
// percentage, the time spent and, once the files done allow it, the time left. It has no
// controls; the render command writes the three progress fields and repaints it.
class RenderProgressOverlay final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    explicit RenderProgressOverlay(ui::ThemeSettings& theme);
    ~RenderProgressOverlay() override;

    // Restarts the counts and the clock, shows the card and ticks four times a second.
    void open(int totalFiles, juce::String statusText);
    // A progress report of the render: total at least 1, completed held to 0..total, a blank
    // text keeps the last one.
    void setProgress(int completed, int total, juce::String text);
    // Stops the ticking and hides the card.
    void finish();

    // "Elapsed 00:30", with "   ETA 01:30" once the fraction done lies inside 2..98 %.
    juce::String timeStatusText() const;
    // Minutes and seconds, two digits each; negative counts as 0, minutes are not capped.
    static juce::String formatDuration(double seconds);

    // The card and the text column for a size.
    static juce::Rectangle<int> cardBounds(juce::Rectangle<int> bounds);
    static juce::Rectangle<int> textColumn(juce::Rectangle<int> bounds);
    // The fraction done, 0..1.
    float fraction() const noexcept;
    juce::String percentText() const;

    bool isTicking() const { return isTimerRunning(); }

    juce::String statusText { "Preparing render" };
    int completedFiles = 0;
    int totalFiles = 1;
    double startTimeMs = 0.0;
    // The high-resolution millisecond counter; tests give their own.
    std::function<double()> millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { repaint(); }

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
