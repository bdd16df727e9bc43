#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nolk::project::test
{

// One entry of a zip file that a test writes byte by byte, so that it can hold what no
// honest writer would: unsafe names, sizes that lie.
struct ForgedZipEntry
{
    ForgedZipEntry(std::string entryName, std::string entryContent, bool deflated = true,
                   std::optional<std::uint32_t> declared = std::nullopt)
        : name(std::move(entryName)), content(std::move(entryContent)), deflate(deflated), declaredSize(declared)
    {
    }

    std::string name;
    std::string content;
    bool deflate { true };
    // The uncompressed size the archive declares; the true size when not set.
    std::optional<std::uint32_t> declaredSize;
    // When set, the entry has no bytes of its own: its directory record points this many bytes
    // into the local header of the earlier entry of that index, as a forger shares one
    // deflate stream among many entries or nests one entry inside another's data. Without
    // content of its own it declares what that entry stores (and `declaredSize`).
    std::optional<std::size_t> dataOf;
    std::size_t offsetInto { 0 };
    // The directory record's external attributes: a Unix mode in the upper half marks a
    // symbolic link (see symbolicLinkAttributes).
    std::uint32_t externalAttributes { 0 };
    // What both headers record instead of the truth: the content's CRC-32 and the size of the
    // stored data.
    std::optional<std::uint32_t> recordedCrc;
    std::optional<std::uint32_t> recordedStoredSize;
    // Stored bytes changed after the checksum was taken: this byte of the stored data is
    // flipped.
    std::optional<std::size_t> flippedStoredByte;
};

// The external attributes of an entry that a Unix zip tool stored for a symbolic link.
inline constexpr std::uint32_t symbolicLinkAttributes = 0xA1FFu << 16;

// An entry's local header followed by its stored data, as the archive holds them.
std::string localEntryBytes(const ForgedZipEntry& entry);

std::string forgeZip(const std::vector<ForgedZipEntry>& entries);
bool writeForgedZip(const juce::File& file, const std::vector<ForgedZipEntry>& entries);

// An entry as the archive's central directory records it, with the stored data.
struct ZipDirectoryEntry
{
    std::string name;
    int method { 0 };
    std::uint32_t compressedSize { 0 };
    std::uint32_t uncompressedSize { 0 };
    std::string storedData;
};

// Reads a zip file's directory; empty when it is no zip file.
std::vector<ZipDirectoryEntry> readZipDirectory(const juce::File& file);

// The CRC-32 of the bytes, as a zip entry records it.
std::uint32_t zipCrc32(const std::string& data);

// The raw deflate stream of `content` at the given level, as a zip entry stores it.
std::string rawDeflate(const std::string& content, int level);

// The content of each entry, inflated, by name.
std::string inflatedEntry(const juce::File& zipFile, const std::string& name);

} // namespace nolk::project::test
