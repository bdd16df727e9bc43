#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// The footer's MIDI monitor: one line, the last message or learn result. It repaints only
// when the line changes, so a stream of equal messages costs nothing.
class DesktopMidiFooterMonitor final : public juce::Component
{
public:
    DesktopMidiFooterMonitor();

    // An empty text shows "NO SIGNAL".
    void setMidiText(juce::String text);
    const juce::String& midiText() const noexcept { return text; }
    // How often a changed text asked for a repaint.
    int repaintRequestCount() const noexcept { return repaintRequests; }

    void paint(juce::Graphics& g) override;

private:
    juce::String text { "NO SIGNAL" };
    int repaintRequests = 0;
};

} // namespace nolk::desktop
