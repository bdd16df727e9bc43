#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// A full-width row with a check box, a title, an optional description and its "ON" / "OFF"
// state. A click flips the state and reports the new one once through onToggle; setOn shows a
// stored state and reports nothing.
class SettingsToggleRow final : public juce::Button, private ui::ThemeListener
{
public:
    SettingsToggleRow(ui::ThemeSettings& theme, juce::String title, juce::String description);
    ~SettingsToggleRow() override;

    std::function<void(bool)> onToggle;

    void setOn(bool shouldBeOn);
    bool isOn() const noexcept { return on; }
    const juce::String& title() const noexcept { return titleText; }
    const juce::String& description() const noexcept { return descriptionText; }

    // Where the title is drawn: the full inner height when the description is blank.
    juce::Rectangle<int> titleArea() const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String titleText;
    juce::String descriptionText;
    bool on = false;
};

} // namespace nolk::desktop
