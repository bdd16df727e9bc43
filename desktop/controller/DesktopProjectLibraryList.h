#pragma once

#include "desktop/settings/SettingsProjectListItem.h"
#include "desktop/shell/DesktopMainMenuTarget.h"

#include <vector>

namespace nolk::desktop
{

// The packages of a library folder: its direct child folders named "*.nolkstudio" (any case)
// that hold a package, in listing order, each marked loadable or not. A missing folder has none.
std::vector<SettingsProjectListItem> projectLibraryItems(const juce::File& libraryFolder);

// The same packages, newest first, for the "Load Recent" menu; never cut short. A package that
// cannot be loaded keeps its row (loading it says why) with "(CANNOT BE LOADED)" after its name.
std::vector<DesktopMainMenuTarget::RecentProjectMenuItem> recentProjectMenuItems(const juce::File& libraryFolder);

// Deletes a project the user removed from the list. Only a real package directly inside the
// library is deleted (the path itself no symbolic link, the library no parent reached through
// one); its contents are removed without following any link inside it. Anything else is
// refused and left untouched. True when the package is gone.
bool deleteLibraryPackage(const juce::File& libraryFolder, const juce::File& package);

} // namespace nolk::desktop
