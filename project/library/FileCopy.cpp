#include "project/library/FileCopy.h"

#include "platform/CheckedInputFile.h"

#include <array>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::project
{
namespace
{
constexpr mode_t newFileMode = 0666; // narrowed by the umask, as for any file the user makes
// The largest file copied into a package, as large as any archive entry may be.
constexpr std::uint64_t maximumCopiedFileBytes = std::uint64_t { 16 } << 30;

// Closes a descriptor when it goes.
class Descriptor
{
public:
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() { close(); }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }

    bool close()
    {
        if (fd < 0)
            return true;

        const bool closed = ::close(fd) == 0;
        fd = -1;
        return closed;
    }

private:
    int fd;
};

// Copies until the end of the source; a source that gives more than `limit` bytes (one that
// grows while it is copied) fails the copy.
bool copyBytes(int from, int to, std::uint64_t limit)
{
    std::array<char, 65536> buffer {};

    for (std::uint64_t copied = 0;;)
    {
        const auto count = ::read(from, buffer.data(), buffer.size());

        if (count == 0)
            return true;

        if (count < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (! writeAllToDescriptor(to, buffer.data(), static_cast<std::size_t>(count)))
            return false;

        copied += static_cast<std::uint64_t>(count);

        if (copied > limit)
            return false;
    }
}

int openDestination(const juce::String& path, CopyDestination mode)
{
    if (mode == CopyDestination::replaceExisting && ::unlink(path.toRawUTF8()) != 0 && errno != ENOENT)
        return -1;

    return ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
}
} // namespace

bool writeAllToDescriptor(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= static_cast<std::size_t>(written);
    }

    return true;
}

bool copyRegularFile(const juce::File& source, const juce::File& destination, CopyDestination destinationMode,
                     CopySource sourceMode)
{
    // A file from outside comes through the checked opener; one of the package itself is opened
    // without following a link. Neither open waits on a FIFO, and only a regular file is copied.
    const bool fromOutside = sourceMode == CopySource::followSymbolicLink;
    std::optional<platform::CheckedInputFile> checked;
    Descriptor own(fromOutside ? -1
                               : ::open(source.getFullPathName().toRawUTF8(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));

    if (fromOutside)
        checked.emplace(source, maximumCopiedFileBytes);
    else if (struct stat status {}; ! own.isOpen() || ::fstat(own.get(), &status) != 0 || ! S_ISREG(status.st_mode))
        return false;

    const int input = checked ? checked->fileDescriptor() : own.get();

    if (input < 0)
        return false;

    const auto destinationPath = destination.getFullPathName();
    Descriptor output(openDestination(destinationPath, destinationMode));

    if (! output.isOpen())
        return false;

    if (copyBytes(input, output.get(), maximumCopiedFileBytes) && ::fsync(output.get()) == 0 && output.close())
        return true;

    // The caller learns from errno why the copy failed (a full disk is said as such), so the
    // clean-up keeps it.
    const int failure = errno;
    output.close();
    ::unlink(destinationPath.toRawUTF8());
    errno = failure;
    return false;
}

bool writeWholeFile(const juce::File& file, const void* bytes, std::size_t size)
{
    const auto path = file.getFullPathName();
    Descriptor output(::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, newFileMode));

    return output.isOpen() && writeAllToDescriptor(output.get(), static_cast<const char*>(bytes), size)
           && ::fsync(output.get()) == 0 && output.close();
}

void syncFolder(const juce::File& folder)
{
    Descriptor directory(::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (directory.isOpen())
        ::fsync(directory.get());
}

} // namespace nolk::project
