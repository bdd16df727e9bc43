#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::project
{

enum class ArchiveTail
{
    usable,
    notAnArchive,
    directoryTooLarge,
};

// The zip reader loads everything from the start of the entry directory to the end of the
// file into memory, and the whole file when it finds no end record. So every end record it
// could pick must put its directory within the limit, and a file without one is no archive.
ArchiveTail inspectArchiveTail(const juce::File& archive, std::int64_t maximumDirectoryBytes);

// The compression ratio (uncompressed to stored bytes) above which an entry larger than
// `ratioCheckedEntryBytes` is taken for a forgery: deflate does little better than 1,030:1
// even on silence.
inline constexpr std::int64_t largestCompressionRatio = 1000;
inline constexpr std::int64_t ratioCheckedEntryBytes = std::int64_t { 1 } << 20;

// Whether the bytes of an archive are laid out as an honest writer lays them out, judged from
// the archive's directory (found the way the zip reader finds it) and the local header of
// every entry, before anything is inflated: each entry's header and data lie in a range of
// the file that no other entry and not the directory touches, no entry larger than
// `ratioCheckedEntryBytes` decompresses above the ratio, and no two entries bear the same
// name ('\' read as '/'). The entries must also be the ones the zip reader lists. An archive
// whose entries share one deflate stream, or that names project.json twice, fails here.
bool hasHonestArchiveLayout(const juce::File& archive, const juce::ZipFile& zip);

// The names of the entries that decompress above the ratio that `hasHonestArchiveLayout`
// allows. Deflate reaches it on long digital silence, so the writer stores such entries
// uncompressed rather than write an archive that its own reader refuses.
std::vector<juce::String> entriesAboveCompressionRatio(const juce::File& archive);

} // namespace nolk::project
