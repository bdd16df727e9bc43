#include "project/ProjectLibraryService.h"

#include "project/JsonProjectSerializer.h"
#include "project/PackageManifest.h"
#include "project/ProjectAssetStore.h"
#include "project/ProjectLoadRepairs.h"
#include "project/ProjectOperationFailures.h"
#include "project/ProjectValidator.h"
#include "project/library/DirectoryCopy.h"
#include "project/library/DirectoryReplacement.h"
#include "project/library/FileCopy.h"
#include "project/library/FolderEntries.h"
#include "project/library/FolderOwnerLock.h"
#include "project/library/FolderRemover.h"
#include "project/library/InterruptedSaveRecovery.h"
#include "project/library/ProjectTextFile.h"
#include "project/library/SaveSideFolders.h"
#include "project/library/SharedFolderCreation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>

namespace nolk::project
{
namespace
{
constexpr std::array<const char*, 3> carriedFolders { "assets", "previews", "renders" };

// The asset files of a package the named paths stand for, as the asset store resolves them
// (confined to the package's assets folder, so nothing else can be named).
std::vector<juce::File> namedAssetFiles(const juce::File& package, const std::vector<std::string>& paths)
{
    const ProjectAssetStore packageAssets(juce::File(), package);
    std::vector<juce::File> files;

    for (const auto& path : paths)
    {
        domain::AudioAssetReference reference;
        reference.packageRelativeAssetPath = path;
        if (const auto file = packageAssets.resolveAsset(reference); file.getFullPathName().isNotEmpty())
            files.push_back(file);
    }

    return files;
}

// Removes the named files from a package being built.
void dropAssetFiles(const juce::File& package, const std::vector<std::string>& paths)
{
    for (const auto& file : namedAssetFiles(package, paths))
        if (entryKindOf(file) == EntryKind::regularFile)
            file.deleteFile();
}

void syncPackageFolders(const juce::File& package)
{
    for (const auto* name : carriedFolders)
        syncFolder(package.getChildFile(name));

    syncFolder(package);
}

// The bytes of the regular files below a folder that a copy of it takes along.
std::int64_t bytesToCopy(const juce::File& folder, const std::function<bool(const juce::File&)>& isLeftOut)
{
    std::int64_t bytes = 0;

    for (const auto& entry : folderEntries(folder))
    {
        if (isLeftOut(entry))
            continue;

        if (const auto kind = entryKindOf(entry); kind == EntryKind::folder)
            bytes += bytesToCopy(entry, isLeftOut);
        else if (kind == EntryKind::regularFile)
            bytes += entry.getSize();
    }

    return bytes;
}

// The bytes the new package takes: the carried folders of the old package (none when
// `sourcePackage` is empty) without what is dropped, the staged assets it has no file of their
// name for yet, the manifest and the project text.
std::int64_t newPackageBytes(const juce::File& sourcePackage, const std::function<bool(const juce::File&)>& isDropped,
                             const juce::File& stagingRoot, std::size_t projectTextBytes)
{
    const bool hasSource = sourcePackage.getFullPathName().isNotEmpty();
    auto bytes = static_cast<std::int64_t>(projectTextBytes + PackageManifest::text().size());

    if (hasSource)
        for (const auto* name : carriedFolders)
            bytes += bytesToCopy(sourcePackage.getChildFile(name), isDropped);

    if (stagingRoot.getFullPathName().isEmpty())
        return bytes;

    for (const auto& staged : folderEntries(stagingRoot.getChildFile("assets")))
    {
        const auto carried = hasSource ? sourcePackage.getChildFile("assets").getChildFile(staged.getFileName()) : juce::File();
        if (entryKindOf(staged) == EntryKind::regularFile
            && (! hasSource || entryKindOf(carried) == EntryKind::missing || isDropped(carried)))
            bytes += staged.getSize();
    }

    return bytes;
}

bool isOutOfSpaceError(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Runs one write step of a save with errno cleared, so that a failure is known to be the
// volume's being full only when the step itself said so.
template <typename Step>
bool writeStep(Step&& step, bool& outOfSpace)
{
    errno = 0;
    const bool written = step();
    outOfSpace = ! written && isOutOfSpaceError(errno);
    return written;
}
} // namespace

ProjectOperationResult ProjectLibraryService::savePackage(const ProjectDocument& document, const juce::File& target,
                                                          const juce::File& stagingRoot, const juce::File& sourcePackage) const
{
    return savePackage(document, target, stagingRoot, sourcePackage, {});
}

ProjectOperationResult ProjectLibraryService::savePackage(const ProjectDocument& document, const juce::File& target,
                                                          const juce::File& stagingRoot, const juce::File& sourcePackage,
                                                          const std::vector<std::string>& droppedAssetPaths) const
{
    const std::string operation(projectOperations::save);
    const auto& files = fileSystem();

    try
    {
        recoverInterruptedSave(target, files);

        if (sourcePackage != target)
            recoverInterruptedSave(sourcePackage, files);

        const auto parent = target.getParentDirectory();

        if (target.getFullPathName().isEmpty() || ! createSharedFolder(parent))
            return failure(operation, projectFailures::libraryUnavailable);

        // Files nothing names any more are not carried over: the old package goes with them
        // only once the new one stands in its place.
        const auto dropped = namedAssetFiles(sourcePackage, droppedAssetPaths);
        const auto isDropped = [&dropped](const juce::File& entry) {
            return std::find(dropped.begin(), dropped.end(), entry) != dropped.end();
        };
        const bool hasSource = sourcePackage.getFullPathName().isNotEmpty() && sourcePackage.isDirectory();
        const auto projectText = withCrLfLineEnds(JsonProjectSerializer().serialize(document));
        // A document that no load would read back is not written over the package that one does.
        if (projectText.size() > settings.largestProjectTextBytes)
            return failure(operation, projectFailures::projectTooLargeToSave);
        const auto diskFull = [&] {
            return failure(operation, hasSource || entryKindOf(target) == EntryKind::folder
                                          ? projectFailures::diskFullPackageKept
                                          : projectFailures::diskFullNothingSaved);
        };

        // The new package is written whole beside the old one, which stays until the swap: a
        // disk without room for it is said so before anything is written.
        if (newPackageBytes(hasSource ? sourcePackage : juce::File(), isDropped, stagingRoot, projectText.size())
            > files.freeBytesOnVolume(parent))
            return diskFull();

        // Beside the target, so that the final step is a rename within one volume.
        const auto staging = newStagingFolderFor(target);

        if (entryKindOf(staging) != EntryKind::missing)
            staging.deleteRecursively();

        // Marked as this save's from its creation until the save returns, so that recovery
        // leaves it alone; declared first so that a failed save removes it while still marked.
        FolderOwnerLock stagingLock;
        FolderRemover stagingRemover(staging);
        bool outOfSpace = false;
        const auto stepFailed = [&](const ProjectFailure& kind) {
            return outOfSpace ? diskFull() : failure(operation, kind);
        };

        if (! writeStep([&] { return staging.createDirectory().wasOk(); }, outOfSpace))
            return stepFailed(projectFailures::packageCreateFailed);

        stagingLock = FolderOwnerLock::forSave(staging);

        if (! stagingLock.isOn(staging) || ! writeStep([&] { return ensureRequiredPackageDirectories(staging); }, outOfSpace))
            return stepFailed(projectFailures::packageCreateFailed);

        if (hasSource)
            for (const auto* name : carriedFolders)
            {
                const auto carried = sourcePackage.getChildFile(name);

                if (entryKindOf(carried) == EntryKind::folder
                    && ! writeStep([&] { return copyDirectoryContents(carried, staging.getChildFile(name), files, isDropped); },
                                   outOfSpace))
                    return stepFailed(projectFailures::assetPreserveFailed);
            }

        if (! writeStep([&] { return ProjectAssetStore(stagingRoot, juce::File()).copyStagedAssetsToPackage(staging); },
                        outOfSpace))
            return stepFailed(projectFailures::assetCopyFailed);

        dropAssetFiles(staging, droppedAssetPaths);

        if (! writeStep([&] { return files.writeFile(staging.getChildFile("manifest.json"), PackageManifest::text()); },
                        outOfSpace))
            return stepFailed(projectFailures::manifestWriteFailed);

        if (! writeStep([&] { return files.writeFile(staging.getChildFile("project.json"), projectText); }, outOfSpace))
            return stepFailed(projectFailures::projectWriteFailed);

        // What was written is read back: the result carries the project as it is on disk.
        auto result = validatePackage(staging, operation);

        if (! result.ok)
            return result;

        syncPackageFolders(staging);
        const auto replacement = replaceDirectoryAtomically(staging, target, files);

        if (! replacement.replaced)
        {
            auto promoteFailure = failure(operation, projectFailures::packagePromoteFailed);

            if (replacement.keptBackup.getFullPathName().isNotEmpty())
            {
                promoteFailure.warnings.push_back(std::string(projectWarnings::previousPackageKept)
                                                  + replacement.keptBackup.getFullPathName().toStdString());
                promoteFailure.packageLocation = replacement.keptBackup;
            }

            return promoteFailure;
        }

        stagingRemover.release();
        result.packageLocation = target;
        return result;
    }
    catch (const std::exception&)
    {
        return failure(operation, projectFailures::projectWriteFailed);
    }
}

ProjectOperationResult ProjectLibraryService::validatePackage(const juce::File& package, std::string operation) const
{
    if (package.getFullPathName().isEmpty() || ! package.isDirectory())
        return failure(operation, projectFailures::notPackageDirectory);

    if (! package.getChildFile("manifest.json").existsAsFile())
        return failure(operation, projectFailures::missingManifest);

    const auto projectFile = package.getChildFile("project.json");

    if (! projectFile.existsAsFile())
        return failure(operation, projectFailures::missingProjectJson);

    if (! package.getChildFile("assets").isDirectory())
        return failure(operation, projectFailures::missingAssets);

    try
    {
        auto document = JsonProjectSerializer().deserialize(readProjectTextFile(projectFile));

        ProjectOperationResult result;
        result.ok = true;
        result.operation = operation;
        result.packageLocation = package;
        result.warnings = emptyPadsWhoseSampleLinksOutside(document.model(), package);

        const auto issues = ProjectValidator().validate(document, package);

        for (const auto& issue : issues)
        {
            if (issue.severity == ValidationSeverity::warning)
                result.warnings.push_back(issue.message);
            else
            {
                result.ok = false;
                result.message = issue.message;
            }
        }

        if (result.message.empty())
            result.message = std::string(result.ok ? projectSuccessMessages::packageValid : projectFailures::packageInvalidMessage);

        result.document = std::move(document);
        return result;
    }
    catch (const std::exception& error)
    {
        return projectReadFailure(operation, error.what());
    }
}

ProjectOperationResult ProjectLibraryService::loadPackage(const juce::File& package) const
{
    recoverInterruptedSave(package, fileSystem());
    return validatePackage(package, std::string(projectOperations::load));
}

} // namespace nolk::project
