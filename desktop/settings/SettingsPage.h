#pragma once

namespace nolk::desktop
{

// The settings dialog's pages; the tab strip shows them in this order, at index value - 1.
enum class SettingsPage : int
{
    project = 1,
    audio = 2,
    stems = 3,
    midi = 4,
    ui = 5,
    vst = 6,
    shortcuts = 7,
    diagnostics = 8,
};

inline constexpr int settingsPageCount = 8;

// The page of a tab index, the index clamped to the eight tabs.
SettingsPage settingsPageForSelectorIndex(int index) noexcept;
// The tab of a page: value - 1 for AUDIO to DIAG, 0 for anything else.
int settingsSelectorIndexForPage(SettingsPage page) noexcept;

} // namespace nolk::desktop
