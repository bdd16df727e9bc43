#include "project/ProjectLibraryService.h"

#include "project/ProjectLibraryPaths.h"
#include "project/ProjectOperationFailures.h"
#include "project/importers/BuiltInForeignImporters.h"
#include "project/library/FolderEntries.h"

#include <exception>
#include <utility>

namespace nolk::project
{
namespace
{
constexpr const char* packageExtension = ".nolkstudio";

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

// The application's name in the codes and sentences of an importer that is not there.
ProjectOperationResult runImporter(const std::shared_ptr<const ForeignProjectImporter>& importer,
                                   const ProjectLibraryService& library, const juce::File& file, const char* codeWord,
                                   const char* applicationName)
{
    const std::string operation(projectOperations::load);
    const std::string code = std::string(codeWord) + "-import-failed";

    if (importer == nullptr)
        return failure(operation, code, std::string(applicationName) + " projects cannot be imported yet.");

    try
    {
        return importer->importFile(library, file);
    }
    catch (const std::exception& error)
    {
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
    const auto cleaned = name.trim()
                             .replaceCharacters(":/\\", "---")
                             .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_().")
                             .trim();

    return cleaned.isEmpty() ? juce::String("NEW PROJECT") : cleaned;
}

juce::File ProjectLibraryService::uniquePackageLocation(const juce::File& folder, const juce::String& name)
{
    const auto cleanName = sanitisePackageName(name);
    auto candidate = childOf(folder, cleanName + packageExtension);

    for (int number = 2; entryKindOf(candidate) != EntryKind::missing; ++number)
        candidate = childOf(folder, cleanName + " (" + juce::String(number) + ")" + packageExtension);

    return candidate;
}

juce::File ProjectLibraryService::uniqueExportLocation(const juce::File& folder, const juce::String& name)
{
    return uniquePackageLocation(folder, name);
}

ProjectOperationResult ProjectLibraryService::importPalloFile(const juce::File& file) const
{
    return runImporter(settings.importers.pallo, *this, file, "pallo", "Pallo");
}

ProjectOperationResult ProjectLibraryService::importKoalaFile(const juce::File& file) const
{
    return runImporter(settings.importers.koala, *this, file, "koala", "Koala");
}

ProjectOperationResult ProjectLibraryService::importOstraFile(const juce::File& file) const
{
    return runImporter(settings.importers.ostra, *this, file, "ostra", "Ostra");
}

} // namespace nolk::project
