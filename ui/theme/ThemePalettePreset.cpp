/*
 * Keeps each preset's id and label in one table, which serves both the lookups by preset and the
 * search by text.
 */
#include "ui/theme/ThemePalettePreset.h"

#include <array>

namespace nolk::ui
{
namespace
{
struct PresetNames
{
    ThemePalettePreset preset;
    const char* id;
    const char* label;
};

// Rows must stay in enum order, because namesOf uses the enum value as the index.
constexpr std::array<PresetNames, 4> presetNames { {
    { ThemePalettePreset::dark, "dark", "DARK" },
    { ThemePalettePreset::light, "light", "LIGHT" },
    { ThemePalettePreset::dark2, "dark2", "DARK 2" },
    { ThemePalettePreset::light2, "light2", "LIGHT 2" },
} };

const PresetNames& namesOf(ThemePalettePreset preset) noexcept
{
    // A negative value becomes a huge unsigned one, so one upper bound check covers both ends.
    const auto index = static_cast<unsigned>(preset);
    return index < presetNames.size() ? presetNames[index] : presetNames[0];
}
} // namespace

const char* themePalettePresetId(ThemePalettePreset preset) noexcept
{
    return namesOf(preset).id;
}

const char* themePalettePresetLabel(ThemePalettePreset preset) noexcept
{
    return namesOf(preset).label;
}

bool themePalettePresetFromId(const juce::String& text, ThemePalettePreset& preset)
{
    // "LIGHT 2" and "light_2" both become "light2"; an id in the table must be lower case without
    // separators to match.
    const auto key = text.trim().toLowerCase().removeCharacters(" ").removeCharacters("_").removeCharacters("-");
    for (const auto& names : presetNames)
    {
        if (key == names.id)
        {
            preset = names.preset;
            return true;
        }
    }
    return false;
}

} // namespace nolk::ui
