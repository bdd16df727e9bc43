#include "project/library/CheckedZipArchive.h"

#include "platform/CheckedInputFile.h"
#include "project/library/Crc32.h"
#include "project/library/PortableArchiveLayout.h"

#include <algorithm>
#include <vector>

namespace nolk::project
{
namespace
{
constexpr std::int64_t pieceBytes = 262144;
constexpr std::uint64_t maximumArchiveFileBytes = std::uint64_t { 16 } << 30;
// Record flags and methods this reader can check: no encryption, stored or deflated.
constexpr std::uint32_t encryptedFlag = 1;
constexpr std::uint32_t storedMethod = 0;
constexpr std::uint32_t deflatedMethod = 8;

// Whether the stream ends here: one more byte read means the entry is longer than it says.
bool endsHere(juce::InputStream& input)
{
    char extra = 0;
    return input.read(&extra, 1) <= 0;
}
} // namespace

CheckedZipArchive::CheckedZipArchive(const juce::File& archive) : file(archive), zip(archive) {}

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

    if (outcome != ZipArchiveOpening::opened)
        return nullptr;

    // The records give each entry's checksum and where its data lies; they must be the very
    // entries the framework's reader streams.
    juce::FileInputStream input(archive);
    auto directory = input.openedOk() ? readZipCentralDirectory(input) : std::nullopt;

    if (! directory || ! listsTheSameEntries(*directory, opened->zip))
    {
        outcome = ZipArchiveOpening::damaged;
        return nullptr;
    }

    opened->records = std::move(*directory);
    return opened;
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

bool CheckedZipArchive::isReadable(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= records.records.size())
        return false;

    const auto& record = records.records[static_cast<std::size_t>(index)];

    if ((record.flags & encryptedFlag) != 0 || (record.method != storedMethod && record.method != deflatedMethod))
        return false;

    // Data that runs into the directory or past the end of the file is no entry's: the reader
    // would stop at the end of the file and take what it got for the whole.
    juce::FileInputStream input(file);
    const auto range = input.openedOk() ? zipEntryRange(input, record) : std::nullopt;
    return range && range->second <= records.offset;
}

template <typename Consume>
ZipEntryRead CheckedZipArchive::streamEntry(int index, Consume&& consume)
{
    if (! isReadable(index))
        return ZipEntryRead::damaged;

    std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));

    if (input == nullptr)
        return ZipEntryRead::unopenable;

    const auto declared = declaredSize(index);
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(declared, 1, pieceBytes)));
    Crc32 checksum;
    std::int64_t done = 0;

    while (done < declared)
    {
        const auto wanted = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), declared - done));
        const int count = input->read(buffer.data(), wanted);

        if (count <= 0)
            return ZipEntryRead::shorterThanDeclared;

        checksum.add(buffer.data(), static_cast<std::size_t>(count));

        if (! consume(buffer.data(), static_cast<std::size_t>(count)))
            return ZipEntryRead::writeFailed;

        done += count;
    }

    if (! endsHere(*input))
        return ZipEntryRead::longerThanDeclared;

    return checksum.value() == records.records[static_cast<std::size_t>(index)].crc32 ? ZipEntryRead::complete
                                                                                       : ZipEntryRead::damaged;
}

ZipEntryRead CheckedZipArchive::copyEntry(int index, juce::OutputStream& target)
{
    return streamEntry(index, [&target](const char* data, std::size_t size) { return target.write(data, size); });
}

ZipEntryRead CheckedZipArchive::readEntry(int index, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(declaredSize(index), 0)));
    const auto outcome = streamEntry(index, [&bytes](const char* data, std::size_t size) {
        bytes.append(data, size);
        return true;
    });

    if (outcome != ZipEntryRead::complete)
        bytes.clear();

    return outcome;
}

} // namespace nolk::project
