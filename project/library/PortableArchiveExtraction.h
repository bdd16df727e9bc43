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
    overCompressed,     // an entry decompressing beyond the ratio taken for a forgery (see PortableArchiveLayout)
    folderFailed,       // a folder for an entry could not be made
    entryFailed,        // an entry could not be read or written, or is shorter than it declares
};

struct ArchiveExtractionResult
{
    ArchiveExtraction outcome { ArchiveExtraction::extracted };
    // The entry a failure concerns, where there is one.
    juce::String entry;
    // Entries not written because they would take what is written past the bound of the
    // archive's size, and the project document does not name them.
    std::vector<juce::String> leftOut;
};

// Writes the entries of a portable archive into `package` (which exists), backslashes in names
// read as '/': manifest.json, project.json and every file of its assets, previews and renders
// folders. Every name, declared size and the layout of the entries' data are checked first;
// then what is to be written is held to the archive's size (see PortableArchiveLimits): the
// documents and the assets the project names must fit, and the package's other files are
// written while they fit too, the rest left out. What is written must also fit the free space
// that `files` reports on `package`'s volume and on that of every folder in `alsoNeedsRoomIn`,
// before the first byte is written. Each entry is then streamed to disk, held to its declared
// size and checked against its CRC-32. After a failure the package folder holds partial
// content and is the caller's to delete.
ArchiveExtractionResult extractPortableArchive(const juce::File& archive, const juce::File& package,
                                               const PortableArchiveLimits& limits, const PackageFileSystem& files,
                                               const std::vector<juce::File>& alsoNeedsRoomIn);

} // namespace nolk::project
