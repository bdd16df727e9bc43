#pragma once

#include "desktop/shell/DesktopMainMenuTarget.h"

#include <vector>

namespace nolk::desktop
{

// One row of the main menu: an item, a separator, or one of the few items the
// application itself answers rather than the controller.
struct DesktopMainMenuEntry
{
    enum class Kind
    {
        controllerItem,
        separator,
        recentProjects,
        checkForUpdates,
        exit,
        userGuideEnglish,
        userGuidePolish,
    };

    Kind kind = Kind::controllerItem;
    int id = 0;
    const char* text = "";
    // The shortcut shown beside the item: one of the user's shortcut actions, or
    // a fixed text; neither for an item without a shortcut.
    int shortcutAction = -1;
    const char* fixedShortcut = nullptr;
    // Null means always enabled.
    bool (DesktopMainMenuTarget::*enabled)() const = nullptr;
    void (DesktopMainMenuTarget::*action)() = nullptr;
};

namespace mainMenuIds
{
inline constexpr int checkForUpdates = 7;
inline constexpr int exit = 8;
inline constexpr int noRecentProjects = 9;
inline constexpr int userGuideEnglish = 38;
inline constexpr int userGuidePolish = 39;
inline constexpr int firstRecentProject = 1000;
} // namespace mainMenuIds

// The rows of "File", "Edit", "View" and "Help", in the order they are shown.
const std::vector<DesktopMainMenuEntry>& mainMenuEntries(int topLevelMenuIndex);
inline constexpr int mainMenuCount = 4;

// The entry with that id in any menu, or null.
const DesktopMainMenuEntry* findMainMenuEntry(int id);

} // namespace nolk::desktop
