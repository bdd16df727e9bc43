// The UI page's THEME section: the four palette preset buttons and which one is marked, the
// colour rows that open the colour editor, and RESET MODERN COLORS.
#include "desktop/settings/SettingsModal.h"

#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr int presetCount = 4;
}

void SettingsModal::createThemePalettePresetButtons()
{
    for (int preset = 0; preset < presetCount; ++preset)
    {
        auto button = std::make_unique<SettingsUnderlineButton>(
            theme, ui::themePalettePresetLabel(static_cast<ui::ThemePalettePreset>(preset)));
        button->setTextTracking(1.0f);
        button->onClick = [this, preset] { choosePalettePreset(preset); };
        uiContent.addAndMakeVisible(*button);
        themePalettePresetButtons.push_back(std::move(button));
    }
    syncActiveThemePalettePresetToCurrentTheme();
}

void SettingsModal::createColourRows()
{
    for (const auto role : settingsColourRowRoles())
    {
        auto row = std::make_unique<ColorRow>(theme, role);
        row->onClick = [this, role] { openColourEditor(role); };
        uiContent.addAndMakeVisible(*row);
        colourRows.push_back(std::move(row));
    }
}

void SettingsModal::layoutThemePalettePresetButtons(juce::Rectangle<int> area)
{
    const int each = (area.getWidth() - 24) / 4;
    int x = area.getX();
    int left = area.getWidth();
    for (std::size_t i = 0; i < themePalettePresetButtons.size() && i < presetCount; ++i)
    {
        const int width = std::max(0, std::min(each, left));
        if (auto& button = themePalettePresetButtons[i])
            button->setBounds(x, area.getY(), width, area.getHeight());
        x += width;
        left -= width;
        if (i + 1 < presetCount)
        {
            const int gap = std::max(0, std::min(8, left));
            x += gap;
            left -= gap;
        }
    }
}

void SettingsModal::refreshThemePalettePresetButtons()
{
    for (std::size_t i = 0; i < themePalettePresetButtons.size(); ++i)
        if (auto& button = themePalettePresetButtons[i])
        {
            const bool selected = static_cast<int>(i) == activeThemePalettePreset;
            if (button->isSelected() != selected)
                button->setSelected(selected);
        }
}

void SettingsModal::syncActiveThemePalettePresetToCurrentTheme()
{
    // A palette edited away from all four keeps the last choice marked.
    for (int preset = 0; preset < presetCount; ++preset)
        if (theme.palette().equals(ui::ThemePalette::preset(static_cast<ui::ThemePalettePreset>(preset))))
        {
            activeThemePalettePreset = preset;
            break;
        }
    refreshThemePalettePresetButtons();
}

void SettingsModal::choosePalettePreset(int preset)
{
    activeThemePalettePreset = preset;
    refreshThemePalettePresetButtons();
    const auto chosen = static_cast<ui::ThemePalettePreset>(preset);
    // The controller applies it with an undo step once it has one to record.
    if (onThemePalettePresetChosen)
    {
        onThemePalettePresetChosen(chosen);
        return;
    }
    theme.setPalettePreset(chosen);
    if (onThemeChanged)
        onThemeChanged();
}

void SettingsModal::openColourEditor(ui::ThemeColourRole role)
{
    colourEditor.setBounds(panelBounds());
    colourEditor.open(role);
}

void SettingsModal::resetColoursToModernDefaults()
{
    // Stored also when nothing changed, so the file matches what shows.
    theme.resetModernColours();
    if (onThemeChanged)
        onThemeChanged();
}

} // namespace nolk::desktop
