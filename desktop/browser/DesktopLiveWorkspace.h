#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::audio
{
class PadAuditionEngine;
}
namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The LIVE page of performance effects. Until it is built it paints nothing.
class DesktopLiveWorkspace final : public juce::Component
{
public:
    explicit DesktopLiveWorkspace(ui::ThemeSettings&) { setInterceptsMouseClicks(false, false); }

    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }

    void paint(juce::Graphics&) override {}

private:
    audio::PadAuditionEngine* auditionEngine = nullptr;
};

} // namespace nolk::desktop
