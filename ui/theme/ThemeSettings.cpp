#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

ThemeSettings::ThemeSettings() : currentPalette(ThemePalette::modernDefaults())
{
}

void ThemeSettings::setPalette(ThemePalette palette)
{
    if (palette.equals(currentPalette))
        return;
    currentPalette = palette;
    notifyThemeChanged();
}

void ThemeSettings::setPalettePreset(ThemePalettePreset preset)
{
    setPalette(ThemePalette::preset(preset));
}

void ThemeSettings::setColour(ThemeColourRole role, juce::Colour colour)
{
    if (ThemePalette::indexOf(role) >= themeColourRoleCount || currentPalette.colour(role) == colour)
        return;
    currentPalette.setColour(role, colour);
    notifyThemeChanged();
}

void ThemeSettings::resetModernColours()
{
    setPalette(ThemePalette::modernDefaults());
}

void ThemeSettings::addListener(ThemeListener& listener)
{
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end())
        listeners.push_back(&listener);
}

void ThemeSettings::removeListener(ThemeListener& listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), &listener), listeners.end());
}

// Listeners are called in the order they registered. The framework's listener
// list of this version walks backwards and can call a listener twice when an
// earlier one is removed during the pass, so the pass works on a copy instead:
// one removed meanwhile is skipped, one added meanwhile waits for the next pass.
void ThemeSettings::notifyThemeChanged()
{
    const auto pass = listeners;
    for (auto* listener : pass)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->themeChanged();
}

juce::String ThemeSettings::colourKey(ThemeColourRole role)
{
    return juce::String(colourKeyPrefix) + themeColourRoleId(role);
}

void ThemeSettings::loadFrom(const juce::PropertySet& properties)
{
    auto loaded = ThemePalette::modernDefaults();
    if (properties.getIntValue(paletteVersionKey, 0) == paletteVersion)
    {
        for (int index = 0; index < themeColourRoleCount; ++index)
        {
            const auto role = static_cast<ThemeColourRole>(index);
            auto colour = loaded.colour(role);
            if (ThemePalette::parsePersistentColour(properties.getValue(colourKey(role)), colour))
                loaded.setColour(role, colour);
        }
    }
    setPalette(loaded);
}

void ThemeSettings::saveTo(juce::PropertySet& properties) const
{
    properties.setValue(paletteVersionKey, paletteVersion);
    const auto defaults = ThemePalette::modernDefaults();
    for (int index = 0; index < themeColourRoleCount; ++index)
    {
        const auto role = static_cast<ThemeColourRole>(index);
        const auto colour = currentPalette.colour(role);
        if (colour == defaults.colour(role))
            properties.removeValue(colourKey(role));
        else
            properties.setValue(colourKey(role), ThemePalette::colourToPersistentString(colour));
    }
}

} // namespace nolk::ui
