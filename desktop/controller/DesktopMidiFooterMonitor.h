#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The footer's MIDI monitor: one line, the last message or learn result. It repaints only
// when the line changes, so a stream of equal messages costs nothing. The mode bar's MIDI
// toggle shows and hides the line; mouse clicks pass through to what lies below.
class DesktopMidiFooterMonitor final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopMidiFooterMonitor(ui::ThemeSettings& theme);
    ~DesktopMidiFooterMonitor() override;

    // An empty text shows "NO SIGNAL".
    void setMidiText(juce::String text);
    const juce::String& midiText() const noexcept { return text; }
    // How often a changed text asked for a repaint.
    int repaintRequestCount() const noexcept { return repaintRequests; }

    void setShown(bool shouldShow);
    bool isShown() const noexcept { return shown; }
    // Whether paint draws the line: shown, at least 30 px high and 72 px wide.
    bool drawsText() const noexcept;

    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String text { "NO SIGNAL" };
    bool shown = false;
    int repaintRequests = 0;
};

} // namespace nolk::desktop
