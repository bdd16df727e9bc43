#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::audio
{
class PadAuditionEngine;
}
namespace nolk::runtime
{
class ProjectSession;
}
namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The POOL page of patterns. Until it is built it paints nothing and counts how often it was
// asked to read the pool again.
class DesktopPoolWorkspace final : public juce::Component
{
public:
    DesktopPoolWorkspace(ui::ThemeSettings&, runtime::ProjectSession&) { setInterceptsMouseClicks(false, false); }

    void syncFromSequencerState() { ++sequencerStateSyncs; }
    void setAuditionEngine(audio::PadAuditionEngine* engine) { auditionEngine = engine; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }

    void paint(juce::Graphics&) override {}

    int sequencerStateSyncs = 0;

private:
    audio::PadAuditionEngine* auditionEngine = nullptr;
};

} // namespace nolk::desktop
