/*
 * Listens to the theme for as long as it lives, and saves each change it hears of unless its own
 * load() is running.
 */
#include "desktop/controller/DesktopThemeStore.h"

namespace nolk::desktop
{

DesktopThemeStore::DesktopThemeStore(ui::ThemeSettings& themeToKeep, juce::PropertiesFile& settingsFile)
    : theme(themeToKeep), settings(settingsFile)
{
    theme.addListener(*this);
}

DesktopThemeStore::~DesktopThemeStore()
{
    theme.removeListener(*this);
}

void DesktopThemeStore::load()
{
    // Has to be set before loadFrom(), which may call themeChanged() on its way; the setter
    // restores the flag on leaving.
    const juce::ScopedValueSetter<bool> whileLoading(loading, true);
    theme.loadFrom(settings);
}

void DesktopThemeStore::themeChanged()
{
    if (loading)
        return;
    theme.saveTo(settings);
    settings.saveIfNeeded();
}

} // namespace nolk::desktop
