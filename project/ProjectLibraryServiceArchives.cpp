/*
 * Brings package folders and portable archives into the library, writes packages out as archives
 * and inspects projects without importing them. For both kinds of import the content lands in a
 * work folder, is validated there, and is moved by promoteIntoLibrary to a free name in the
 * library. The work folder has to stay alive until that move is done, which is why
 * extractAndValidate hands its ownership back together with the result. importProject just picks
 * the route; the methods that do the work turn a std::exception into a failed result.
 */
#include "project/ProjectLibraryService.h"

#include "project/ProjectOperationFailures.h"
#include "project/library/DirectoryCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/PackageMove.h"
#include "project/library/PortableArchiveExtraction.h"
#include "project/library/PortableArchiveLayout.h"
#include "project/library/PortableArchiveWriter.h"
#include "project/library/TemporaryNames.h"
#include "project/library/WorkFolder.h"
#include "project/library/SharedFolderCreation.h"

#include <exception>
#include <memory>

namespace nolk::project
{
namespace
{
const std::string loadOperation(projectOperations::load);
const std::string exportOperation(projectOperations::exportProject);
const std::string inspectOperation(projectOperations::inspect);

// Maps an extraction outcome to the failure the user sees, with a general failure for whatever has
// no closer match.
const ProjectFailure& failureOf(ArchiveExtraction outcome)
{
    switch (outcome)
    {
        case ArchiveExtraction::empty:
            return projectFailures::archiveEmpty;
        case ArchiveExtraction::unsafePath:
            return projectFailures::archiveUnsafePath;
        case ArchiveExtraction::tooLarge:
            return projectFailures::archiveTooLarge;
        case ArchiveExtraction::unpacksTooLarge:
            return projectFailures::archiveUnpacksTooLarge;
        case ArchiveExtraction::noSpace:
            return projectFailures::archiveNoSpace;
        case ArchiveExtraction::damaged:
            return projectFailures::archiveDamaged;
        case ArchiveExtraction::overCompressed:
            return projectFailures::archiveOverCompressed;
        case ArchiveExtraction::folderFailed:
            return projectFailures::archiveExtractDirectoryFailed;
        // `extracted` does not get here from extractAndValidate, which tests for it first; it
        // shares the general failure with `entryFailed`.
        case ArchiveExtraction::extracted:
        case ArchiveExtraction::entryFailed:
            break;
    }

    return projectFailures::archiveExtractFailed;
}

// A damaged archive names the entry at fault, so that the user can tell which file broke; an
// entry compressed too far is named with the limit it passed, which is no damage: another
// tool may pack long digital silence that tightly.
ProjectOperationResult extractionFailure(const std::string& operation, const ArchiveExtractionResult& extraction)
{
    const auto& kind = failureOf(extraction.outcome);
    const auto entry = extraction.entry.toStdString();

    // Without an entry there is nothing to name, so the kind's standard message is used whatever
    // the outcome.
    if (extraction.entry.isEmpty())
        return failure(operation, kind);

    if (extraction.outcome == ArchiveExtraction::damaged)
        return failure(operation, std::string(kind.code),
                       "Portable project archive is damaged: " + entry + " does not match the archive's record of it.");

    // The code stays that of the kind while the text is built here, from the same constants the
    // limit is defined by. The shift by 20 turns bytes into whole MiB and drops a remainder:
    // 5,242,880 bytes would read as 5.
    if (extraction.outcome == ArchiveExtraction::overCompressed)
        return failure(operation, std::string(kind.code),
                       "Portable project archive cannot be imported: " + entry + " is compressed more than "
                           + std::to_string(largestCompressionRatio) + ":1, the most this import accepts for a file over "
                           + std::to_string(ratioCheckedEntryBytes >> 20)
                           + " MiB. Store that file uncompressed in the archive to import it.");

    // For the other outcomes the entry's name is dropped and the standard message stands.
    return failure(operation, kind);
}

// One warning naming the first few entries an import left out.
std::string leftOutWarning(const std::vector<juce::String>& leftOut)
{
    constexpr std::size_t namedAtMost = 8;
    std::string text(projectWarnings::oversizedFilesLeftOut);

    // With ten entries left out, eight are named, separated by commas, and the text ends in " and
    // 2 more". With exactly eight, all are named and nothing is added.
    for (std::size_t i = 0; i < leftOut.size() && i < namedAtMost; ++i)
        text += (i > 0 ? ", " : "") + leftOut[i].toStdString();

    if (leftOut.size() > namedAtMost)
        text += " and " + std::to_string(leftOut.size() - namedAtMost) + " more";

    return text;
}

// An archive's content in a work folder, with the validation of it (or the failure that
// stopped the extraction, in which case the work folder is already gone).
struct ExtractedArchive
{
    // Set once the extraction succeeded, even when the validation in `result` failed. Callers
    // therefore test `result.ok` before they touch the folder.
    std::unique_ptr<WorkFolder> work;
    ProjectOperationResult result;
};

// `destination`: where the package goes afterwards, which needs room for it too; none for an
// extraction that stays in the work folder.
ExtractedArchive extractAndValidate(const ProjectLibraryService& library, const juce::File& archive,
                                    const juce::String& prefix, const std::string& operation,
                                    const std::vector<juce::File>& destination)
{
    auto work = WorkFolder::create(library.operationsDirectory(), prefix);

    if (work == nullptr || ! ensureRequiredPackageDirectories(work->packageFolder()))
        return { nullptr, failure(operation, projectFailures::extractDirectoryFailed) };

    const auto extraction =
        extractPortableArchive(archive, work->packageFolder(), library.archiveLimits(), library.fileSystem(), destination);

    // Nothing is validated after an incomplete extraction: the failure reports why unpacking
    // stopped, not what the partial package lacks.
    if (extraction.outcome != ArchiveExtraction::extracted)
        return { nullptr, extractionFailure(operation, extraction) };

    auto result = library.validatePackage(work->packageFolder(), operation);

    // Left-out entries do not fail the operation by themselves. The warning is added after
    // validation because validatePackage supplies the result that carries it.
    if (! extraction.leftOut.empty())
        result.warnings.push_back(leftOutWarning(extraction.leftOut));

    return { std::move(work), std::move(result) };
}

// The package name a folder's name gives: its ".nolkstudio" ending (any case) goes.
juce::String packageNameOf(const juce::File& folder)
{
    // The 11 is the length of ".nolkstudio", so "Song.NolkStudio" gives "Song".
    // uniquePackageLocation appends the ending again, and a folder named just ".nolkstudio" ends
    // up with the fallback name.
    const auto name = folder.getFileName();
    return name.endsWithIgnoreCase(".nolkstudio") ? name.dropLastCharacters(11) : name;
}

// `validated` must be the successful result for `package`. It is returned with its document and
// warnings kept and its location pointed at the library; if a step fails, a fresh failure takes
// its place. A package already holding the name is not replaced, since the new one gets the next
// free number.
ProjectOperationResult promoteIntoLibrary(const ProjectLibraryService& library, const juce::File& package,
                                          const juce::String& name, ProjectOperationResult validated)
{
    if (! createSharedFolder(library.libraryDirectory()))
        return failure(loadOperation, projectFailures::libraryUnavailable);

    const auto destination = ProjectLibraryService::uniquePackageLocation(library.libraryDirectory(), name);

    if (! movePackageTo(package, destination, library.fileSystem()))
        return failure(loadOperation, projectFailures::importPromoteFailed);

    validated.packageLocation = destination;
    return validated;
}
} // namespace

ProjectOperationResult ProjectLibraryService::importProject(const juce::File& path) const
{
    // Foreign projects have to be recognised by extension before the switch below, where they
    // would count as plain files and be unpacked as portable archives. A folder named "Song.koala"
    // skips this block and is judged by its contents.
    if (path.existsAsFile())
    {
        const auto extension = path.getFileExtension();

        if (extension.equalsIgnoreCase(".pallo"))
            return importPalloFile(path);

        if (extension.equalsIgnoreCase(".koala"))
            return importKoalaFile(path);

        if (extension.equalsIgnoreCase(".ostra"))
            return importOstraFile(path);
    }

    switch (identifyContainer(path))
    {
        case ProjectContainerKind::packageFolder:
            return importPackageDirectory(path);
        case ProjectContainerKind::plainFile:
            return importArchiveFile(path);
        case ProjectContainerKind::other:
            return failure(loadOperation, projectFailures::unsupportedProject);
        case ProjectContainerKind::missing:
            break;
    }

    return failure(loadOperation, projectFailures::missingProject);
}

ProjectOperationResult ProjectLibraryService::importPackageDirectory(const juce::File& source) const
{
    try
    {
        // The source is checked before anything is copied, so an invalid package costs no work
        // folder and no copy.
        auto validated = validatePackage(source, loadOperation);

        if (! validated.ok)
            return validated;

        // promoteIntoLibrary makes this check again; doing it here as well reports an unavailable
        // library before a possibly long copy.
        if (! createSharedFolder(libraryDirectory()))
            return failure(loadOperation, projectFailures::libraryUnavailable);

        const auto work = WorkFolder::create(operationsDirectory(), "import");

        if (work == nullptr || ! copyDirectoryContents(source, work->packageFolder(), fileSystem()))
            return failure(loadOperation, projectFailures::importCopyFailed);

        // The copy is validated in its own right because it is what enters the library: the source
        // may have changed meanwhile, and the result passed on must describe the copied files.
        auto copied = validatePackage(work->packageFolder(), loadOperation);

        if (! copied.ok)
            return copied;

        return promoteIntoLibrary(*this, work->packageFolder(), packageNameOf(source), std::move(copied));
    }
    catch (const std::exception&)
    {
        return failure(loadOperation, projectFailures::importCopyFailed);
    }
}

ProjectOperationResult ProjectLibraryService::importArchiveFile(const juce::File& archive) const
{
    try
    {
        auto extracted = extractAndValidate(*this, archive, "archive-import", loadOperation, { libraryDirectory() });

        // A member is not moved implicitly on return, so without std::move the result, document
        // included, would be copied.
        if (! extracted.result.ok)
            return std::move(extracted.result);

        // An archive's package is named after the project inside it, not after the file.
        const auto name = juce::String::fromUTF8(extracted.result.document.model().name().c_str());
        // `name` is read beforehand because the order in which a call's arguments are evaluated is
        // unspecified, and the last one moves the result away. `extracted.work` stays in this
        // function, so the folder outlasts the move into the library.
        return promoteIntoLibrary(*this, extracted.work->packageFolder(), name, std::move(extracted.result));
    }
    catch (const std::exception&)
    {
        return failure(loadOperation, projectFailures::archiveExtractFailed);
    }
}

ProjectOperationResult ProjectLibraryService::exportPortableArchive(const juce::File& package,
                                                                    const juce::File& destination) const
{
    try
    {
        // This result is reused at the end, so warnings from the validation reach the user along
        // with those of the export.
        auto result = validatePackage(package, exportOperation);

        if (! result.ok)
            return result;

        const auto parent = destination.getParentDirectory();

        // An empty destination is ruled out first, so no folder is created on its behalf.
        if (destination.getFullPathName().isEmpty() || ! createSharedFolder(parent))
            return failure(exportOperation, projectFailures::exportDirectoryFailed);

        // The archive is written beside its destination so that the final step can be a rename
        // within one folder, and an existing archive stays intact while the new one is being
        // written.
        const auto temporary = childOf(parent, destination.getFileName() + ".tmp-" + currentMillisecondsHex());

        // Whatever already holds the temporary name is cleared first, a folder with its contents
        // included.
        if (entryKindOf(temporary) != EntryKind::missing)
            temporary.deleteRecursively();

        const auto content = collectPortableArchiveContent(package);

        if (! writePortableArchive(content, temporary, archiveLimits()))
        {
            temporary.deleteFile();
            return failure(exportOperation, projectFailures::archiveWriteFailed);
        }

        // A rename over the old archive replaces it in one step; a folder cannot be replaced.
        if (entryKindOf(destination) == EntryKind::folder)
        {
            temporary.deleteFile();
            return failure(exportOperation, projectFailures::archiveReplaceFailed);
        }

        // Until this call the old archive has not been touched, so a failure here or earlier
        // leaves it in place.
        if (! fileSystem().moveReplacing(temporary, destination))
        {
            temporary.deleteFile();
            return failure(exportOperation, projectFailures::archivePromoteFailed);
        }

        // Files the archive could not take do not fail the export. Each gets a warning of its own,
        // unlike an import, which gathers them into one.
        for (const auto& path : content.leftOut)
            result.warnings.push_back(std::string(projectWarnings::fileLeftOutOfArchive) + path.toStdString());

        result.outputFile = destination;
        result.message = std::string(projectSuccessMessages::exported);
        return result;
    }
    catch (const std::exception&)
    {
        return failure(exportOperation, projectFailures::archiveWriteFailed);
    }
}

ProjectOperationResult ProjectLibraryService::inspectProject(const juce::File& path) const
{
    try
    {
        // A path to project.json stands for the package around it. The name has to be tested
        // before identifyContainer, which would call it a plain file and send it to the archive
        // extraction.
        if (path.getFileName() == "project.json")
            return validatePackage(path.getParentDirectory(), inspectOperation);

        switch (identifyContainer(path))
        {
            case ProjectContainerKind::packageFolder:
                return validatePackage(path, inspectOperation);
            case ProjectContainerKind::other:
                return failure(inspectOperation, projectFailures::unsupportedProject);
            case ProjectContainerKind::missing:
                return failure(inspectOperation, projectFailures::missingProject);
            // A plain file leaves the switch and is unpacked below as a portable archive.
            case ProjectContainerKind::plainFile:
                break;
        }

        // The empty list says that the content goes nowhere after the work folder.
        // promoteIntoLibrary is not called on this path, which is what leaves the library
        // unchanged.
        auto extracted = extractAndValidate(*this, path, "archive-inspect", inspectOperation, {});
        // The extracted copy goes with the work folder; the result names no folder.
        extracted.result.packageLocation = juce::File();
        return std::move(extracted.result);
    }
    catch (const std::exception&)
    {
        return failure(inspectOperation, projectFailures::archiveExtractFailed);
    }
}

} // namespace nolk::project
