/*
 * Writes a package file through a memory buffer, using POSIX calls with explicit offsets. The
 * buffer stands for the file range that begins at bufferStart and is written out when it is full
 * and more arrives, on a move, on a flush and on close. A failed write blocks all further writing
 * until the next open.
 */
#include "link/NolkPackageFileWriter.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::link
{
namespace
{
constexpr mode_t packageFileMode = 0600;

int createExclusively(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, packageFileMode);
}

// An existing package file is continued only when it is a regular file of this user that no
// other name shares, so no write can land in a file elsewhere.
int openOwnRegularFile(const char* path)
{
    const int opened = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);

    if (opened < 0)
        return -1;

    struct stat status {};

    // The checks use the open descriptor, not the path, so they apply to the very file that will
    // be written.
    if (::fstat(opened, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1)
        return opened;

    ::close(opened);
    return -1;
}
} // namespace

NolkPackageFileWriter::~NolkPackageFileWriter()
{
    close();
}

bool NolkPackageFileWriter::open(const juce::File& file, Opening opening)
{
    close();
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    descriptor = createExclusively(path.toRawUTF8());

    // The errno is still that of the failed create, so no other call may come in between. Only an
    // existing file leads to the second attempt.
    if (descriptor < 0 && errno == EEXIST && opening == Opening::createOrContinue)
        descriptor = openOwnRegularFile(path.toRawUTF8());

    bufferStart = 0;
    buffered.clear();
    buffered.reserve(bufferBytes);
    failed = false;
    return descriptor >= 0;
}

bool NolkPackageFileWriter::setPosition(std::uint64_t offset)
{
    // The buffered bytes belong to the old position and must be written before bufferStart moves.
    if (! isOpen() || ! writeBuffered())
        return false;

    bufferStart = offset;
    return true;
}

bool NolkPackageFileWriter::write(const std::uint8_t* data, std::size_t size)
{
    if (! isOpen() || failed)
        return false;

    while (size > 0)
    {
        // A full buffer waits until more data comes. Writing 200,000 bytes into an empty buffer
        // writes out 131,072 and leaves 68,928 buffered.
        if (buffered.size() == bufferBytes && ! writeBuffered())
            return false;

        const auto room = bufferBytes - buffered.size();
        const auto taken = size < room ? size : room;
        buffered.insert(buffered.end(), data, data + taken);
        data += taken;
        size -= taken;
    }

    return true;
}

bool NolkPackageFileWriter::flush()
{
    return isOpen() && writeBuffered() && ::fdatasync(descriptor) == 0;
}

bool NolkPackageFileWriter::close()
{
    if (! isOpen())
        return true;

    // The descriptor is closed even after a failed flush, so both results are taken before they
    // are combined.
    const bool flushed = flush();
    const bool closed = ::close(descriptor) == 0;
    descriptor = -1;
    buffered.clear();
    return flushed && closed;
}

bool NolkPackageFileWriter::writeBuffered()
{
    if (failed)
        return false;

    std::size_t done = 0;

    while (done < buffered.size())
    {
        // A call may write fewer bytes than asked; the next round continues behind them, at the
        // matching file offset.
        const auto written = ::pwrite(descriptor, buffered.data() + done, buffered.size() - done,
                                      static_cast<off_t>(bufferStart + done));

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            // The position of what is still buffered is no longer known to be right.
            failed = true;
            return false;
        }

        done += static_cast<std::size_t>(written);
    }

    // The start advances by what the buffer loses, so position() stays the same.
    bufferStart += buffered.size();
    buffered.clear();
    return true;
}

} // namespace nolk::link
