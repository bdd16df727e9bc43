#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nolk::platform
{

// A file named from outside (an agent's argument, a file chooser, a drop, a project's contents),
// opened for reading the one safe way: only a regular file is opened (a symbolic link to one is
// followed), so a FIFO, a device or a socket never blocks or feeds the reader without end; the
// open itself never waits; and a file larger than the caller's cap is refused before a byte is
// read. What is read afterwards never goes past the size the file had when it was opened.
class CheckedInputFile
{
public:
    enum class Refusal
    {
        none,
        missing,        // nothing there, or a folder on the way is missing
        notRegularFile, // a folder, FIFO, device, socket
        tooLarge,       // larger than the cap
        unreadable,     // no permission, or the system refused the open
    };

    // Opens `file` when it passes the checks; see `refusal()` otherwise.
    CheckedInputFile(const juce::File& file, std::uint64_t maximumBytes);
    ~CheckedInputFile();

    CheckedInputFile(CheckedInputFile&& other) noexcept;
    CheckedInputFile& operator=(CheckedInputFile&& other) noexcept;
    CheckedInputFile(const CheckedInputFile&) = delete;
    CheckedInputFile& operator=(const CheckedInputFile&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }
    Refusal refusal() const noexcept { return why; }
    // A sentence for the user, naming the file: "… is not a regular file".
    juce::String refusalText() const;
    // The size the file had when it was opened.
    std::uint64_t size() const noexcept { return length; }
    // The open descriptor, for a caller that copies it; stays owned by this object.
    int fileDescriptor() const noexcept { return descriptor; }

    // The whole file; nothing when it is not open or a read fails.
    std::optional<std::string> readAll();
    // The file as a stream (positionable, its length the size at opening); this object is then
    // no longer open. Null when it is not open.
    std::unique_ptr<juce::InputStream> takeStream();

private:
    juce::File file;
    int descriptor = -1;
    std::uint64_t length = 0;
    std::uint64_t cap = 0;
    Refusal why = Refusal::none;
};

// The whole text of a file from outside, through the checks above; nothing when refused (the
// reason in `refusal` when given).
std::optional<std::string> readCheckedFile(const juce::File& file, std::uint64_t maximumBytes,
                                           juce::String* refusal = nullptr);

// A stream over a file from outside, through the checks above; null when refused.
std::unique_ptr<juce::InputStream> openCheckedFileStream(const juce::File& file, std::uint64_t maximumBytes,
                                                         juce::String* refusal = nullptr);

// A folder named from outside, such as a package: true only for a folder (a symbolic link to one
// is followed), never for a FIFO, device or file. Looks without opening anything.
bool isCheckedFolder(const juce::File& folder);

} // namespace nolk::platform
