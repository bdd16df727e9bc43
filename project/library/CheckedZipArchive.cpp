#include "project/library/CheckedZipArchive.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nolk::project
{
namespace
{
constexpr std::uint32_t endOfCentralDirectorySignature = 0x06054b50;
constexpr int endOfCentralDirectorySize = 22;
// The zip reader looks for the end record this far back from the end of the file.
constexpr juce::int64 endRecordSearchBytes = 1048576 + 2 * endOfCentralDirectorySize;
constexpr int copyChunkBytes = 65536;
constexpr std::size_t readChunkBytes = std::size_t { 64 } << 20;

std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
           | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The zip reader loads everything from the start of the entry directory to the end of the
// file into memory, and the whole file when it finds no end record. So every end record it
// could pick must put its directory within the limit, and a file without one is no archive.
ZipArchiveOpening inspectTail(const juce::File& archive, juce::int64 maximumDirectoryBytes)
{
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return ZipArchiveOpening::notAnArchive;

    const auto length = input.getTotalLength();

    if (length < endOfCentralDirectorySize)
        return ZipArchiveOpening::notAnArchive;

    const auto windowSize = std::min(length, endRecordSearchBytes);
    std::vector<std::uint8_t> window(static_cast<std::size_t>(windowSize));

    if (! input.setPosition(length - windowSize) || input.read(window.data(), static_cast<int>(windowSize)) != windowSize)
        return ZipArchiveOpening::notAnArchive;

    bool found = false;

    for (std::size_t i = 0; i + endOfCentralDirectorySize <= window.size(); ++i)
    {
        if (littleEndian32(window.data() + i) != endOfCentralDirectorySignature)
            continue;

        found = true;
        const auto directoryStart = static_cast<juce::int64>(littleEndian32(window.data() + i + 16));

        // The reader may step four bytes back from the recorded start.
        if (directoryStart < length && length - std::max<juce::int64>(directoryStart - 4, 0) > maximumDirectoryBytes)
            return ZipArchiveOpening::directoryTooLarge;
    }

    return found ? ZipArchiveOpening::opened : ZipArchiveOpening::notAnArchive;
}

// Whether the stream ends here: one more byte read means the entry is longer than it says.
bool endsHere(juce::InputStream& input)
{
    char extra = 0;
    return input.read(&extra, 1) <= 0;
}
} // namespace

CheckedZipArchive::CheckedZipArchive(const juce::File& archive) : zip(archive) {}

std::unique_ptr<CheckedZipArchive> CheckedZipArchive::open(const juce::File& archive, const ZipArchiveLimits& limits,
                                                           ZipArchiveOpening& outcome)
{
    outcome = archive.existsAsFile() ? inspectTail(archive, limits.maximumDirectoryBytes)
                                     : ZipArchiveOpening::notAnArchive;

    if (outcome != ZipArchiveOpening::opened)
        return nullptr;

    std::unique_ptr<CheckedZipArchive> opened(new CheckedZipArchive(archive));

    if (opened->entryCount() == 0)
        outcome = ZipArchiveOpening::notAnArchive;
    else if (opened->entryCount() > limits.maximumEntryCount)
        outcome = ZipArchiveOpening::tooManyEntries;

    return outcome == ZipArchiveOpening::opened ? std::move(opened) : nullptr;
}

int CheckedZipArchive::entryCount() const noexcept
{
    return zip.getNumEntries();
}

juce::String CheckedZipArchive::entryName(int index) const
{
    const auto* entry = zip.getEntry(index);
    return entry != nullptr ? entry->filename.replaceCharacter('\\', '/') : juce::String();
}

std::int64_t CheckedZipArchive::declaredSize(int index) const noexcept
{
    const auto* entry = zip.getEntry(index);
    return entry != nullptr ? entry->uncompressedSize : 0;
}

bool CheckedZipArchive::isSymbolicLink(int index) const noexcept
{
    const auto* entry = zip.getEntry(index);
    return entry != nullptr && entry->isSymbolicLink;
}

int CheckedZipArchive::findEntry(const juce::String& path) const
{
    for (int index = 0; index < entryCount(); ++index)
        if (! isSymbolicLink(index) && entryName(index) == path)
            return index;

    return -1;
}

ZipEntryRead CheckedZipArchive::copyEntry(int index, juce::OutputStream& target)
{
    std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));

    if (input == nullptr)
        return ZipEntryRead::unopenable;

    const auto declared = declaredSize(index);
    std::vector<char> buffer(copyChunkBytes);
    std::int64_t copied = 0;

    while (copied < declared)
    {
        const auto wanted = static_cast<int>(std::min<std::int64_t>(copyChunkBytes, declared - copied));
        const int count = input->read(buffer.data(), wanted);

        if (count <= 0)
            return ZipEntryRead::shorterThanDeclared;

        if (! target.write(buffer.data(), static_cast<std::size_t>(count)))
            return ZipEntryRead::writeFailed;

        copied += count;
    }

    return endsHere(*input) ? ZipEntryRead::complete : ZipEntryRead::longerThanDeclared;
}

std::optional<std::string> CheckedZipArchive::readEntry(int index)
{
    std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));

    if (input == nullptr)
        return std::nullopt;

    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(declaredSize(index), 0)), '\0');

    for (std::size_t done = 0; done < bytes.size();)
    {
        const auto wanted = static_cast<int>(std::min(bytes.size() - done, readChunkBytes));
        const int count = input->read(bytes.data() + done, wanted);

        if (count <= 0)
            return std::nullopt;

        done += static_cast<std::size_t>(count);
    }

    if (! endsHere(*input))
        return std::nullopt;

    return bytes;
}

} // namespace nolk::project
