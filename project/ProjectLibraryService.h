#pragma once

#include "project/ProjectContainerKind.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryOptions.h"
#include "project/ProjectOperationResult.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::project
{

// The project library: packages on disk, their names, saving, loading and checking them,
// portable archives, and the hand-over of other applications' projects to their importers.
// It keeps no state beyond its options, so callers build one wherever they need it; every
// operation runs on the caller's thread, returns a result and lets no exception out.
//
// Whatever reaches the library is first built in a work folder, checked and then moved into
// place, and a package is replaced in a way that never leaves it half-written.
class ProjectLibraryService
{
public:
    // The application's own folders, file system and importers.
    ProjectLibraryService();
    explicit ProjectLibraryService(ProjectLibraryOptions options);

    // Where packages go; where work folders are made.
    const juce::File& libraryDirectory() const noexcept { return settings.libraryDirectory; }
    const juce::File& operationsDirectory() const noexcept { return settings.operationsDirectory; }
    const PortableArchiveLimits& archiveLimits() const noexcept { return settings.archiveLimits; }
    const ForeignImportLimits& foreignImportLimits() const noexcept { return settings.foreignImportLimits; }
    const PackageFileSystem& fileSystem() const noexcept { return *settings.fileSystem; }

    // --- Names and kinds ---------------------------------------------------------------

    // A folder holding manifest.json and project.json as files is a package, whatever its
    // name; a file is a plain file.
    static ProjectContainerKind identifyContainer(const juce::File& path);

    // The name as a file name stem (fileNameStemFromText: letters and digits of every script
    // kept, ':' '/' '\' as '-', at most 200 UTF-8 bytes); "NEW PROJECT" when nothing is left.
    static juce::String sanitisePackageName(const juce::String& name);

    // The child "<clean name>.nolkstudio" of `folder`, or with " (2)", " (3)"... before the
    // ending, whichever is the first at which nothing exists. Creates nothing.
    static juce::File uniquePackageLocation(const juce::File& folder, const juce::String& name);
    static juce::File uniqueExportLocation(const juce::File& folder, const juce::String& name);

    // --- Packages -------------------------------------------------------------------------

    // Writes `document` as the package `target`, carrying over the assets, previews and
    // renders of `sourcePackage` (may be empty or missing) and the audio staged under
    // `stagingRoot`. The package is built beside the target, read back and checked, then
    // swapped in; what killed saves left beside the target (and the source) is tidied first,
    // as before a load. Operation "save".
    ProjectOperationResult savePackage(const ProjectDocument& document, const juce::File& target,
                                       const juce::File& stagingRoot, const juce::File& sourcePackage) const;
    // The same, leaving out of the new package the asset files named by `droppedAssetPaths`
    // ("assets/..." paths; any other path is ignored). Only the new copy loses them, so a
    // failed save leaves every file where it was.
    ProjectOperationResult savePackage(const ProjectDocument& document, const juce::File& target,
                                       const juce::File& stagingRoot, const juce::File& sourcePackage,
                                       const std::vector<std::string>& droppedAssetPaths) const;

    // Checks a package folder and reads its project; the result carries `operation`.
    ProjectOperationResult validatePackage(const juce::File& package, std::string operation) const;

    // validatePackage with "load", after tidying what killed saves left beside the package:
    // a package left only under its backup name is brought back, and staging and backup
    // folders that no running save holds are removed (recoverInterruptedSave).
    ProjectOperationResult loadPackage(const juce::File& package) const;

    // --- Imports, exports and inspection --------------------------------------------------

    // Another application's project goes to its importer; otherwise a package folder is
    // copied in, any other file is taken for a portable archive. Operation "load".
    ProjectOperationResult importProject(const juce::File& path) const;
    ProjectOperationResult importPackageDirectory(const juce::File& source) const;
    ProjectOperationResult importArchiveFile(const juce::File& archive) const;

    // Writes the package as a portable archive at `destination`. Operation "export".
    ProjectOperationResult exportPortableArchive(const juce::File& package, const juce::File& destination) const;

    // What loading `path` would give, with the library left unchanged. Operation "inspect".
    ProjectOperationResult inspectProject(const juce::File& path) const;

    // Other applications' projects (".pallo", ".koala", ".ostra"). Operation "load".
    ProjectOperationResult importPalloFile(const juce::File& file) const;
    ProjectOperationResult importKoalaFile(const juce::File& file) const;
    ProjectOperationResult importOstraFile(const juce::File& file) const;

private:
    ProjectLibraryOptions settings;
};

} // namespace nolk::project
