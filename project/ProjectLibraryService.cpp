/*
 * Settles the library's options once, at construction, then classifies paths, proposes names for
 * new packages and hands foreign project files to their importers. Both constructors pass through
 * completed(), so the methods can use `settings` without testing for an absent folder, file system
 * or importer. The foreign imports share runImporter, which turns a std::exception into a failed
 * result, and the naming methods are static and need no options.
 */
#include "project/ProjectLibraryService.h"

#include "project/ProjectLibraryPaths.h"
#include "project/ProjectOperationFailures.h"
#include "project/importers/BuiltInForeignImporters.h"
#include "project/library/FileNameText.h"
#include "project/library/FolderEntries.h"

#include <exception>
#include <utility>

namespace nolk::project
{
namespace
{
constexpr const char* packageExtension = ".nolkstudio";

// Each member is replaced on its own, so a caller may set just the library folder and keep the
// defaults for the rest. The file system has to be filled in here because fileSystem()
// dereferences the pointer unchecked.
ProjectLibraryOptions completed(ProjectLibraryOptions options)
{
    if (options.libraryDirectory.getFullPathName().isEmpty())
        options.libraryDirectory = ProjectLibraryPaths::projectLibraryDirectory();

    if (options.operationsDirectory.getFullPathName().isEmpty())
        options.operationsDirectory = ProjectLibraryPaths::temporaryProjectDirectory();

    if (options.fileSystem == nullptr)
        options.fileSystem = PackageFileSystem::real();

    options.importers = withBuiltInImporters(std::move(options.importers));

    return options;
}

// Every slot holds an importer (the built-in one unless the options gave another); `codeWord`
// names the format in the failure code of an importer that throws after all.
ProjectOperationResult runImporter(const std::shared_ptr<const ForeignProjectImporter>& importer,
                                   const ProjectLibraryService& library, const juce::File& file, const char* codeWord)
{
    const std::string operation(projectOperations::load);
    const std::string code = std::string(codeWord) + "-import-failed";

    try
    {
        return importer->importFile(library, file);
    }
    catch (const std::exception& error)
    {
        // The exception's own text becomes the message; with the code word "pallo" the code is
        // "pallo-import-failed".
        return failure(operation, code, error.what());
    }
}
} // namespace

ProjectLibraryService::ProjectLibraryService() : ProjectLibraryService(ProjectLibraryOptions {}) {}

ProjectLibraryService::ProjectLibraryService(ProjectLibraryOptions options) : settings(completed(std::move(options))) {}

ProjectContainerKind ProjectLibraryService::identifyContainer(const juce::File& path)
{
    if (path.getFullPathName().isEmpty() || ! path.exists())
        return ProjectContainerKind::missing;

    if (! path.isDirectory())
        return path.existsAsFile() ? ProjectContainerKind::plainFile : ProjectContainerKind::other;

    return path.getChildFile("manifest.json").existsAsFile() && path.getChildFile("project.json").existsAsFile()
               ? ProjectContainerKind::packageFolder
               : ProjectContainerKind::other;
}

juce::String ProjectLibraryService::sanitisePackageName(const juce::String& name)
{
    const auto cleaned = fileNameStemFromText(name);

    return cleaned.isEmpty() ? juce::String("NEW PROJECT") : cleaned;
}

juce::File ProjectLibraryService::uniquePackageLocation(const juce::File& folder, const juce::String& name)
{
    const auto cleanName = sanitisePackageName(name);
    auto candidate = childOf(folder, cleanName + packageExtension);

    // The number is added after cleaning, so the length limit on the stem does not count it or the
    // ending. With Song.nolkstudio and Song (2).nolkstudio present, the loop stops at number 3.
    // Anything at the path counts as taken, whether file or folder.
    for (int number = 2; entryKindOf(candidate) != EntryKind::missing; ++number)
        candidate = childOf(folder, cleanName + " (" + juce::String(number) + ")" + packageExtension);

    return candidate;
}

// Exports share the packages' naming, so an archive is offered with the ".nolkstudio" ending too,
// and a package folder of that name pushes it to the next number.
juce::File ProjectLibraryService::uniqueExportLocation(const juce::File& folder, const juce::String& name)
{
    return uniquePackageLocation(folder, name);
}

ProjectOperationResult ProjectLibraryService::importPalloFile(const juce::File& file) const
{
    return runImporter(settings.importers.pallo, *this, file, "pallo");
}

ProjectOperationResult ProjectLibraryService::importKoalaFile(const juce::File& file) const
{
    return runImporter(settings.importers.koala, *this, file, "koala");
}

ProjectOperationResult ProjectLibraryService::importOstraFile(const juce::File& file) const
{
    return runImporter(settings.importers.ostra, *this, file, "ostra");
}

} // namespace nolk::project
