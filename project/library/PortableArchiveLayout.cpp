/*
 * Judges a zip archive by the sizes and positions its records give, without inflating an entry.
 * inspectArchiveTail needs only the end of the file and bounds what a reader would load;
 * findArchiveLayoutFault takes the parsed directory and compares the byte ranges of the entries.
 * entriesToStoreUncompressed applies the same ratio test, and the bound from largestUnpackedBytes,
 * to a finished archive, so that a writer can learn which entries to store as they are.
 */
#include "project/library/PortableArchiveLayout.h"

#include "project/library/ZipCentralDirectory.h"

#include <algorithm>
#include <set>

namespace nolk::project
{
namespace
{
// Multiplying instead of dividing lets an entry with no stored bytes go through the same test: 2
// MiB declared over 0 stored bytes is more than 1000 * 0, so it counts as amplified. An entry of 1
// MiB or less passes whatever its ratio.
bool isAmplified(const ZipDirectoryRecord& record)
{
    return record.uncompressedBytes > ratioCheckedEntryBytes
           && record.uncompressedBytes > largestCompressionRatio * record.storedBytes;
}

std::int64_t unpackedBytesOf(const ZipCentralDirectory& directory)
{
    std::int64_t total = 0;

    for (const auto& record : directory.records)
        total += record.uncompressedBytes;

    return total;
}
} // namespace

ArchiveTail inspectArchiveTail(const juce::File& archive, std::int64_t maximumDirectoryBytes)
{
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return ArchiveTail::notAnArchive;

    const auto length = input.getTotalLength();

    if (length < zipEndOfDirectoryBytes)
        return ArchiveTail::notAnArchive;

    const auto windowSize = std::min<std::int64_t>(length, zipEndRecordSearchBytes + 2 * zipEndOfDirectoryBytes);
    std::vector<std::uint8_t> window(static_cast<std::size_t>(windowSize));

    if (! input.setPosition(length - windowSize) || input.read(window.data(), static_cast<int>(windowSize)) != windowSize)
        return ArchiveTail::notAnArchive;

    bool found = false;

    // The scan goes on after a hit, because the signature may also turn up in a comment or in
    // other data. One candidate with too large a directory is enough to refuse the file.
    for (std::size_t i = 0; i + zipEndOfDirectoryBytes <= window.size(); ++i)
    {
        if (zipLittleEndian32(window.data() + i) != zipEndOfDirectorySignature)
            continue;

        found = true;
        // With a file of 1,000,000 bytes and a recorded start of 900,000, the span held to the
        // limit is 1,000,000 - 899,996 = 100,004 bytes.
        const auto directoryStart = static_cast<juce::int64>(zipLittleEndian32(window.data() + i + 16));

        // The reader may step four bytes back from the recorded start.
        if (directoryStart < length && length - std::max<juce::int64>(directoryStart - 4, 0) > maximumDirectoryBytes)
            return ArchiveTail::directoryTooLarge;
    }

    return found ? ArchiveTail::usable : ArchiveTail::notAnArchive;
}

std::optional<ArchiveLayoutFault> findArchiveLayoutFault(const juce::File& archive, const ZipCentralDirectory& directory)
{
    juce::FileInputStream input(archive);

    if (! input.openedOk())
        return ArchiveLayoutFault {};

    struct Range
    {
        std::int64_t begin;
        std::int64_t end;
        const ZipDirectoryRecord* record;
    };

    // The directory joins the list as a range without a record, running to the end of the file, so
    // an entry that reaches into it is found by the same comparison as two overlapping entries.
    std::vector<Range> ranges { { directory.offset, input.getTotalLength(), nullptr } };
    std::set<juce::String> names;
    // Named only once the layout is known to be honest: forged entries sharing one stream
    // decompress beyond the ratio too, and are damaged first.
    juce::String overCompressed;

    for (const auto& record : directory.records)
    {
        const auto range = zipEntryRange(input, record);
        const auto name = record.name.replaceCharacter('\\', '/');

        // insert reports false for a name already in the set, so the second bearer of a name is
        // the one at fault.
        if (! range || ! names.insert(name).second)
            return ArchiveLayoutFault { name, ArchiveLayoutFault::Kind::damaged };

        if (isAmplified(record) && overCompressed.isEmpty())
            overCompressed = name;

        ranges.push_back({ range->first, range->second, &record });
    }

    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });

    // Of two ranges that overlap, the entry is named (the directory has no name of its own).
    const auto faultOf = [](const Range& a, const Range& b) {
        const auto* record = a.record != nullptr ? a.record : b.record;
        return ArchiveLayoutFault { record != nullptr ? record->name.replaceCharacter('\\', '/') : juce::String() };
    };

    // Once sorted by start, comparing neighbours is enough: if each range ends before the next
    // begins, it cannot reach a later one either. Ranges 0 to 100 and 100 to 250 only touch and
    // pass; 0 to 100 and 90 to 250 are a fault.
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].begin < ranges[i - 1].end)
            return faultOf(ranges[i - 1], ranges[i]);

    // An entry that begins at or past the end of the file overlaps nothing, so the comparison
    // above would let it through.
    for (const auto& range : ranges)
        if (range.end > input.getTotalLength())
            return faultOf(range, range);

    if (overCompressed.isNotEmpty())
        return ArchiveLayoutFault { overCompressed, ArchiveLayoutFault::Kind::overCompressed };

    return std::nullopt;
}

std::int64_t largestUnpackedBytes(std::int64_t archiveBytes, const PortableArchiveLimits& limits) noexcept
{
    // With an expansion of 20 and a margin of 1,000, for example, an archive of 500 bytes may
    // unpack to 500 * 20 + 1,000 = 11,000 bytes. A negative size counts as zero and leaves the
    // margin alone.
    return std::max<std::int64_t>(archiveBytes, 0) * limits.maximumExpansion + limits.expansionMarginBytes;
}

std::vector<juce::String> entriesToStoreUncompressed(const juce::File& archive, const PortableArchiveLimits& limits)
{
    std::vector<juce::String> names;
    juce::FileInputStream input(archive);
    const auto directory = input.openedOk() ? readZipCentralDirectory(input) : std::nullopt;

    if (! directory)
        return names;

    std::vector<const ZipDirectoryRecord*> compressed;

    for (const auto& record : directory->records)
    {
        // Entries that deflate did not shrink are passed over, since storing them would not
        // enlarge the archive.
        if (isAmplified(record))
            names.push_back(record.name);
        else if (record.storedBytes < record.uncompressedBytes)
            compressed.push_back(&record);
    }

    // Each entry stored as it is adds what deflate saved to the archive's size.
    auto archiveBytes = input.getTotalLength();

    for (const auto& name : names)
        for (const auto& record : directory->records)
            if (record.name == name)
                archiveBytes += record.uncompressedBytes - record.storedBytes;

    // An entry with no stored bytes is counted as having one, which avoids a division by zero.
    const auto ratioOf = [](const ZipDirectoryRecord* record) {
        return static_cast<double>(record->uncompressedBytes) / static_cast<double>(std::max<std::int64_t>(record->storedBytes, 1));
    };
    std::sort(compressed.begin(), compressed.end(), [&](const auto* a, const auto* b) { return ratioOf(a) > ratioOf(b); });

    const auto unpacked = unpackedBytesOf(*directory);

    // The unpacked total stays the same whatever is stored; only the bound moves. With an
    // expansion of 20, storing an entry that deflate cut from 1,000 to 100 bytes raises the bound
    // by 900 * 20 = 18,000. Taking the highest ratios first leaves the less compressible entries
    // deflated.
    for (const auto* record : compressed)
    {
        if (unpacked <= largestUnpackedBytes(archiveBytes, limits))
            break;

        names.push_back(record->name);
        archiveBytes += record->uncompressedBytes - record->storedBytes;
    }

    return names;
}

} // namespace nolk::project
