#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/shell/DesktopPlaybackModeToggleButton.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

// STOP, PLAY, REC and LOOP and the playback-mode toggle. The buttons light from the session's
// transport state and the engine's song loop; clicks go to the session unless the owner's
// overrides take them. Two STOPs within 650 ms kill all audio at once.
class DesktopTransportFooter final : public juce::Component,
                                     private ui::ThemeListener,
                                     private runtime::ProjectSession::Listener
{
public:
    // Each override returns true when it handled the action.
    using ActionOverride = std::function<bool()>;
    // The owner's overrides of STOP, PLAY and REC; an empty one leaves its action to the session.
    struct ActionOverrides
    {
        ActionOverride stop;
        ActionOverride play;
        ActionOverride record;
    };
    using MillisecondClock = std::function<double()>;

    static constexpr double doubleStopWindowMs = 650.0;

    DesktopTransportFooter(ui::ThemeSettings& theme, runtime::ProjectSession& session,
                           MillisecondClock clock = [] { return juce::Time::getMillisecondCounterHiRes(); });
    ~DesktopTransportFooter() override;

    // Without an engine LOOP stays dark and does nothing.
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setActionOverrides(ActionOverrides overrides);
    // After LOOP flipped the engine's song loop.
    std::function<void()> onLoopChanged;

    void refresh();

    void clickStop();
    void clickPlay();
    void clickRecord();
    void clickLoop();

    // The five cells (STOP, PLAY, REC, LOOP, toggle) of a footer of this size.
    static std::array<juce::Rectangle<int>, 5> cellBounds(int width, int height);

    // What keeps the transport from sounding ("NO AUDIO DEVICE"), shown in a line above the
    // buttons; empty when the device plays. Repaints only when the text changes.
    void setDeviceProblem(const juce::String& text);
    const juce::String& deviceProblem() const noexcept { return deviceProblemText; }
    static constexpr int deviceProblemLineHeight = 13;

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    SettingsUnderlineButton stopButton;
    SettingsUnderlineButton playButton;
    SettingsUnderlineButton recordButton;
    SettingsUnderlineButton loopButton;
    DesktopPlaybackModeToggleButton playbackModeToggle;

private:
    void themeChanged() override { repaint(); }
    void projectTransportChanged(runtime::ProjectSession&) override { refresh(); }
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override { refresh(); }
    void projectSequencerChanged(runtime::ProjectSession&) override { refresh(); }

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    // The session's view of that engine, for the kill of a double STOP.
    std::optional<runtime::EngineSessionSequencer> engineSequencer;
    ActionOverrides actionOverrides;
    MillisecondClock millisecondClock;
    double lastStopMs = 0.0;
    juce::String deviceProblemText;
};

} // namespace nolk::desktop
