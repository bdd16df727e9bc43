#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemePalette.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::ui
{

// The one live colour theme of the running application. Themed components keep
// a reference, register as listeners while they exist and ask for role colours
// whenever they paint. Message thread only.
class ThemeSettings
{
public:
    static constexpr const char* paletteVersionKey = "theme.paletteVersion";
    static constexpr const char* colourKeyPrefix = "theme.colour.";
    static constexpr int paletteVersion = 1;

    ThemeSettings();

    ThemeSettings(const ThemeSettings&) = delete;
    ThemeSettings& operator=(const ThemeSettings&) = delete;

    const ThemePalette& palette() const noexcept { return currentPalette; }
    juce::Colour colour(ThemeColourRole role) const noexcept { return currentPalette.colour(role); }

    // Each setter changes nothing and tells nobody when the value is already
    // current; otherwise it stores the value and notifies every listener once.
    void setPalette(ThemePalette palette);
    void setPalettePreset(ThemePalettePreset preset);
    void setColour(ThemeColourRole role, juce::Colour colour);
    void resetModernColours();

    // A listener is held at most once and is not owned.
    void addListener(ThemeListener& listener);
    void removeListener(ThemeListener& listener);

    // Reads the palette kept by saveTo. Any version other than the current one
    // gives the modern defaults; a missing or unreadable colour leaves that role
    // at its default.
    void loadFrom(const juce::PropertySet& properties);
    // Writes the version key and one key per role that differs from its modern
    // default, removing the others. Does not save the file.
    void saveTo(juce::PropertySet& properties) const;

    static juce::String colourKey(ThemeColourRole role);

private:
    void notifyThemeChanged();

    ThemePalette currentPalette;
    std::vector<ThemeListener*> listeners;
};

} // namespace nolk::ui
