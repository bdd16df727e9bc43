#include "desktop/controller/DesktopProjectLibraryList.h"

#include "project/ProjectLibraryService.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

namespace nolk::desktop
{

namespace
{
bool hasPackageExtension(const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase(".nolkstudio");
}

// Whether the package loads, as a load would check it. A package is read again only when its
// project.json changed, so listing the library (each time a menu opens) reads each once.
bool packageLoads(const juce::File& package)
{
    struct Checked
    {
        juce::Time modified;
        juce::int64 size = -1;
        bool loads = false;
    };
    // Message thread only, like every caller of the listing.
    static std::map<juce::String, Checked> checked;
    const auto projectJson = package.getChildFile("project.json");
    const auto modified = projectJson.getLastModificationTime();
    const auto size = projectJson.getSize();
    auto& entry = checked[package.getFullPathName()];
    if (entry.size != size || entry.modified != modified)
        entry = { modified, size, project::ProjectLibraryService().validatePackage(package, "load").ok };
    return entry.loads;
}

// The path with every link resolved, or an empty file when it cannot be resolved.
juce::File realPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(resolved));
}
} // namespace

std::vector<SettingsProjectListItem> projectLibraryItems(const juce::File& libraryFolder)
{
    std::vector<SettingsProjectListItem> items;
    if (!libraryFolder.isDirectory())
        return items;
    // Hidden folders included, links followed.
    for (const auto& entry : juce::RangedDirectoryIterator(libraryFolder, false, "*", juce::File::findDirectories))
    {
        const auto& child = entry.getFile();
        if (!hasPackageExtension(child)
            || project::ProjectLibraryService::identifyContainer(child) != project::ProjectContainerKind::packageFolder)
            continue;
        items.push_back({ child.getFileNameWithoutExtension(), child.getLastModificationTime(), child,
                          packageLoads(child) });
    }
    return items;
}

std::vector<DesktopMainMenuTarget::RecentProjectMenuItem> recentProjectMenuItems(const juce::File& libraryFolder)
{
    auto items = projectLibraryItems(libraryFolder);
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.lastModified > b.lastModified; });
    std::vector<DesktopMainMenuTarget::RecentProjectMenuItem> menuItems;
    menuItems.reserve(items.size());
    for (auto& item : items)
        menuItems.push_back({ item.loadable ? item.name : item.name + "  (CANNOT BE LOADED)", item.file });
    return menuItems;
}

bool deleteLibraryPackage(const juce::File& libraryFolder, const juce::File& package)
{
    const auto library = realPath(libraryFolder);
    if (library == juce::File() || package.isSymbolicLink() || !hasPackageExtension(package))
        return false;
    const auto resolved = realPath(package);
    if (resolved == juce::File() || resolved == library || resolved.getParentDirectory() != library
        || !hasPackageExtension(resolved)
        || project::ProjectLibraryService::identifyContainer(resolved) != project::ProjectContainerKind::packageFolder)
        return false;
    resolved.deleteRecursively(false);
    return !resolved.exists();
}

} // namespace nolk::desktop
