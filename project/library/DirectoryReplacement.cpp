#include "project/library/DirectoryReplacement.h"

#include "project/PackageFileSystem.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/FolderOwnerLock.h"
#include "project/library/SaveSideFolders.h"

namespace nolk::project
{
namespace
{
// Called once the new package is in place. Renamed before it is emptied: a removal cut short
// must never leave a half-emptied folder under a backup name, where recovery looks for the
// old project. If even the rename fails, the whole backup stays for recovery to remove.
void discardBackup(const juce::File& backup, const juce::File& target, const PackageFileSystem& fileSystem)
{
    const auto discarded = newStagingFolderFor(target);

    if (fileSystem.move(backup, discarded))
        fileSystem.removeTree(discarded);
}

DirectoryReplacementOutcome replaceThroughBackup(const juce::File& replacement, const juce::File& target,
                                                 const PackageFileSystem& fileSystem)
{
    const auto backup = newBackupFolderFor(target);

    if (! fileSystem.move(target, backup))
        return {};

    if (fileSystem.move(replacement, target))
    {
        syncFolder(target.getParentDirectory());
        discardBackup(backup, target, fileSystem);
        return { true, {} };
    }

    if (fileSystem.move(backup, target))
        return {};

    return { false, backup };
}
} // namespace

DirectoryReplacementOutcome replaceDirectoryAtomically(const juce::File& replacement, const juce::File& target,
                                                       const PackageFileSystem& fileSystem)
{
    const auto parent = target.getParentDirectory();

    if (entryKindOf(target) == EntryKind::missing)
    {
        const bool moved = fileSystem.move(replacement, target);
        syncFolder(parent);
        return { moved, {} };
    }

    const auto oldPackage = FolderOwnerLock::forSave(target);

    switch (fileSystem.exchange(replacement, target))
    {
        case PackageFileSystem::ExchangeOutcome::exchanged:
            // The old content now lies under the replacement's name.
            syncFolder(parent);
            fileSystem.removeTree(replacement);
            return { true, {} };

        case PackageFileSystem::ExchangeOutcome::failed:
            return {};

        case PackageFileSystem::ExchangeOutcome::unsupported:
            break;
    }

    return replaceThroughBackup(replacement, target, fileSystem);
}

} // namespace nolk::project
