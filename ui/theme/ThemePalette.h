#pragma once

#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemePalettePreset.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::ui
{

// One colour per role: a plain copyable value. A default palette is all
// transparent black; the presets fill every role.
class ThemePalette
{
public:
    ThemePalette() = default;

    // Every role at its DARK colour.
    static ThemePalette modernDefaults();
    // The preset's palette; a value outside the list gives the modern defaults.
    static ThemePalette preset(ThemePalettePreset preset);

    // The role's position in every palette, or themeColourRoleCount for a value
    // outside the list.
    static int indexOf(ThemeColourRole role) noexcept;

    // A role outside the list reads as transparent black and cannot be set.
    juce::Colour colour(ThemeColourRole role) const noexcept;
    void setColour(ThemeColourRole role, juce::Colour colour) noexcept;

    void resetToModernDefaults();
    bool hasAllRoles() const noexcept { return true; }

    // Equal when every colour is equal, alpha included.
    bool equals(const ThemePalette& other) const noexcept;
    bool operator==(const ThemePalette& other) const noexcept { return equals(other); }

    // Eight upper-case hex digits AARRGGBB, as the settings file keeps a colour.
    static juce::String colourToPersistentString(juce::Colour colour);
    // "#RRGGBB" in upper case, as the settings dialog shows a colour; no alpha.
    static juce::String colourToDisplayHex(juce::Colour colour);
    // Reads six (opaque RRGGBB) or eight (AARRGGBB) hex digits, trimmed, with an
    // optional leading "#". Leaves the colour untouched and returns false for
    // anything else.
    static bool parsePersistentColour(const juce::String& text, juce::Colour& colour);

private:
    std::array<juce::Colour, themeColourRoleCount> colours {};
};

} // namespace nolk::ui
