#pragma once

#include <juce_core/juce_core.h>

namespace nolk::ui
{

// The built-in palettes. DARK is the modern defaults; the other three are
// expanded from small colour records.
enum class ThemePalettePreset : int
{
    dark,
    light,
    dark2,
    light2,
};

// "dark", "light", "dark2", "light2"; "dark" for a value outside the list.
const char* themePalettePresetId(ThemePalettePreset preset) noexcept;

// "DARK", "LIGHT", "DARK 2", "LIGHT 2"; "DARK" for a value outside the list.
const char* themePalettePresetLabel(ThemePalettePreset preset) noexcept;

// Accepts an id in any case, with blanks around it and with blanks, "_" or "-"
// inside ("LIGHT 2", "light_2"). Leaves the preset untouched and returns false
// for any other text.
bool themePalettePresetFromId(const juce::String& text, ThemePalettePreset& preset);

} // namespace nolk::ui
