#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The card shown once at start-up after the previous run ended uncleanly: the previous
// session's report id, the path of its kept session marker, a status line and five actions.
// It covers and dims its parent and takes every click; CONTINUE, Return and Escape close it
// without an action.
class DesktopCrashRecoveryOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopCrashRecoveryOverlay(ui::ThemeSettings& theme);
    ~DesktopCrashRecoveryOverlay() override;

    // Stores the texts, clears the status, takes the four actions (each may be empty) and
    // shows the card, grabbing the keyboard focus as soon as the window shows it.
    void open(juce::String reportId, juce::String sessionMarker, std::function<void()> onExportSupportBundle,
              std::function<void()> onOpenLogs, std::function<void()> onCopyReportId,
              std::function<void()> onStartSafeMode);
    // Hides the card and drops the four actions uncalled.
    void close();

    void layoutActionButtons(juce::Rectangle<int> row);
    juce::Rectangle<int> cardBounds() const;
    juce::Rectangle<int> innerBounds() const;
    juce::Rectangle<int> buttonRowBounds() const;
    bool isKeyboardFocusPending() const noexcept { return keyboardFocusPending; }

    juce::String reportId;
    juce::String sessionMarker;
    // The outcome of the last action; the owner writes it and repaints. Empty hides the line.
    juce::String statusText;

    SettingsUnderlineButton exportSupportBundleButton;
    SettingsUnderlineButton openLogsButton;
    SettingsUnderlineButton copyReportIdButton;
    SettingsUnderlineButton startSafeModeButton;
    SettingsUnderlineButton continueButton;

    std::function<void()> onExportSupportBundle;
    std::function<void()> onOpenLogs;
    std::function<void()> onCopyReportId;
    std::function<void()> onStartSafeMode;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    struct Rows
    {
        juce::Rectangle<int> heading, message, reportBox, status, buttons;
    };
    Rows rows() const;
    void themeChanged() override { repaint(); }
    void grabFocusNowOrLater();
    void attemptKeyboardFocus();

    // At start-up the window may not be on screen yet: the focus is tried again 1, 40 and 120 ms
    // later. Owned, so no attempt outlives the overlay or stays pending when the process ends.
    class FocusRetryTimer final : public juce::Timer
    {
    public:
        explicit FocusRetryTimer(DesktopCrashRecoveryOverlay& owner) : overlay(owner) {}
        void start();
        void timerCallback() override;

    private:
        static constexpr int attemptTimesMs[] { 1, 40, 120 };
        DesktopCrashRecoveryOverlay& overlay;
        std::size_t attempt = 0;
    };

    ui::ThemeSettings& theme;
    bool keyboardFocusPending = false;
    FocusRetryTimer focusRetryTimer { *this };
};

} // namespace nolk::desktop
