#pragma once

#include "project/ForeignProjectImporter.h"
#include "project/PackageFileSystem.h"
#include "project/PortableArchiveLimits.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/library/ProjectTextFile.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace nolk::project
{

// Where a library service keeps its folders and what it works through. Every member left
// empty takes the application's own: the folders of ProjectLibraryPaths, the real file
// system, the importers built into the application (for each absent one).
struct ProjectLibraryOptions
{
    juce::File libraryDirectory;
    juce::File operationsDirectory;
    PortableArchiveLimits archiveLimits;
    std::shared_ptr<const PackageFileSystem> fileSystem;
    ForeignProjectImporters importers;
    ForeignImportLimits foreignImportLimits;
    // The largest project.json a save writes: what a load reads back (a test makes it smaller).
    std::size_t largestProjectTextBytes { largestReadableProjectTextBytes() };
};

} // namespace nolk::project
