#include "project/library/DirectoryReplacement.h"

#include "project/PackageFileSystem.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/TemporaryNames.h"

#include <vector>

namespace nolk::project
{
namespace
{
const juce::String backupInfix = ".backup-";

bool isHexDigits(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789abcdef");
}

DirectoryReplacementOutcome replaceThroughBackup(const juce::File& replacement, const juce::File& target,
                                                 const PackageFileSystem& fileSystem)
{
    const auto backup = childOf(target.getParentDirectory(), target.getFileName() + backupInfix + currentMillisecondsHex());

    if (! fileSystem.move(target, backup))
        return {};

    if (fileSystem.move(replacement, target))
    {
        syncFolder(target.getParentDirectory());
        backup.deleteRecursively();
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

    switch (fileSystem.exchange(replacement, target))
    {
        case PackageFileSystem::ExchangeOutcome::exchanged:
            // The old content now lies under the replacement's name.
            syncFolder(parent);
            replacement.deleteRecursively();
            return { true, {} };

        case PackageFileSystem::ExchangeOutcome::failed:
            return {};

        case PackageFileSystem::ExchangeOutcome::unsupported:
            break;
    }

    return replaceThroughBackup(replacement, target, fileSystem);
}

void restoreLoneBackup(const juce::File& target, const PackageFileSystem& fileSystem)
{
    if (target.getFullPathName().isEmpty() || entryKindOf(target) != EntryKind::missing)
        return;

    const auto prefix = target.getFileName() + backupInfix;
    std::vector<juce::File> backups;

    for (const auto& entry : folderEntries(target.getParentDirectory()))
        if (entry.getFileName().startsWith(prefix) && isHexDigits(entry.getFileName().substring(prefix.length()))
            && entryKindOf(entry) == EntryKind::folder)
            backups.push_back(entry);

    if (backups.size() == 1)
        fileSystem.move(backups.front(), target);
}

} // namespace nolk::project
