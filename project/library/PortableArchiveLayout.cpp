#include "project/library/PortableArchiveLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace nolk::project
{
namespace
{
constexpr std::uint32_t endOfCentralDirectorySignature = 0x06054b50;
constexpr std::uint32_t centralDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr int endOfCentralDirectorySize = 22;
constexpr int centralDirectoryEntrySize = 46;
constexpr int localHeaderSize = 30;
// The zip reader looks for the end record this far back from the end of the file.
constexpr juce::int64 endRecordSearchBytes = 1048576;

std::uint32_t littleEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8);
}

std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return littleEndian16(bytes) | (littleEndian16(bytes + 2) << 16);
}

// One entry as the archive's directory records it.
struct DirectoryRecord
{
    juce::String name;
    std::int64_t storedBytes { 0 };
    std::int64_t uncompressedBytes { 0 };
    std::int64_t localHeaderOffset { 0 };
};

struct ArchiveDirectory
{
    std::int64_t offset { 0 };
    std::vector<DirectoryRecord> records;
};

// The end record the zip reader picks: it steps back from the end in strides of its size and
// takes the first signature it meets, with the same correction of a directory offset that
// points just past the directory's first signature.
std::optional<std::pair<int, std::int64_t>> findDirectory(juce::InputStream& input)
{
    juce::BufferedInputStream in(input, 8192);
    auto position = in.getTotalLength();
    const auto lowest = std::max<juce::int64>(0, position - endRecordSearchBytes);
    std::array<std::uint8_t, 32> buffer {};

    while (position > lowest)
    {
        in.setPosition(std::max<juce::int64>(0, position - endOfCentralDirectorySize));
        position = in.getPosition();
        std::memcpy(buffer.data() + endOfCentralDirectorySize, buffer.data(), 4);

        if (in.read(buffer.data(), endOfCentralDirectorySize) != endOfCentralDirectorySize)
            return std::nullopt;

        for (int i = 0; i < endOfCentralDirectorySize; ++i)
        {
            if (littleEndian32(buffer.data() + i) != endOfCentralDirectorySignature)
                continue;

            std::array<std::uint8_t, endOfCentralDirectorySize> record {};
            in.setPosition(position + i);
            in.read(record.data(), endOfCentralDirectorySize);
            const auto count = static_cast<int>(littleEndian16(record.data() + 10));
            auto offset = static_cast<std::int64_t>(littleEndian32(record.data() + 16));

            if (offset >= 4)
            {
                std::array<std::uint8_t, 4> signature {};
                in.setPosition(offset);

                if (in.read(signature.data(), 4) != 4 || littleEndian32(signature.data()) != centralDirectoryEntrySignature)
                {
                    in.setPosition(offset - 4);

                    if (in.read(signature.data(), 4) == 4 && littleEndian32(signature.data()) == centralDirectoryEntrySignature)
                        offset -= 4;
                }
            }

            return std::make_pair(count, offset);
        }
    }

    return std::nullopt;
}

std::optional<ArchiveDirectory> readDirectory(juce::InputStream& input)
{
    const auto found = findDirectory(input);
    const auto length = input.getTotalLength();

    if (! found || found->second < 0 || found->second >= length)
        return std::nullopt;

    ArchiveDirectory directory;
    directory.offset = found->second;
    const auto size = static_cast<std::size_t>(length - directory.offset);
    std::vector<std::uint8_t> bytes(size);

    if (! input.setPosition(directory.offset) || input.read(bytes.data(), static_cast<int>(size)) != static_cast<int>(size))
        return std::nullopt;

    std::size_t position = 0;

    for (int i = 0; i < found->first; ++i)
    {
        if (position + centralDirectoryEntrySize > size)
            break;

        const auto* record = bytes.data() + position;
        const auto nameLength = littleEndian16(record + 28);

        if (position + centralDirectoryEntrySize + nameLength > size)
            break;

        directory.records.push_back({ juce::String::fromUTF8(reinterpret_cast<const char*>(record + centralDirectoryEntrySize),
                                                             static_cast<int>(nameLength)),
                                      static_cast<std::int64_t>(littleEndian32(record + 20)),
                                      static_cast<std::int64_t>(littleEndian32(record + 24)),
                                      static_cast<std::int64_t>(littleEndian32(record + 42)) });

        position += centralDirectoryEntrySize + nameLength + littleEndian16(record + 30) + littleEndian16(record + 32);
    }

    return directory;
}

// The range of the file from an entry's local header to the end of its stored data.
std::optional<std::pair<std::int64_t, std::int64_t>> entryRange(juce::InputStream& input, const DirectoryRecord& record)
{
    std::array<std::uint8_t, localHeaderSize> header {};

    if (! input.setPosition(record.localHeaderOffset) || input.read(header.data(), localHeaderSize) != localHeaderSize
        || littleEndian32(header.data()) != localHeaderSignature)
        return std::nullopt;

    const auto dataStart = record.localHeaderOffset + localHeaderSize + littleEndian16(header.data() + 26)
                           + littleEndian16(header.data() + 28);
    return std::make_pair(record.localHeaderOffset, dataStart + record.storedBytes);
}

bool isAmplified(const DirectoryRecord& record)
{
    return record.uncompressedBytes > ratioCheckedEntryBytes
           && record.uncompressedBytes > largestCompressionRatio * record.storedBytes;
}

bool listsTheSameEntries(const ArchiveDirectory& directory, const juce::ZipFile& zip)
{
    if (static_cast<int>(directory.records.size()) != zip.getNumEntries())
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry(i);
        const auto& record = directory.records[static_cast<std::size_t>(i)];

        if (entry == nullptr || entry->filename != record.name || entry->uncompressedSize != record.uncompressedBytes)
            return false;
    }

    return true;
}
} // namespace

ArchiveTail inspectArchiveTail(const juce::File& archive, std::int64_t maximumDirectoryBytes)
{
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return ArchiveTail::notAnArchive;

    const auto length = input.getTotalLength();

    if (length < endOfCentralDirectorySize)
        return ArchiveTail::notAnArchive;

    const auto windowSize = std::min(length, endRecordSearchBytes + 2 * endOfCentralDirectorySize);
    std::vector<std::uint8_t> window(static_cast<std::size_t>(windowSize));

    if (! input.setPosition(length - windowSize) || input.read(window.data(), static_cast<int>(windowSize)) != windowSize)
        return ArchiveTail::notAnArchive;

    bool found = false;

    for (std::size_t i = 0; i + endOfCentralDirectorySize <= window.size(); ++i)
    {
        if (littleEndian32(window.data() + i) != endOfCentralDirectorySignature)
            continue;

        found = true;
        const auto directoryStart = static_cast<juce::int64>(littleEndian32(window.data() + i + 16));

        // The reader may step four bytes back from the recorded start.
        if (directoryStart < length && length - std::max<juce::int64>(directoryStart - 4, 0) > maximumDirectoryBytes)
            return ArchiveTail::directoryTooLarge;
    }

    return found ? ArchiveTail::usable : ArchiveTail::notAnArchive;
}

bool hasHonestArchiveLayout(const juce::File& archive, const juce::ZipFile& zip)
{
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return false;

    const auto directory = readDirectory(input);

    if (! directory || ! listsTheSameEntries(*directory, zip))
        return false;

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges { { directory->offset, input.getTotalLength() } };
    std::set<juce::String> names;

    for (const auto& record : directory->records)
    {
        const auto range = entryRange(input, record);

        if (! range || isAmplified(record) || ! names.insert(record.name.replaceCharacter('\\', '/')).second)
            return false;

        ranges.push_back(*range);
    }

    std::sort(ranges.begin(), ranges.end());

    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return false;

    return ranges.back().second <= input.getTotalLength();
}

std::vector<juce::String> entriesAboveCompressionRatio(const juce::File& archive)
{
    std::vector<juce::String> names;
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return names;

    if (const auto directory = readDirectory(input))
        for (const auto& record : directory->records)
            if (isAmplified(record))
                names.push_back(record.name);

    return names;
}

} // namespace nolk::project
