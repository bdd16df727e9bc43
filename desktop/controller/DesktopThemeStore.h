#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

// Keeps the live theme in the user settings: loads it once the UI is built and
// saves the file after every later change.
class DesktopThemeStore final : private ui::ThemeListener
{
public:
    DesktopThemeStore(ui::ThemeSettings& theme, juce::PropertiesFile& settings);
    ~DesktopThemeStore() override;

    DesktopThemeStore(const DesktopThemeStore&) = delete;
    DesktopThemeStore& operator=(const DesktopThemeStore&) = delete;

    // Applies the stored palette; the change this causes is not written back.
    void load();

private:
    void themeChanged() override;

    ui::ThemeSettings& theme;
    juce::PropertiesFile& settings;
    bool loading = false;
};

} // namespace nolk::desktop
