#include "project/library/FolderOwnerLock.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nolk::project
{
namespace
{
using FolderIdentity = std::pair<dev_t, ino_t>;

// The folders this process's saves hold. Locks taken through separate openings of a folder
// exclude each other within one process too, but not every file system keeps them; this list
// always answers for this process.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::multiset<FolderIdentity>& heldFolders()
{
    static std::multiset<FolderIdentity> folders;
    return folders;
}

std::optional<FolderIdentity> identityOf(int descriptor)
{
    struct stat status {};

    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;

    return FolderIdentity { status.st_dev, status.st_ino };
}

struct OpenedFolder
{
    int descriptor;
    FolderIdentity identity;
};

// The folder itself, never a link to one.
std::optional<OpenedFolder> openFolder(const juce::File& folder)
{
    const int descriptor = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (descriptor < 0)
        return std::nullopt;

    if (const auto identity = identityOf(descriptor))
        return OpenedFolder { descriptor, *identity };

    ::close(descriptor);
    return std::nullopt;
}

enum class LockOutcome
{
    taken,
    busy,
    unavailable, // the file system keeps no such locks
};

LockOutcome lockFolder(int descriptor, bool wait)
{
    for (;;)
    {
        if (::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return LockOutcome::taken;

        if (errno == EINTR)
            continue;

        return errno == EWOULDBLOCK ? LockOutcome::busy : LockOutcome::unavailable;
    }
}
} // namespace

FolderOwnerLock::~FolderOwnerLock()
{
    release();
}

FolderOwnerLock::FolderOwnerLock(FolderOwnerLock&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)),
      registered(std::exchange(other.registered, false))
{
}

FolderOwnerLock& FolderOwnerLock::operator=(FolderOwnerLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        descriptor = std::exchange(other.descriptor, -1);
        registered = std::exchange(other.registered, false);
    }

    return *this;
}

FolderOwnerLock FolderOwnerLock::forSave(const juce::File& folder)
{
    FolderOwnerLock lock;
    const auto opened = openFolder(folder);

    if (! opened)
        return lock;

    {
        const std::scoped_lock guard(registryMutex());
        heldFolders().insert(opened->identity);
    }

    lock.descriptor = opened->descriptor;
    lock.registered = true;
    // Where locks are not kept, the list above is all the protection there is.
    lockFolder(lock.descriptor, true);
    return lock;
}

FolderOwnerLock FolderOwnerLock::forRecovery(const juce::File& folder)
{
    FolderOwnerLock lock;
    const auto opened = openFolder(folder);

    if (! opened)
        return lock;

    const std::scoped_lock guard(registryMutex());

    // A folder of a file system without locks counts as abandoned unless a save of this
    // process holds it: a killed save cannot be told from another machine's live one there,
    // and leaving the package unopenable would be worse.
    if (heldFolders().contains(opened->identity) || lockFolder(opened->descriptor, false) == LockOutcome::busy)
    {
        ::close(opened->descriptor);
        return lock;
    }

    heldFolders().insert(opened->identity);
    lock.descriptor = opened->descriptor;
    lock.registered = true;
    return lock;
}

bool FolderOwnerLock::isOn(const juce::File& folder) const
{
    struct stat status {};

    if (! holds() || ::lstat(folder.getFullPathName().toRawUTF8(), &status) != 0)
        return false;

    return identityOf(descriptor) == FolderIdentity { status.st_dev, status.st_ino };
}

void FolderOwnerLock::release() noexcept
{
    if (descriptor < 0)
        return;

    if (registered)
    {
        if (const auto identity = identityOf(descriptor))
        {
            const std::scoped_lock guard(registryMutex());
            auto& folders = heldFolders();

            if (const auto found = folders.find(*identity); found != folders.end())
                folders.erase(found);
        }

        registered = false;
    }

    ::close(std::exchange(descriptor, -1));
}

} // namespace nolk::project
