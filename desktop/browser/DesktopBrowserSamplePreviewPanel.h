#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

// The browser's sample preview. Until it is built it keeps the engine it was handed and counts
// how often it was asked to re-evaluate its timer.
class DesktopBrowserSamplePreviewPanel final : public juce::Component
{
public:
    DesktopBrowserSamplePreviewPanel() { setInterceptsMouseClicks(false, false); }

    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    void updateTimerState() { ++timerStateUpdates; }

    void paint(juce::Graphics&) override {}

    int timerStateUpdates = 0;

private:
    audio::PadAuditionEngine* auditionEngine = nullptr;
};

} // namespace nolk::desktop
