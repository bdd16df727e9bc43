#include "project/library/InterruptedSaveRecovery.h"

#include "project/JsonProjectSerializer.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectAssetStore.h"
#include "project/json/AssetPathsInJson.h"
#include "project/json/JsonDocumentText.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/FolderOwnerLock.h"
#include "project/library/ProjectTextFile.h"
#include "project/library/SaveSideFolders.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::project
{
namespace
{
enum class Wholeness
{
    unreadable,
    missingFiles, // reads, but a file its project.json names is not there
    complete,
};

bool namesEveryFileItHolds(const juce::File& package, const juce::var& root)
{
    const ProjectAssetStore packageAssets(juce::File(), package);

    for (const auto& path : assetPathsNamedIn(root))
    {
        // A path that breaks the asset rule names no file of any copy.
        if (! domain::isPackageRelativeAssetPath(path))
            continue;

        domain::AudioAssetReference reference;
        reference.packageRelativeAssetPath = path;
        const auto file = packageAssets.resolveAsset(reference);

        if (file.getFullPathName().isEmpty() || entryKindOf(file) != EntryKind::regularFile)
            return false;
    }

    return true;
}

// A removal cut short deletes whole files, so a half-removed package lacks files rather than
// holding short ones: presence is what tells a complete copy.
Wholeness wholenessOf(const juce::File& package)
{
    if (! package.isDirectory() || entryKindOf(package.getChildFile("manifest.json")) != EntryKind::regularFile
        || entryKindOf(package.getChildFile("assets")) != EntryKind::folder)
        return Wholeness::unreadable;

    const auto text = readProjectTextFile(package.getChildFile("project.json"));
    const auto root = parseJsonObjectText(text);

    if (! root)
        return Wholeness::unreadable;

    try
    {
        JsonProjectSerializer().deserialize(text);
    }
    catch (const std::exception&)
    {
        return Wholeness::unreadable;
    }

    return namesEveryFileItHolds(package, *root) ? Wholeness::complete : Wholeness::missingFiles;
}

struct AbandonedFolder
{
    SaveSideFolder side;
    FolderOwnerLock lock;
};

// The newest complete backup, else the newest that reads; the folders come oldest first.
std::optional<std::size_t> bestBackup(const std::vector<AbandonedFolder>& abandoned)
{
    std::optional<std::size_t> readable;

    for (std::size_t i = abandoned.size(); i-- > 0;)
    {
        if (abandoned[i].side.kind != SaveSideFolder::Kind::backup)
            continue;

        const auto wholeness = wholenessOf(abandoned[i].side.folder);

        if (wholeness == Wholeness::complete)
            return i;

        if (wholeness == Wholeness::missingFiles && ! readable)
            readable = i;
    }

    return readable;
}
} // namespace

void recoverInterruptedSave(const juce::File& package, const PackageFileSystem& fileSystem)
{
    const auto sideFolders = saveSideFoldersOf(package);

    if (sideFolders.empty())
        return;

    // Held until the end, so that no save starts on them while they are judged and removed.
    std::vector<AbandonedFolder> abandoned;

    for (const auto& side : sideFolders)
        if (auto lock = FolderOwnerLock::forRecovery(side.folder); lock.holds())
            abandoned.push_back({ side, std::move(lock) });

    if (abandoned.empty())
        return;

    if (entryKindOf(package) == EntryKind::missing)
        if (const auto chosen = bestBackup(abandoned))
            if (fileSystem.move(abandoned[*chosen].side.folder, package))
            {
                syncFolder(package.getParentDirectory());
                abandoned.erase(abandoned.begin() + static_cast<std::ptrdiff_t>(*chosen));
            }

    if (wholenessOf(package) == Wholeness::unreadable)
        return;

    for (const auto& folder : abandoned)
        fileSystem.removeTree(folder.side.folder);
}

} // namespace nolk::project
