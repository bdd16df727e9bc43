/*
 * Carries out the disk steps of saving and importing through Linux calls, JUCE and the library's
 * copy functions. Swapping and moving share one renameat2 wrapper but treat a missing flag
 * differently: a swap reports it to the caller, a move falls back to a check and a plain rename.
 * The objects hold no state, so one shared instance serves the whole program.
 */
#include "project/PackageFileSystem.h"

#include "project/library/FileCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace nolk::project
{
namespace
{
bool isUnsupportedFlagError(int error)
{
    // These errors mean that the kernel or the file system does not know the requested flag, as
    // opposed to a rename that was tried and refused.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool renameWithFlags(const juce::File& from, const juce::File& to, unsigned int flags, int& error)
{
    if (::renameat2(AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(), flags) == 0)
        return true;

    // Copied at once, because a later library call may overwrite errno.
    error = errno;
    return false;
}
} // namespace

PackageFileSystem::~PackageFileSystem() = default;

PackageFileSystem::ExchangeOutcome PackageFileSystem::exchange(const juce::File& first, const juce::File& second) const
{
    int error = 0;

    if (renameWithFlags(first, second, RENAME_EXCHANGE, error))
        return ExchangeOutcome::exchanged;

    return isUnsupportedFlagError(error) ? ExchangeOutcome::unsupported : ExchangeOutcome::failed;
}

bool PackageFileSystem::move(const juce::File& from, const juce::File& to) const
{
    int error = 0;

    if (renameWithFlags(from, to, RENAME_NOREPLACE, error))
        return true;

    // An existing target gives EEXIST and ends here, so the fallback never runs against a name
    // known to be taken.
    if (! isUnsupportedFlagError(error))
        return false;

    // Without the flag the check and the rename are two steps; good enough on file systems
    // that lack it.
    struct stat status {};
    // lstat also finds a dangling symbolic link. Only ENOENT shows that the name is free; another
    // error, such as EACCES, refuses the move.
    if (::lstat(to.getFullPathName().toRawUTF8(), &status) == 0 || errno != ENOENT)
        return false;

    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool PackageFileSystem::moveReplacing(const juce::File& from, const juce::File& to) const
{
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool PackageFileSystem::writeFile(const juce::File& file, const std::string& bytes) const
{
    return writeWholeFile(file, bytes.data(), bytes.size());
}

bool PackageFileSystem::copyFile(const juce::File& source, const juce::File& destination) const
{
    return copyRegularFile(source, destination, CopyDestination::replaceExisting, CopySource::regularFileOnly);
}

bool PackageFileSystem::removeTree(const juce::File& folder) const
{
    return folder.deleteRecursively(false);
}

std::int64_t PackageFileSystem::freeBytesOnVolume(const juce::File& location) const
{
    return location.getBytesFreeOnVolume();
}

std::shared_ptr<const PackageFileSystem> PackageFileSystem::real()
{
    static const auto instance = std::make_shared<const PackageFileSystem>();
    return instance;
}

} // namespace nolk::project
