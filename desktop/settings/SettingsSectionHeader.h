#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

enum class SettingsHeaderTextAlign : int
{
    left = 0,
    centred = 1,
    right = 2,
};

// A section heading: the text in the secondary colour, fitted to the area's width, over a
// faint one-pixel rule along the area's bottom.
void drawSettingsSectionHeader(juce::Graphics& g, ui::ThemeSettings& theme, const juce::String& text,
                               juce::Rectangle<int> area, SettingsHeaderTextAlign align);

// The heading as a component of its own, left-aligned over its bounds.
class SettingsSectionHeader final : public juce::Component, private ui::ThemeListener
{
public:
    SettingsSectionHeader(ui::ThemeSettings& theme, juce::String text);
    ~SettingsSectionHeader() override;

    const juce::String& text() const noexcept { return heading; }
    void paint(juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String heading;
};

} // namespace nolk::desktop
