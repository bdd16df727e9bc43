/*
 * Converts between a tab's index and its settings page, clamping an index that is out of range and
 * sending an unknown page to the first tab.
 */
#include "desktop/settings/SettingsPage.h"

#include <algorithm>
#include <array>

namespace nolk::desktop
{

SettingsPage settingsPageForSelectorIndex(int index) noexcept
{
    static constexpr std::array<SettingsPage, settingsPageCount> pages {
        SettingsPage::project, SettingsPage::audio,     SettingsPage::stems,       SettingsPage::midi,
        SettingsPage::ui,      SettingsPage::vst,       SettingsPage::shortcuts,   SettingsPage::diagnostics,
    };
    return pages[static_cast<std::size_t>(std::clamp(index, 0, settingsPageCount - 1))];
}

int settingsSelectorIndexForPage(SettingsPage page) noexcept
{
    const auto value = static_cast<int>(page);
    // STEMS (3) gives 2, while project (1), 0 or 9 give 0.
    return value >= 2 && value <= settingsPageCount ? value - 1 : 0;
}

} // namespace nolk::desktop
