#pragma once

#include "project/PortableArchiveLimits.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

enum class ArchiveExtraction
{
    extracted,
    empty,              // no entries, or not a zip file at all
    unsafePath,         // an entry lies outside the package's own files
    tooLarge,           // over a limit, over the free space, or an entry longer than it declares
    damaged,            // entries sharing their data, decompressing far too well, or named twice
    folderFailed,       // a folder for an entry could not be made
    entryFailed,        // an entry could not be read or written, or is shorter than it declares
};

// Writes the entries of a portable archive into `package` (which exists), backslashes in
// names read as '/'. Every name, declared size and the layout of the entries' data are
// checked before the first byte is written; each entry is then streamed to disk and held to
// its declared size. After a failure the package folder holds partial content and is the
// caller's to delete.
ArchiveExtraction extractPortableArchive(const juce::File& archive, const juce::File& package,
                                         const PortableArchiveLimits& limits);

} // namespace nolk::project
