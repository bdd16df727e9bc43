/*
 * Writes zip archives byte by byte from entry descriptions, including ones that contradict
 * themselves, and reads archives back for checks. For writing, each entry becomes stored bytes
 * with a checksum, then a local header with data, then a directory record that points to that
 * header; the directory and the end record follow once all entries are placed. Reading goes the
 * other way, from the end record through the directory to the data. Both directions depend on the
 * same fixed field offsets, so a change to one layout must be made in the other.
 */
#include "tests/project/ZipTestFiles.h"

#include <array>
#include <memory>

namespace nolk::project::test
{
std::uint32_t zipCrc32(const std::string& data)
{
    // The table is built on the first call and kept. Each value is one byte put through eight
    // shift steps, so the loop below can take a whole byte at a time.
    static const auto table = [] {
        std::array<std::uint32_t, 256> values {};

        for (std::uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            values[n] = c;
        }

        return values;
    }();

    std::uint32_t crc = 0xffffffffu;

    for (const auto byte : data)
        crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xffu] ^ (crc >> 8);

    return crc ^ 0xffffffffu;
}

namespace
{
void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value)
{
    // Low half first makes the whole number little-endian: 0x06054b50 comes out as 50 4b 05 06,
    // the "PK\x05\x06" that readZipDirectory looks for.
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::uint32_t get16(const std::string& data, std::size_t at)
{
    // The casts to unsigned matter where char is signed: a byte of 0xff would otherwise widen to a
    // negative number and set all the upper bits.
    return static_cast<std::uint8_t>(data[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 1])) << 8);
}

std::uint32_t get32(const std::string& data, std::size_t at)
{
    return get16(data, at) | (get16(data, at + 2) << 16);
}
} // namespace

std::string rawDeflate(const std::string& content, int level)
{
    juce::MemoryOutputStream compressed;
    {
        // Raw window bits leave out the zlib header and trailer, which a zip entry does not have.
        // The inner scope destroys the compressor before the output is read, so that nothing is
        // still held back in it.
        juce::GZIPCompressorOutputStream deflater(compressed, level, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write(content.data(), content.size());
        deflater.flush();
    }
    return std::string(static_cast<const char*>(compressed.getData()), compressed.getDataSize());
}

namespace
{
// What an entry stores, and the checksum of its content.
struct StoredEntry
{
    std::string bytes;
    std::uint32_t crc { 0 };
};

StoredEntry stored(const ForgedZipEntry& entry)
{
    StoredEntry data { entry.deflate ? rawDeflate(entry.content, 9) : entry.content, zipCrc32(entry.content) };

    // The checksum above is already taken from the intact content, so the flip makes data and
    // checksum disagree. Only the lowest bit changes, 'K' to 'J' for instance, and an index past
    // the end changes nothing.
    if (entry.flippedStoredByte && *entry.flippedStoredByte < data.bytes.size())
        data.bytes[*entry.flippedStoredByte] = static_cast<char>(data.bytes[*entry.flippedStoredByte] ^ 0x01);

    return data;
}

// The fields from the version needed up to the name length, shared by both headers.
void putEntryFields(std::string& out, const ForgedZipEntry& entry, const StoredEntry& data)
{
    put16(out, 20);
    put16(out, 0);
    // Method 8 is deflate and 0 is plain storage.
    put16(out, entry.deflate ? 8u : 0u);
    put32(out, 0); // time and date
    put32(out, entry.recordedCrc.value_or(data.crc));
    put32(out, entry.recordedStoredSize.value_or(static_cast<std::uint32_t>(data.bytes.size())));
    // An entry that shares a stream and has no content of its own declares 0 here unless
    // declaredSize is set, while checksum and stored size come from its owner.
    put32(out, entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.content.size())));
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
}

std::string localEntryBytes(const ForgedZipEntry& entry, const StoredEntry& data)
{
    std::string bytes;
    put32(bytes, 0x04034b50);
    putEntryFields(bytes, entry, data);
    // The extra field is empty, so the name follows at byte 30 and the data right after it.
    put16(bytes, 0);
    bytes += entry.name;
    bytes += data.bytes;
    return bytes;
}
} // namespace

std::string localEntryBytes(const ForgedZipEntry& entry)
{
    return localEntryBytes(entry, stored(entry));
}

std::string forgeZip(const std::vector<ForgedZipEntry>& entries)
{
    std::string archive;
    std::string directory;
    std::vector<std::uint32_t> offsets;
    std::vector<StoredEntry> data;

    for (const auto& entry : entries)
    {
        auto offset = static_cast<std::uint32_t>(archive.size());
        // The owner must come earlier in the list: its data and offset are looked up with at(),
        // which throws for an entry not yet processed.
        const auto* owner = entry.dataOf ? &entries.at(*entry.dataOf) : nullptr;

        // An entry without content of its own shares its owner's stream.
        if (owner != nullptr && entry.content.empty())
            data.push_back(data.at(*entry.dataOf));
        else
            data.push_back(stored(entry));

        // A sharing entry adds nothing to the archive, only a directory record. With an owner at
        // 100 and offsetInto 35, that record points to 135, which is the start of the owner's data
        // if its name has five characters.
        if (owner != nullptr)
            offset = offsets.at(*entry.dataOf) + static_cast<std::uint32_t>(entry.offsetInto);
        else
            archive += localEntryBytes(entry, data.back());

        // Recorded for sharing entries too, so that indexes stay in step with the list and a later
        // entry can build on a shared one.
        offsets.push_back(offset);

        put32(directory, 0x02014b50);
        put16(directory, 20);
        putEntryFields(directory, entry, data.back());
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, entry.externalAttributes);
        put32(directory, offset);
        directory += entry.name;
    }

    // Taken before the directory is appended, as the end record has to give the place where it
    // starts.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

bool writeForgedZip(const juce::File& file, const std::vector<ForgedZipEntry>& entries)
{
    const auto bytes = forgeZip(entries);
    // The result is not checked here: if the folder is missing, the write itself fails and returns
    // false.
    file.getParentDirectory().createDirectory();
    return file.replaceWithData(bytes.data(), bytes.size());
}

std::vector<ZipDirectoryEntry> readZipDirectory(const juce::File& file)
{
    juce::MemoryBlock block;
    std::vector<ZipDirectoryEntry> entries;

    // An end record without a comment takes 22 bytes, so a shorter file cannot be an archive.
    if (! file.loadFileAsData(block) || block.getSize() < 22)
        return entries;

    const std::string data(static_cast<const char*>(block.getData()), block.getSize());
    // Searched from the back, because the same four bytes may also occur in the data of an entry.
    const auto end = data.rfind(std::string("PK\x05\x06", 4));

    if (end == std::string::npos)
        return entries;

    const auto count = get16(data, end + 10);
    auto at = static_cast<std::size_t>(get32(data, end + 16));

    // A directory record has 46 fixed bytes before its name. The loop stops at the recorded count,
    // or earlier when no full record fits any more.
    for (std::uint32_t n = 0; n < count && at + 46 <= data.size(); ++n)
    {
        ZipDirectoryEntry entry;
        entry.method = static_cast<int>(get16(data, at + 10));
        entry.compressedSize = get32(data, at + 20);
        entry.uncompressedSize = get32(data, at + 24);
        const auto nameLength = get16(data, at + 28);
        const auto extraLength = get16(data, at + 30);
        const auto commentLength = get16(data, at + 32);
        const auto localOffset = get32(data, at + 42);
        entry.name = data.substr(at + 46, nameLength);

        // The local header has name and extra lengths of its own, which may differ from those in
        // the directory, so the start of the data is worked out from these.
        const auto localNameLength = get16(data, localOffset + 26);
        const auto localExtraLength = get16(data, localOffset + 28);
        entry.storedData = data.substr(localOffset + 30 + localNameLength + localExtraLength, entry.compressedSize);

        entries.push_back(entry);
        // Name, extra field and comment vary in length, and all three must be skipped to reach the
        // next record.
        at += 46 + nameLength + extraLength + commentLength;
    }

    return entries;
}

// An unknown name and an entry that cannot be opened both give an empty string, the same as an
// entry without content.
std::string inflatedEntry(const juce::File& zipFile, const std::string& name)
{
    juce::ZipFile zip(zipFile);
    const auto index = zip.getIndexOfFileName(juce::String::fromUTF8(name.c_str()));

    if (index < 0)
        return {};

    std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));

    if (input == nullptr)
        return {};

    juce::MemoryBlock block;
    input->readIntoMemoryBlock(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

} // namespace nolk::project::test
