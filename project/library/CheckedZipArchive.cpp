#include "project/library/CheckedZipArchive.h"

#include "platform/CheckedInputFile.h"
#include "project/library/PortableArchiveLayout.h"

#include <algorithm>
#include <vector>

namespace nolk::project
{
namespace
{
constexpr int copyChunkBytes = 65536;
constexpr std::uint64_t maximumArchiveFileBytes = std::uint64_t { 16 } << 30;
constexpr std::size_t readChunkBytes = std::size_t { 64 } << 20;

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
    // Only a regular file is an archive: a FIFO or a device named like one would block or never
    // end its reads.
    const bool regularFile = platform::CheckedInputFile(archive, maximumArchiveFileBytes).isOpen();

    switch (regularFile ? inspectArchiveTail(archive, limits.maximumDirectoryBytes) : ArchiveTail::notAnArchive)
    {
        case ArchiveTail::notAnArchive:
            outcome = ZipArchiveOpening::notAnArchive;
            return nullptr;
        case ArchiveTail::directoryTooLarge:
            outcome = ZipArchiveOpening::directoryTooLarge;
            return nullptr;
        case ArchiveTail::usable:
            outcome = ZipArchiveOpening::opened;
            break;
    }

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
