#pragma once

#include "project/ProjectOperationResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::project
{

class PackageFileSystem;
class ProjectLibraryService;
struct ForeignImportLimits;
struct PortableArchiveLimits;

// Turns another application's project file into a new package in the library. Runs on the
// caller's thread, never throws and keeps no state; `library` gives the folders, naming and
// validation to use.
class ForeignProjectImporter
{
public:
    virtual ~ForeignProjectImporter();

    virtual ProjectOperationResult importFile(const ProjectLibraryService& library, const juce::File& file) const = 0;
};

// One importer per application whose projects the library takes in; the library gives an
// absent one the importer built into the application.
struct ForeignProjectImporters
{
    std::shared_ptr<const ForeignProjectImporter> pallo;
    std::shared_ptr<const ForeignProjectImporter> koala;
    std::shared_ptr<const ForeignProjectImporter> ostra;
};

// How one application's projects appear in the names and sentences of an import.
struct ForeignImportFormat
{
    // "pallo": the manifest's "sourceFormat", the work folder prefix "pallo-import" and the
    // failure code "pallo-import-failed".
    std::string sourceFormat;
    // "PALLO": the application as the user's sentences name it.
    std::string label;
};

// The bytes one import has read from its source, held to the import's cap.
class ForeignImportBudget
{
public:
    explicit ForeignImportBudget(std::int64_t maximumBytes) noexcept;

    // Counts `bytes` as read; false, counting nothing, when they would pass the cap.
    bool charge(std::int64_t bytes) noexcept;

    std::int64_t remaining() const noexcept { return maximum - used; }

private:
    std::int64_t maximum;
    std::int64_t used { 0 };
};

// What a format's conversion works with. Every file goes into `package` (the staging package,
// with its assets, previews and renders folders made) through `fileSystem`. A source that is
// an archive is opened within `archiveLimits`' directory size.
struct ForeignImportContext
{
    const juce::File& source;
    const juce::File& package;
    const PackageFileSystem& fileSystem;
    const ForeignImportLimits& limits;
    const PortableArchiveLimits& archiveLimits;
    ForeignImportBudget& budget;
};

// The frame every importer of another application's projects shares. In a private work
// folder it builds a staging package, lets the format read its source and fill the project,
// writes manifest.json and project.json, reads the package back through the validator and
// moves it into the library in one step. Any failure leaves the library and the operations
// folder as they were. Derived classes only read and convert.
class ForeignProjectImportFrame : public ForeignProjectImporter
{
public:
    // Operation "load" whatever happens; never throws.
    ProjectOperationResult importFile(const ProjectLibraryService& library, const juce::File& file) const final;

    const ForeignImportFormat& format() const noexcept { return importFormat; }

protected:
    explicit ForeignProjectImportFrame(ForeignImportFormat format);

    // Reads the source and fills `project`: a four-group project named after the source
    // file, which the format may rename. Throws a standard exception whose text is the
    // sentence for the user; nothing it wrote into the package outlives a failure.
    virtual void convert(ForeignImportContext& context, domain::ProjectModel& project) const = 0;

private:
    ForeignImportFormat importFormat;
};

} // namespace nolk::project
