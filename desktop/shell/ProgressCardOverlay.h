#pragma once

// The modal card over a page while a long job runs on a worker (audio clips turned into MIDI,
// audio imported): a title, what is being worked on, a progress bar that fills with the job's
// fraction or sweeps while it has none, and one button that cancels the running job or, once
// it ended, closes the card.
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

class ProgressCardOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    ProgressCardOverlay(ui::ThemeSettings& theme, ui::UiTimerFactory timers, ui::UiClock clock);
    ~ProgressCardOverlay() override;

    // Runs when CANCEL is pressed while the job runs.
    std::function<void()> onCancel;

    // Shows the card for a job that starts, its bar sweeping; CANCEL shows `cancellingMessage`.
    void open(const juce::String& title, const juce::String& message, const juce::String& cancellingMessage);
    // The running job's fraction done (0..1; below 0 the bar sweeps again) and, when not empty,
    // a new message. Ignored once cancelling or finished.
    void setProgress(double fraction, const juce::String& message = {});
    // The job ended: the message, the CLOSE button, the failed look when it failed.
    void finish(const juce::String& message, bool failed);
    // Hides the card and forgets its state.
    void hideOverlay();

    bool isRunning() const noexcept { return running; }
    bool isFailed() const noexcept { return failed; }
    bool isCancelRequested() const noexcept { return cancelRequested; }
    const juce::String& titleText() const noexcept { return title; }
    const juce::String& messageText() const noexcept { return message; }
    double progressFraction() const noexcept { return fraction; }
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
    juce::String cancellingText;
    double fraction = -1.0;
    bool running = false;
    bool cancelRequested = false;
    bool failed = false;
};

} // namespace nolk::desktop
