#include "runtime/AssetRemovalAtSave.h"

#include "project/library/FolderEntries.h"

#include <algorithm>
#include <set>

namespace nolk::runtime
{
namespace
{
// The file a package-relative path names, as text: "assets//a.wav" and "assets/./a.wav" name
// "assets/a.wav".
juce::String packageFileNamed(const std::string& path)
{
    return juce::File("/package").getChildFile(juce::String::fromUTF8(path.c_str())).getFullPathName();
}

// Case is ignored so that a file system that ignores it never loses a file still named
// under another spelling.
bool namesSamePackageFile(const std::string& a, const std::string& b)
{
    return packageFileNamed(a).equalsIgnoreCase(packageFileNamed(b));
}

bool containsPackageFile(const std::vector<std::string>& paths, const std::string& path)
{
    return std::any_of(paths.begin(), paths.end(), [&path](const auto& p) { return namesSamePackageFile(p, path); });
}
} // namespace

void AssetRemovalAtSave::mark(const domain::AudioAssetReference& reference)
{
    if (reference.packageRelativeAssetPath.empty())
        return;

    const bool known = std::any_of(candidates.begin(), candidates.end(), [&reference](const auto& candidate) {
        return namesSamePackageFile(candidate.packageRelativeAssetPath, reference.packageRelativeAssetPath);
    });
    if (! known)
        candidates.push_back(reference);
}

std::vector<std::string> AssetRemovalAtSave::unreferencedPaths(std::vector<std::string> named,
                                                               const std::vector<juce::File>& packageRoots) const
{
    if (undoHistoryAssetPaths)
    {
        const auto history = undoHistoryAssetPaths();
        if (! history.has_value())
            return {};
        named.insert(named.end(), history->begin(), history->end());
    }

    // Every file the new package would carry: the packages' assets and the marked ones.
    std::vector<std::string> files;
    for (const auto& root : packageRoots)
        if (root.getFullPathName().isNotEmpty())
            for (const auto& entry : project::folderEntries(root.getChildFile("assets")))
                if (project::entryKindOf(entry) == project::EntryKind::regularFile)
                    files.push_back("assets/" + entry.getFileName().toStdString());
    for (const auto& marked : candidates)
        files.push_back(marked.packageRelativeAssetPath);

    std::set<juce::String> seen;
    for (const auto& path : named)
        seen.insert(packageFileNamed(path).toLowerCase());

    std::vector<std::string> unreferenced;
    for (const auto& file : files)
        if (seen.insert(packageFileNamed(file).toLowerCase()).second)
            unreferenced.push_back(file);

    return unreferenced;
}

void AssetRemovalAtSave::forgetRemoved(const std::vector<std::string>& removedPaths)
{
    // The undo step naming a mark still named somewhere may go later.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&removedPaths](const auto& candidate) {
                                        return containsPackageFile(removedPaths, candidate.packageRelativeAssetPath);
                                    }),
                     candidates.end());
}

} // namespace nolk::runtime
