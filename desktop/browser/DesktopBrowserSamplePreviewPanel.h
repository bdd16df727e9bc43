#pragma once

#include "audio/samples/AudioFileProbeResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

// The browser's sample preview. Until it shows and plays samples it keeps the engine it was
// handed, the last sample it was given and whether the page is active, and counts how often it
// was asked to re-evaluate its timer.
class DesktopBrowserSamplePreviewPanel final : public juce::Component
{
public:
    DesktopBrowserSamplePreviewPanel() { setInterceptsMouseClicks(false, false); }

    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    void setUiActive(bool active) { uiActive = active; }
    bool isUiActive() const noexcept { return uiActive; }
    void updateTimerState() { ++timerStateUpdates; }

    void setSample(const juce::File& file, const audio::AudioFileProbeResult& probe, bool shouldAutoPlay)
    {
        sampleFile = file;
        sampleProbe = probe;
        autoPlay = shouldAutoPlay;
        ++samplesSet;
    }
    const juce::File& currentSampleFile() const noexcept { return sampleFile; }
    const audio::AudioFileProbeResult& currentSampleProbe() const noexcept { return sampleProbe; }
    bool autoPlayRequested() const noexcept { return autoPlay; }

    void paint(juce::Graphics&) override {}

    int timerStateUpdates = 0;
    int samplesSet = 0;

private:
    audio::PadAuditionEngine* auditionEngine = nullptr;
    juce::File sampleFile;
    audio::AudioFileProbeResult sampleProbe;
    bool autoPlay = false;
    bool uiActive = false;
};

} // namespace nolk::desktop
