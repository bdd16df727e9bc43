#pragma once

#include "audio/engine/MixerMeterSnapshot.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/MidiMappedParameter.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// The MIXER page. Until its strips are built it paints nothing, keeps what its owner handed it
// and counts how often it re-read the mixer values.
class DesktopMixerWorkspace final : public juce::Component, private juce::Timer
{
public:
    DesktopMixerWorkspace(ui::ThemeSettings&, runtime::ProjectSession&) { setInterceptsMouseClicks(false, false); }

    std::function<void(runtime::MixerInsertTarget, juce::String title)> onOpenInsertChooser;
    std::function<void(runtime::MixerInsertTarget, juce::String title, std::string effectId)> onOpenInsertEditor;
    std::function<void(runtime::MixerInsertTarget, juce::String title, std::string effectId)> onOpenInsertChanger;
    std::function<void(juce::String name)> onBeginProjectUndoGesture;
    std::function<void()> onFinishProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGesture;
    std::function<void(DesktopAutomationFocusRequest)> onFocusAutomationLane;
    std::function<void(domain::MidiMappedParameter)> onMidiLearnRequested;

    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    // Its meters run at 24 Hz while it has an engine and shows; without one they read nothing.
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    bool meterTimerRunning() const { return isTimerRunning(); }
    const audio::MixerMeterSnapshot& meterValues() const noexcept { return meters; }
    void visibilityChanged() override { applyMeterTimerRule(); }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }

    // The values follow automation played at this tick; a change re-reads them.
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick)
    {
        if (tick == automationPlaybackTick)
            return;
        automationPlaybackTick = tick;
        refreshMixerValues();
    }
    std::optional<std::int64_t> getAutomationPlaybackTick() const { return automationPlaybackTick; }
    void refreshMixerValues() { ++mixerValueRefreshes; }

    void paint(juce::Graphics&) override {}

    int mixerValueRefreshes = 0;

private:
    void applyMeterTimerRule();
    void timerCallback() override;

    audio::MixerMeterSnapshot meters {};
    ui::DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::optional<std::int64_t> automationPlaybackTick;
};

} // namespace nolk::desktop
