#pragma once

#include "project/PortableArchiveLimits.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::project
{

// The files of a package that go into its portable archive, in archive order, and the
// package-relative paths of those left out.
struct PortableArchiveContent
{
    struct Entry
    {
        juce::File file;
        juce::String path;
    };

    std::vector<Entry> entries;
    std::vector<juce::String> leftOut;
};

// manifest.json, project.json, then every file below assets, previews and renders, sorted
// by name within each folder, hidden files included. Only regular files are packed: a
// symbolic link is left out and never followed, and so is a file whose path the archive
// must not hold (isSafeArchivePath, after backslashes are read as '/').
PortableArchiveContent collectPortableArchiveContent(const juce::File& package);

// Writes the entries as a zip file, each deflated at level 9, with no folder entries. Entries
// are stored uncompressed where the import would otherwise refuse the archive: one that
// deflates beyond the ratio it accepts (long silence), and the most compressed ones while
// the whole would unpack to more than the archive's size allows under `importLimits`.
bool writePortableArchive(const PortableArchiveContent& content, const juce::File& file, const PortableArchiveLimits& importLimits);

} // namespace nolk::project
