#include "project/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::project
{
namespace
{
constexpr mode_t privateMode = S_IRWXU;

// Creates what is missing from the root down; an existing folder above is used as it is
// (a system folder such as the home folder may well be a link).
bool createMissingFolders(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat status {};

    if (::stat(path.toRawUTF8(), &status) == 0)
        return S_ISDIR(status.st_mode);

    if (errno != ENOENT)
        return false;

    const auto parent = folder.getParentDirectory();

    if (parent == folder || ! createMissingFolders(parent))
        return false;

    if (::mkdir(path.toRawUTF8(), privateMode) != 0)
        return errno == EEXIST;

    // The umask may have taken bits away; owner access must be whole. chmod follows links,
    // so it is only used on the folder just made.
    return ::chmod(path.toRawUTF8(), privateMode) == 0;
}
} // namespace

bool PrivateFolder::prepare(const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! createMissingFolders(folder.getParentDirectory()))
        return false;

    const auto path = folder.getFullPathName();

    if (::mkdir(path.toRawUTF8(), privateMode) != 0 && errno != EEXIST)
        return false;

    // Checked and tightened through one descriptor opened without following a link, so the
    // folder cannot be swapped between the check and the change.
    const int descriptor = ::open(path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat status {};
    bool usable = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();

    if (usable && (status.st_mode & 07777) != privateMode)
        usable = ::fchmod(descriptor, privateMode) == 0;

    ::close(descriptor);
    return usable;
}

} // namespace nolk::project
