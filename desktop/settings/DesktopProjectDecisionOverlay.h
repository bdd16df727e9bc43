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

// The unsaved-changes question: CANCEL, a discard button and a save button. Each choice hides
// the overlay and drops both callbacks before running the chosen one, so that one may open
// the overlay again.
class DesktopProjectDecisionOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopProjectDecisionOverlay(ui::ThemeSettings& theme);
    ~DesktopProjectDecisionOverlay() override;

    void open(juce::String heading, juce::String message, juce::String discardCaption, juce::String saveCaption,
              std::function<void()> onDiscard, std::function<void()> onSave);

    // What the buttons and Escape do.
    void cancel();
    void chooseDiscard();
    void chooseSave();

    const juce::String& heading() const noexcept { return headingText; }
    const juce::String& message() const noexcept { return messageText; }
    // Whether a choice would still run something.
    bool isArmed() const noexcept { return onDiscard != nullptr || onSave != nullptr; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }
    std::function<void()> takeAndClose(std::function<void()>& chosen);

    ui::ThemeSettings& theme;
    juce::String headingText;
    juce::String messageText;

public:
    SettingsUnderlineButton cancelButton;
    SettingsUnderlineButton discardButton;
    SettingsUnderlineButton saveButton;

private:
    std::function<void()> onDiscard;
    std::function<void()> onSave;
};

} // namespace nolk::desktop
