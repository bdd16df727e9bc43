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

// The card of a running stem separation by the outside service: a title, the status message,
// a progress bar and one button that asks the owner to cancel while the run goes on and
// closes the card once it has ended. It takes every click on its parent but no key.
class DesktopAiStemSeparationOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopAiStemSeparationOverlay(ui::ThemeSettings& theme);
    ~DesktopAiStemSeparationOverlay() override;

    std::function<void()> onCancel;

    void open(juce::String targetLabel, juce::String message);
    // The run has ended: a successful one fills the bar, a failed one keeps where it stopped.
    void finish(juce::String message, bool failed);

    juce::String titleText() const;

    struct Layout
    {
        juce::Rectangle<int> card;
        int innerX = 0;
        int innerWidth = 0;
        juce::Rectangle<int> button;
    };
    static Layout layoutFor(juce::Rectangle<int> bounds);

    juce::String targetLabel;
    juce::String message;
    double progress = 0.0;
    bool running = false;
    bool failed = false;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    void buttonClicked();
    void hideCard();

    ui::ThemeSettings& theme;

public:
    SettingsUnderlineButton cancelButton;
};

} // namespace nolk::desktop
