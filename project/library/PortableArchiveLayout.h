#pragma once

#include "project/PortableArchiveLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::project
{

struct ZipCentralDirectory;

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

// Where an archive's bytes are not laid out as an honest writer lays them out, or an entry
// decompresses further than the import accepts.
struct ArchiveLayoutFault
{
    enum class Kind
    {
        damaged,      // overlapping or misplaced data, or a name given twice
        overCompressed // an intact entry above `largestCompressionRatio`, which another tool may write
    };

    // The entry at fault; empty when the fault lies in the directory itself.
    juce::String entry;
    Kind kind { Kind::damaged };
};

// Judged from the archive's directory and the local header of every entry, before anything
// is inflated: each entry's header and data lie in a range of the file that no other entry
// and not the directory touches, no entry larger than `ratioCheckedEntryBytes` decompresses
// above the ratio, and no two entries bear the same name ('\' read as '/'). An archive whose
// entries share one deflate stream, or that names project.json twice, has a fault. None when
// the layout is honest.
std::optional<ArchiveLayoutFault> findArchiveLayoutFault(const juce::File& archive, const ZipCentralDirectory& directory);

// The most bytes an archive of `archiveBytes` may unpack to (see PortableArchiveLimits).
std::int64_t largestUnpackedBytes(std::int64_t archiveBytes, const PortableArchiveLimits& limits) noexcept;

// The entries a writer stores uncompressed so that its own reader takes the archive: those
// that decompress above the ratio (deflate reaches it on long digital silence) and, while
// the archive as a whole would still unpack to more than its size allows, the next most
// compressed ones.
std::vector<juce::String> entriesToStoreUncompressed(const juce::File& archive, const PortableArchiveLimits& limits);

} // namespace nolk::project
