#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The key column of a SHORTCUTS row: the action's shortcut text ("NONE" while it has none) in
// the accent colour; its owner opens the shortcut editor on a click.
class ShortcutKeyButton final : public juce::Button, private ui::ThemeListener
{
public:
    ShortcutKeyButton(ui::ThemeSettings& theme, juce::String text);
    ~ShortcutKeyButton() override;

    // The text, also as the accessibility title and description.
    void showText(const juce::String& text);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
};

} // namespace nolk::desktop
