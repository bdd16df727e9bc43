/*
 * Moves a package by a plain move where that works, and otherwise by copying it beside the
 * destination and moving the copy into place. The original is deleted last, so a failure before
 * then leaves it whole.
 */
#include "project/library/PackageMove.h"

#include "project/PackageFileSystem.h"
#include "project/library/DirectoryCopy.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderRemover.h"
#include "project/library/TemporaryNames.h"

#include <sys/stat.h>

namespace nolk::project
{
namespace
{
bool onSameVolume(const juce::File& first, const juce::File& second)
{
    struct stat firstStatus {};
    struct stat secondStatus {};

    // stat follows links, so a linked folder is judged by the volume it leads to.
    return ::stat(first.getFullPathName().toRawUTF8(), &firstStatus) == 0
           && ::stat(second.getFullPathName().toRawUTF8(), &secondStatus) == 0 && firstStatus.st_dev == secondStatus.st_dev;
}
} // namespace

bool movePackageTo(const juce::File& package, const juce::File& destination, const PackageFileSystem& fileSystem)
{
    const auto parent = destination.getParentDirectory();

    if (fileSystem.move(package, destination))
    {
        syncFolder(parent);
        return true;
    }

    if (onSameVolume(package, parent))
        return false;

    // Made in the destination's own parent, so that the final move need not cross volumes.
    const auto copy = makeTemporaryChild(parent, destination.getFileNameWithoutExtension() + ".importing");
    FolderRemover copyRemover(copy);

    if (! copyDirectoryContents(package, copy, fileSystem) || ! fileSystem.move(copy, destination))
        return false;

    copyRemover.release();
    syncFolder(parent);
    package.deleteRecursively();
    return true;
}

} // namespace nolk::project
