/*
 * Takes a foreign project from its source file to a package in the library. `importFile` makes the
 * folders, hands `convert` a context and a default project, writes the manifest and project text,
 * validates the result and moves it in under a unique name. Each step that fails returns at once,
 * so only a package that passed validation reaches the move. The byte budget lives for one call
 * and reaches the conversion through the context.
 */
#include "project/ForeignProjectImporter.h"

#include "domain/ProjectModel.h"
#include "project/JsonProjectSerializer.h"
#include "project/PackageFileSystem.h"
#include "project/PackageManifest.h"
#include "project/ProjectLibraryService.h"
#include "project/ProjectOperationFailures.h"
#include "project/library/DirectoryCopy.h"
#include "project/library/PackageMove.h"
#include "project/library/SharedFolderCreation.h"
#include "project/library/WorkFolder.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace nolk::project
{

ForeignProjectImporter::~ForeignProjectImporter() = default;

// A negative cap becomes 0, after which only charges of zero bytes succeed.
ForeignImportBudget::ForeignImportBudget(std::int64_t maximumBytes) noexcept
    : maximum(std::max<std::int64_t>(maximumBytes, 0))
{
}

bool ForeignImportBudget::charge(std::int64_t bytes) noexcept
{
    // Comparing with the remainder instead of adding first keeps a huge `bytes` from overflowing
    // the sum. With a cap of 100 and 80 used, 20 is accepted, while 21 is refused and `used` stays
    // 80.
    if (bytes < 0 || bytes > remaining())
        return false;

    used += bytes;
    return true;
}

ForeignProjectImportFrame::ForeignProjectImportFrame(ForeignImportFormat format) : importFormat(std::move(format)) {}

ProjectOperationResult ForeignProjectImportFrame::importFile(const ProjectLibraryService& library,
                                                             const juce::File& file) const
{
    const std::string operation(projectOperations::load);
    const auto& label = importFormat.label;
    // The library's own codes, with sentences that name the application.
    const auto failed = [&](const ProjectFailure& kind, const std::string& message)
    { return failure(operation, std::string(kind.code), message); };

    try
    {
        if (! createSharedFolder(library.libraryDirectory()))
            return failure(operation, projectFailures::libraryUnavailable);

        // The work folder and the package in it go on every return but the successful move.
        const auto work = WorkFolder::create(library.operationsDirectory(), importFormat.sourceFormat + "-import");

        if (work == nullptr || ! ensureRequiredPackageDirectories(work->packageFolder()))
            return failed(projectFailures::packageCreateFailed,
                          "Could not create a temporary " + label + " import package.");

        const auto package = work->packageFolder();
        const auto& files = library.fileSystem();
        // Filled inside the inner try but needed after it, for the project text and the
        // destination name.
        std::optional<ProjectDocument> document;

        try
        {
            auto project = domain::createDefaultMobileProject();
            project.setName(
                ProjectLibraryService::sanitisePackageName(file.getFileNameWithoutExtension()).toStdString());

            const auto& limits = library.foreignImportLimits();
            ForeignImportBudget budget(limits.maximumImportBytes);
            // The context holds references to locals of this call, so a conversion must not keep
            // it. Charges made anywhere in the conversion add up in the one `budget`.
            ForeignImportContext context { file, package, files, limits, library.archiveLimits(), budget };
            convert(context, project);
            document.emplace(std::move(project));
        }
        catch (const std::exception& error)
        {
            return failure(operation, importFormat.sourceFormat + "-import-failed", error.what());
        }

        if (! files.writeFile(package.getChildFile("manifest.json"),
                              PackageManifest::textWithSourceFormat(importFormat.sourceFormat)))
            return failed(projectFailures::manifestWriteFailed,
                          "Could not write imported " + label + " project manifest.");

        std::string projectText;

        try
        {
            projectText = withCrLfLineEnds(JsonProjectSerializer().serialize(*document));
        }
        catch (const std::exception&)
        {
            // An exception while serialising ends as empty text, so it is reported with the same
            // code as a failed write.
            projectText.clear();
        }

        if (projectText.empty() || ! files.writeFile(package.getChildFile("project.json"), projectText))
            return failed(projectFailures::projectWriteFailed, "Could not write imported " + label + " project state.");

        auto validated = library.validatePackage(package, operation);

        if (! validated.ok)
            return validated;

        // The name comes from the document, not the source file, because the conversion may have
        // renamed the project.
        const auto destination = ProjectLibraryService::uniquePackageLocation(
            library.libraryDirectory(), juce::String::fromUTF8(document->model().name().c_str()));

        if (! movePackageTo(package, destination, files))
            return failed(projectFailures::importPromoteFailed,
                          "Could not move the imported " + label + " project into the library.");

        // Validation ran on the staging package, so its result is pointed at the final place
        // before it is returned as the import's own.
        validated.packageLocation = destination;
        validated.message = label + " project imported.";
        return validated;
    }
    catch (const std::exception& error)
    {
        // Outside the conversion only an allocation can fail this way; the work folder is
        // gone with the stack.
        return failure(operation, importFormat.sourceFormat + "-import-failed", error.what());
    }
}

} // namespace nolk::project
