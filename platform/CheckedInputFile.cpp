/*
 * Opens files by path under a size cap and reads them through a descriptor that has one owner at a
 * time. The constructor checks the path, opens it, then checks the open descriptor again, and
 * records a refusal instead of throwing. Content leaves either as a whole string through readAll
 * or as a stream through takeStream, which hands the descriptor over. The free functions wrap that
 * sequence and turn a refusal into text.
 */
#include "platform/CheckedInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nolk::platform
{
namespace
{
// Reads the open file at its own position, never past the length it had when opened.
class CheckedFileStream final : public juce::InputStream
{
public:
    CheckedFileStream(int descriptorToOwn, std::uint64_t lengthAtOpening)
        : descriptor(descriptorToOwn), total(static_cast<juce::int64>(lengthAtOpening))
    {
    }

    ~CheckedFileStream() override { ::close(descriptor); }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        // Out-of-range positions are clamped, not refused: with a total of 100, -5 becomes 0 and
        // 150 becomes 100. This keeps total - position in read from going negative.
        position = juce::jlimit<juce::int64>(0, total, newPosition);
        return true;
    }

    int read(void* destination, int maximumBytes) override
    {
        // With a total of 100 and a position of 90, a request for 32 bytes is cut to 10. The
        // result never exceeds maximumBytes, so the count fits the int returned below.
        const auto wanted = juce::jmin<juce::int64>(maximumBytes, total - position);

        if (wanted <= 0)
            return 0;

        for (;;)
        {
            // pread takes the offset explicitly and leaves the descriptor's own offset alone, so
            // position is the only record of where the stream stands. A signal that interrupts the
            // call leads to another try.
            const auto got = ::pread(descriptor, destination, static_cast<std::size_t>(wanted), position);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                return 0;

            position += got;
            return static_cast<int>(got);
        }
    }

private:
    int descriptor;
    juce::int64 total;
    juce::int64 position = 0;
};
} // namespace

// The descriptor is set only after the last check, so each early return leaves it at -1 and
// isOpen() false, with the reason in why.
CheckedInputFile::CheckedInputFile(const juce::File& fileToOpen, std::uint64_t maximumBytes)
    : file(fileToOpen), cap(maximumBytes)
{
    const auto path = file.getFullPathName();
    struct stat named {};

    // A look before the open: opening some devices does something by itself.
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &named) != 0)
    {
        why = errno == EACCES ? Refusal::unreadable : Refusal::missing;
        return;
    }

    if (! S_ISREG(named.st_mode))
    {
        why = Refusal::notRegularFile;
        return;
    }

    // A file of exactly the cap is accepted: with a cap of 1000, 1000 bytes pass and 1001 are
    // refused.
    if (static_cast<std::uint64_t>(named.st_size) > cap)
    {
        why = Refusal::tooLarge;
        return;
    }

    // Without blocking, in case the path became a FIFO since the look; checked again once open.
    const int opened = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (opened < 0)
    {
        why = errno == ENOENT ? Refusal::missing : Refusal::unreadable;
        return;
    }

    // These facts belong to the open file itself, so they hold even if the path has been replaced
    // or the file has grown since the first look. The length kept below comes from here for the
    // same reason.
    struct stat status {};

    if (::fstat(opened, &status) != 0 || ! S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > cap)
    {
        why = S_ISREG(status.st_mode) ? Refusal::tooLarge : Refusal::notRegularFile;
        ::close(opened);
        return;
    }

    descriptor = opened;
    length = static_cast<std::uint64_t>(status.st_size);
}

CheckedInputFile::~CheckedInputFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

CheckedInputFile::CheckedInputFile(CheckedInputFile&& other) noexcept
    : file(other.file), descriptor(other.descriptor), length(other.length), cap(other.cap), why(other.why)
{
    // Gives up the source's descriptor so that its destructor does not close the file now owned
    // here.
    other.descriptor = -1;
}

CheckedInputFile& CheckedInputFile::operator=(CheckedInputFile&& other) noexcept
{
    // Without this test a self-assignment would close its own descriptor and then mark itself as
    // not open.
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close(descriptor);
        file = other.file;
        descriptor = other.descriptor;
        length = other.length;
        cap = other.cap;
        why = other.why;
        other.descriptor = -1;
    }
    return *this;
}

juce::String CheckedInputFile::refusalText() const
{
    const auto name = file.getFullPathName();

    switch (why)
    {
        case Refusal::none:
            return {};
        case Refusal::missing:
            return name + " does not exist";
        case Refusal::notRegularFile:
            return name + " is not a regular file";
        case Refusal::tooLarge:
            return name + " is larger than " + juce::File::descriptionOfSizeInBytes(static_cast<juce::int64>(cap));
        case Refusal::unreadable:
            // Leaves the switch for the general sentence at the end.
            break;
    }

    return name + " cannot be read";
}

std::optional<std::string> CheckedInputFile::readAll()
{
    if (descriptor < 0)
        return std::nullopt;

    // The cap bounds this allocation, since a larger file was never opened. An empty file skips
    // the loop and gives an empty string, which is different from the nullopt of a failure.
    std::string content(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;

    while (done < content.size())
    {
        // One call may deliver less than asked, so done moves both the target and the file offset:
        // 10 bytes may arrive as 6 and then 4. Starting from offset 0 each time also lets readAll
        // be called again.
        const auto got = ::pread(descriptor, content.data() + done, content.size() - done, static_cast<off_t>(done));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return std::nullopt;

        if (got == 0)
            break; // the file became shorter since it was opened

        done += static_cast<std::size_t>(got);
    }

    // Drops the zero bytes left over if the file ended early.
    content.resize(done);
    return content;
}

std::unique_ptr<juce::InputStream> CheckedInputFile::takeStream()
{
    if (descriptor < 0)
        return nullptr;

    // The stream is created before the descriptor is given up, so if the allocation throws, this
    // object still owns the file and closes it.
    auto stream = std::make_unique<CheckedFileStream>(descriptor, length);
    descriptor = -1;
    return stream;
}

std::optional<std::string> readCheckedFile(const juce::File& file, std::uint64_t maximumBytes, juce::String* refusal)
{
    CheckedInputFile opened(file, maximumBytes);
    auto content = opened.readAll();

    // A read that fails after a successful open has no recorded refusal, and refusalText() would
    // be empty, hence the separate sentence. On success the caller's text is left untouched.
    if (! content && refusal != nullptr)
        *refusal = opened.isOpen() ? file.getFullPathName() + " cannot be read" : opened.refusalText();

    return content;
}

std::unique_ptr<juce::InputStream> openCheckedFileStream(const juce::File& file, std::uint64_t maximumBytes,
                                                         juce::String* refusal)
{
    CheckedInputFile opened(file, maximumBytes);

    // Must come before takeStream, after which isOpen() is false even on success.
    if (! opened.isOpen() && refusal != nullptr)
        *refusal = opened.refusalText();

    return opened.takeStream();
}

bool isCheckedFolder(const juce::File& folder)
{
    struct stat named {};
    const auto path = folder.getFullPathName();
    // The order of the tests matters: the mode is looked at only once stat has filled it in.
    return path.isNotEmpty() && ::stat(path.toRawUTF8(), &named) == 0 && S_ISDIR(named.st_mode);
}

} // namespace nolk::platform
