#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace juce
{
class File;
}

namespace nolk::link
{

// The write stream of a received package: a 128 KiB buffer in front of a file opened
// without following a link. A package file is only ever one of ours: made new with an
// exclusive create (mode 0600), or, to continue a transfer, an existing regular file of this
// user with no second name.
class NolkPackageFileWriter
{
public:
    enum class Opening
    {
        // Fails when anything exists at the path.
        createNew,
        // Creates the file, or continues one of ours that is there.
        createOrContinue
    };

    static constexpr std::size_t bufferBytes = 131'072;

    NolkPackageFileWriter() = default;
    ~NolkPackageFileWriter();

    NolkPackageFileWriter(const NolkPackageFileWriter&) = delete;
    NolkPackageFileWriter& operator=(const NolkPackageFileWriter&) = delete;

    // Closes any file still open first. Existing bytes stay; the position starts at 0.
    bool open(const juce::File& file, Opening opening);
    bool isOpen() const noexcept { return descriptor >= 0; }

    std::uint64_t position() const noexcept { return bufferStart + buffered.size(); }
    bool setPosition(std::uint64_t offset);

    bool write(const std::uint8_t* data, std::size_t size);

    // Hands the buffered bytes to the system and waits until they are on the disk.
    bool flush();

    // Flushes and closes; true when nothing was lost. Safe when nothing is open.
    bool close();

private:
    bool writeBuffered();

    int descriptor { -1 };
    std::uint64_t bufferStart { 0 };
    std::vector<std::uint8_t> buffered;
    bool failed { false };
};

} // namespace nolk::link
