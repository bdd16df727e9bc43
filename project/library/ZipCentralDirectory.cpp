/*
 * Reads a zip archive's directory straight from its bytes and checks it against what juce::ZipFile
 * lists. The end record is searched for from the back of the stream and gives the entry count and
 * the directory's start; everything from there on is loaded in one read and cut into records. A
 * record can then be taken back to the same stream to find the bytes its entry occupies. The
 * functions that take a stream move its position, so two of them must not work on one stream at
 * once.
 */
#include "project/library/ZipCentralDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nolk::project
{
namespace
{
constexpr std::uint32_t centralDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr int centralDirectoryEntrySize = 46;
constexpr int localHeaderSize = 30;

// The end record the zip reader picks: its entry count and the directory's start.
std::optional<std::pair<int, std::int64_t>> findEndRecord(juce::InputStream& input)
{
    juce::BufferedInputStream in(input, 8192);
    auto position = in.getTotalLength();
    const auto lowest = std::max<juce::int64>(0, position - zipEndRecordSearchBytes);
    std::array<std::uint8_t, 32> buffer {};

    // Steps back in windows of 22 bytes. The first four bytes of the window before are kept behind
    // the new one, so that a signature across the border is still found: with 100 bytes the
    // windows start at 78 and 56, and a signature at 76 shows up at i = 20, half of it from the
    // kept bytes. Inside a window the scan runs forwards, so the earlier of two signatures there
    // wins.
    while (position > lowest)
    {
        in.setPosition(std::max<juce::int64>(0, position - zipEndOfDirectoryBytes));
        position = in.getPosition();
        std::memcpy(buffer.data() + zipEndOfDirectoryBytes, buffer.data(), 4);

        if (in.read(buffer.data(), zipEndOfDirectoryBytes) != zipEndOfDirectoryBytes)
            return std::nullopt;

        for (int i = 0; i < zipEndOfDirectoryBytes; ++i)
        {
            if (zipLittleEndian32(buffer.data() + i) != zipEndOfDirectorySignature)
                continue;

            std::array<std::uint8_t, zipEndOfDirectoryBytes> record {};
            in.setPosition(position + i);
            in.read(record.data(), zipEndOfDirectoryBytes);
            const auto count = static_cast<int>(zipLittleEndian16(record.data() + 10));
            auto offset = static_cast<std::int64_t>(zipLittleEndian32(record.data() + 16));

            // A start that points just past a signature is moved back: if the directory begins at
            // 500 and the record says 504, nothing matches at 504, the signature is found at 500,
            // and 500 is used. When neither place matches, the recorded start stands. Below 4
            // there is no room to step back.
            if (offset >= 4)
            {
                std::array<std::uint8_t, 4> signature {};
                in.setPosition(offset);

                if (in.read(signature.data(), 4) != 4 || zipLittleEndian32(signature.data()) != centralDirectoryEntrySignature)
                {
                    in.setPosition(offset - 4);

                    if (in.read(signature.data(), 4) == 4 && zipLittleEndian32(signature.data()) == centralDirectoryEntrySignature)
                        offset -= 4;
                }
            }

            return std::make_pair(count, offset);
        }
    }

    return std::nullopt;
}
} // namespace

std::uint32_t zipLittleEndian16(const std::uint8_t* bytes) noexcept
{
    // The low byte comes first: 0x34 0x12 gives 0x1234. Building the value from bytes keeps it
    // independent of the machine's byte order and of alignment.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8);
}

std::uint32_t zipLittleEndian32(const std::uint8_t* bytes) noexcept
{
    return zipLittleEndian16(bytes) | (zipLittleEndian16(bytes + 2) << 16);
}

std::optional<ZipCentralDirectory> readZipCentralDirectory(juce::InputStream& input)
{
    const auto found = findEndRecord(input);
    const auto length = input.getTotalLength();

    // Past this check the start lies inside the stream, so the size computed below is at least one
    // byte.
    if (! found || found->second < 0 || found->second >= length)
        return std::nullopt;

    ZipCentralDirectory directory;
    directory.offset = found->second;
    const auto size = static_cast<std::size_t>(length - directory.offset);
    std::vector<std::uint8_t> bytes(size);

    if (! input.setPosition(directory.offset) || input.read(bytes.data(), static_cast<int>(size)) != static_cast<int>(size))
        return std::nullopt;

    std::size_t position = 0;

    // The end record's count is only an upper limit. A record whose fixed part or name would run
    // past the loaded bytes ends the loop, and the records read so far are still returned.
    for (int i = 0; i < found->first; ++i)
    {
        if (position + centralDirectoryEntrySize > size)
            break;

        const auto* record = bytes.data() + position;
        const auto nameLength = zipLittleEndian16(record + 28);

        if (position + centralDirectoryEntrySize + nameLength > size)
            break;

        ZipDirectoryRecord entry;
        entry.name = juce::String::fromUTF8(reinterpret_cast<const char*>(record + centralDirectoryEntrySize),
                                            static_cast<int>(nameLength));
        entry.flags = zipLittleEndian16(record + 8);
        entry.method = zipLittleEndian16(record + 10);
        entry.crc32 = zipLittleEndian32(record + 16);
        entry.storedBytes = static_cast<std::int64_t>(zipLittleEndian32(record + 20));
        entry.uncompressedBytes = static_cast<std::int64_t>(zipLittleEndian32(record + 24));
        entry.localHeaderOffset = static_cast<std::int64_t>(zipLittleEndian32(record + 42));
        directory.records.push_back(std::move(entry));

        // The next record follows the fixed part, the name, the extra field and the comment: a
        // name of 11 bytes, no extra field and a comment of 5 advance by 46 + 11 + 0 + 5 = 62. The
        // last two lengths may lead past the end, which the check at the top of the loop catches.
        position += centralDirectoryEntrySize + nameLength + zipLittleEndian16(record + 30) + zipLittleEndian16(record + 32);
    }

    return directory;
}

std::optional<std::pair<std::int64_t, std::int64_t>> zipEntryRange(juce::InputStream& input, const ZipDirectoryRecord& record)
{
    std::array<std::uint8_t, localHeaderSize> header {};

    if (! input.setPosition(record.localHeaderOffset) || input.read(header.data(), localHeaderSize) != localHeaderSize
        || zipLittleEndian32(header.data()) != localHeaderSignature)
        return std::nullopt;

    // The name and extra lengths are taken from the local header, as its extra field may differ in
    // length from the directory's. A header at 100 with a name of 8, an extra field of 4 and 50
    // stored bytes has its data at 142 and gives the range 100 to 192. The end is computed only,
    // not compared with the stream's length.
    const auto dataStart = record.localHeaderOffset + localHeaderSize + zipLittleEndian16(header.data() + 26)
                           + zipLittleEndian16(header.data() + 28);
    return std::make_pair(record.localHeaderOffset, dataStart + record.storedBytes);
}

bool listsTheSameEntries(const ZipCentralDirectory& directory, const juce::ZipFile& zip)
{
    // Equal counts are also what makes indexing the records with the reader's index valid below.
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

} // namespace nolk::project
