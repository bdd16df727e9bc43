#include "platform/ExclusiveFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nolk::platform
{

ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

ExclusiveFileLock::Outcome ExclusiveFileLock::tryAcquire(const juce::File& lockFile)
{
    release();
    lockFile.getParentDirectory().createDirectory();

    const int fd = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Outcome::failed;

    // flock belongs to the open file, so a second open in this same process
    // conflicts too, as a second instance would.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Outcome::heldElsewhere : Outcome::failed;
    }

    descriptor = fd;
    return Outcome::acquired;
}

void ExclusiveFileLock::release()
{
    if (descriptor < 0)
        return;
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
    descriptor = -1;
}

} // namespace nolk::platform
