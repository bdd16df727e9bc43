#pragma once

#include "project/PortableArchiveLimits.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::project
{

class PackageFileSystem;

enum class ArchiveExtraction
{
    extracted,
    empty,              // no entries, or not a zip file at all
    unsafePath,         // an entry lies outside the package's own files
    tooLarge,           // over a limit, or an entry longer than it declares
    unpacksTooLarge,    // what would be written is far more than the archive's size
    noSpace,            // what would be written does not fit the free space
    damaged,            // entries sharing their data, named twice, or not as their records say
    folderFailed,       // a folder for an entry could not be made
    entryFailed,        // an entry could not be read or written, or is shorter than it declares
};

struct ArchiveExtractionResult
{
    ArchiveExtraction outcome { ArchiveExtraction::extracted };
    // The entry a failure concerns, where there is one.
    juce::String entry;
    // Entries not written because no project document refers to them.
    std::vector<juce::String> leftOut;
};

// Writes the entries of a portable archive that a package needs into `package` (which
// exists), backslashes in names read as '/': manifest.json, project.json and the assets its
// project document refers to. Every other entry is left out, so that an archive cannot bring
// files nobody uses. Every name, declared size and the layout of the entries' data are
// checked first; then what is to be written is held to the archive's size (see
// PortableArchiveLimits) and to the free space that `files` reports on `package`'s volume and
// on that of every folder in `alsoNeedsRoomIn`, before the first byte is written. Each entry is then streamed to disk,
// held to its declared size and checked against its CRC-32. After a failure the package
// folder holds partial content and is the caller's to delete.
ArchiveExtractionResult extractPortableArchive(const juce::File& archive, const juce::File& package,
                                               const PortableArchiveLimits& limits, const PackageFileSystem& files,
                                               const std::vector<juce::File>& alsoNeedsRoomIn);

} // namespace nolk::project
