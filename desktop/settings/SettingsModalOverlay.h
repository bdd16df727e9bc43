#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// One overlay of the settings dialog (colour editor, confirmations, shortcut editor, phone
// import, render dialog, render progress) in its least form: it lies over the dialog's panel,
// opens and hides, and shows its name on a card. Each gets its rows with its own page's work.
class SettingsModalOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    SettingsModalOverlay(ui::ThemeSettings& theme, const juce::String& caption);
    ~SettingsModalOverlay() override;

    // Shows it in front of the dialog's other children.
    void open();
    const juce::String& caption() const noexcept { return captionText; }

    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String captionText;
};

} // namespace nolk::desktop
