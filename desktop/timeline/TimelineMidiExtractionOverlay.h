#pragma once

// The modal card over the track area while audio clips are turned into MIDI: a title, the
// clip being analysed, a progress bar that sweeps while the job runs, and one button that
// cancels the running job or, once it ended, closes the card.
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class TimelineMidiExtractionOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    TimelineMidiExtractionOverlay(ui::ThemeSettings& theme, ui::UiTimerFactory timers, ui::UiClock clock);
    ~TimelineMidiExtractionOverlay() override;

    // Runs when CANCEL is pressed while the job runs.
    std::function<void()> onCancel;

    // Shows the card for a job that starts: "EXTRACT <mode>" and "Analysing <label>...".
    void open(const juce::String& modeName, const juce::String& label);
    // The job ended: the message, the CLOSE button, the failed look when it failed.
    void finish(const juce::String& message, bool failed);
    // Hides the card and forgets its state.
    void hideOverlay();

    bool isRunning() const noexcept { return running; }
    bool isFailed() const noexcept { return failed; }
    bool isCancelRequested() const noexcept { return cancelRequested; }
    const juce::String& titleText() const noexcept { return title; }
    const juce::String& messageText() const noexcept { return message; }
    SettingsUnderlineButton& button() noexcept { return actionButton; }

    // Layout, from the overlay's size.
    juce::Rectangle<int> panelBounds() const;
    juce::Rectangle<int> buttonBounds() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    void buttonClicked();

    ui::ThemeSettings& theme;
    ui::UiClock clock;
    SettingsUnderlineButton actionButton;
    std::unique_ptr<ui::UiTimer> frameTimer;
    juce::String title;
    juce::String message;
    bool running = false;
    bool cancelRequested = false;
    bool failed = false;
};

} // namespace nolk::desktop
