#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::project
{

// One entry as a zip archive's directory records it.
struct ZipDirectoryRecord
{
    juce::String name;
    std::uint32_t flags { 0 };
    std::uint32_t method { 0 };
    std::uint32_t crc32 { 0 };
    std::int64_t storedBytes { 0 };
    std::int64_t uncompressedBytes { 0 };
    std::int64_t localHeaderOffset { 0 };
};

struct ZipCentralDirectory
{
    std::int64_t offset { 0 };
    std::vector<ZipDirectoryRecord> records;
};

// The directory the framework's zip reader uses, found and read the way it finds and reads
// it: the first end record stepping back from the end of the file, the same correction of a
// start that points just past the first record's signature, and records up to the first one
// that does not fit. The reader lists exactly these entries in this order. Reads everything
// from the directory's start to the end of the file: callers bound that first
// (inspectArchiveTail).
std::optional<ZipCentralDirectory> readZipCentralDirectory(juce::InputStream& input);

// The range of the file from an entry's local header to the end of its stored data; none
// when there is no local header where the record says.
std::optional<std::pair<std::int64_t, std::int64_t>> zipEntryRange(juce::InputStream& input, const ZipDirectoryRecord& record);

// Whether the directory lists what the framework's reader lists: the same names and sizes in
// the same order.
bool listsTheSameEntries(const ZipCentralDirectory& directory, const juce::ZipFile& zip);

// The signature of the end record and the size of the part the search reads.
inline constexpr std::uint32_t zipEndOfDirectorySignature = 0x06054b50;
inline constexpr int zipEndOfDirectoryBytes = 22;
// The zip reader looks for the end record this far back from the end of the file.
inline constexpr std::int64_t zipEndRecordSearchBytes = 1048576;

std::uint32_t zipLittleEndian16(const std::uint8_t* bytes) noexcept;
std::uint32_t zipLittleEndian32(const std::uint8_t* bytes) noexcept;

} // namespace nolk::project
