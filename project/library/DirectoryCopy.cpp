/*
 * Copies folder trees and prepares a package's standard folders. Both public copy functions check
 * that the source is a folder, then hand over to one recursive helper, which makes each
 * destination folder before filling it and sends every regular file through the given
 * PackageFileSystem. A false from any level passes straight up and ends the whole copy.
 */
#include "project/library/DirectoryCopy.h"

#include "project/PackageFileSystem.h"
#include "project/library/FolderEntries.h"

namespace nolk::project
{
namespace
{
bool copyEntries(const juce::File& source, const juce::File& destination, const PackageFileSystem& fileSystem,
                 const std::function<bool(const juce::File&)>& leaveOut = {})
{
    // createDirectory also succeeds when the path is a link to an existing folder, so the second
    // test refuses that case and nothing is written through the link.
    if (! destination.createDirectory().wasOk() || entryKindOf(destination) != EntryKind::folder)
        return false;

    for (const auto& entry : folderEntries(source))
    {
        if (leaveOut && leaveOut(entry))
            continue;
        const auto target = childOf(destination, entry.getFileName());

        switch (entryKindOf(entry))
        {
            case EntryKind::folder:
                // leaveOut is not passed down, so an entry deeper in the tree is copied even if
                // its name matches one left out at the top.
                if (! copyEntries(entry, target, fileSystem))
                    return false;
                break;

            case EntryKind::regularFile:
                if (! fileSystem.copyFile(entry, target))
                    return false;
                break;

            case EntryKind::symbolicLink:
            case EntryKind::other:
            case EntryKind::missing:
                // Skipped without failing the copy; missing covers an entry that vanished after
                // the folder was listed.
                break;
        }
    }

    return true;
}
} // namespace

bool copyDirectoryContents(const juce::File& source, const juce::File& destination, const PackageFileSystem& fileSystem)
{
    // The folder named by the caller may itself be reached through a link; nothing below it is.
    return source.isDirectory() && copyEntries(source, destination, fileSystem);
}

bool copyDirectoryContents(const juce::File& source, const juce::File& destination, const PackageFileSystem& fileSystem,
                           const std::function<bool(const juce::File& entry)>& leaveOut)
{
    return source.isDirectory() && copyEntries(source, destination, fileSystem, leaveOut);
}

bool ensureRequiredPackageDirectories(const juce::File& package)
{
    if (! package.createDirectory().wasOk())
        return false;

    for (const auto* name : { "assets", "previews", "renders" })
        if (! package.getChildFile(name).createDirectory().wasOk())
            return false;

    return true;
}

} // namespace nolk::project
