/*
 * Turns a project into one archive file in two stages: the library saves it as a package folder,
 * then exports that folder as an archive. Both get temporary names in the work folder, and each
 * exit path removes what it no longer needs. The size, hash and file count are then taken from the
 * finished archive.
 */
#include "link/NolkProjectPackageBuilder.h"

#include "link/NolkTransferUtilities.h"
#include "project/PrivateFolder.h"
#include "project/ProjectDocument.h"
#include "project/library/TemporaryNames.h"

namespace nolk::link
{
namespace
{
constexpr const char* testProjectName = "PHONE TEST PROJECT";
constexpr const char* fallbackFailure = "Project import failed.";

NolkProjectPackageBuildResult failed(const std::string& message)
{
    // The default result has ok false, so only the message needs filling in.
    NolkProjectPackageBuildResult result;
    result.message = message.empty() ? fallbackFailure : message;
    return result;
}
} // namespace

NolkProjectPackageBuilder::NolkProjectPackageBuilder() = default;

NolkProjectPackageBuilder::NolkProjectPackageBuilder(project::ProjectLibraryOptions options) : library(std::move(options)) {}

juce::File NolkProjectPackageBuilder::makeTemporaryChild(const juce::String& prefix, const juce::String& suffix) const
{
    const auto& workFolder = library.operationsDirectory();
    project::PrivateFolder::prepare(workFolder);
    const auto child = project::makeTemporaryChild(workFolder, prefix);
    // The unique name is made first and the suffix appended to it, which keeps the extension at
    // the very end.
    return workFolder.getChildFile(child.getFileName() + suffix);
}

NolkProjectPackageBuildResult NolkProjectPackageBuilder::buildPackage(const NolkProjectPackageBuildRequest& request) const
{
    const auto model = request.useTestProject ? domain::createDefaultMobileProject() : request.project;
    auto name = juce::String(request.useTestProject ? std::string(testProjectName) : request.projectName).trim();

    // A name of blanks only is empty after the trim and gives way to the model's own name.
    if (name.isEmpty())
        name = juce::String(model.name());

    const auto packageFolder = makeTemporaryChild("phone-package", ".nolkstudio");
    const auto archive = makeTemporaryChild("phone-transfer", transferPackageExtension);

    project::ProjectDocument document(model);
    document.model().setName(project::ProjectLibraryService::sanitisePackageName(name).toStdString());

    // The test project has no files on disk, so folders given in the request are ignored for it.
    const auto stagingFolder = request.useTestProject ? juce::File() : request.stagingFolder;
    const auto sourcePackage = request.useTestProject ? juce::File() : request.packageFolder;
    const auto saved = library.savePackage(document, packageFolder, stagingFolder, sourcePackage);

    if (! saved.ok)
    {
        library.fileSystem().removeTree(packageFolder);
        return failed(saved.message);
    }

    const auto exported = library.exportPortableArchive(packageFolder, archive);
    // Removed before the export's outcome is looked at, so success and failure both clear the
    // folder.
    library.fileSystem().removeTree(packageFolder);

    if (! exported.ok)
    {
        archive.deleteFile();
        return failed(exported.message);
    }

    NolkProjectPackageBuildResult result;
    result.packageFile = archive;
    // A negative size would become a huge number in the unsigned cast, so it is raised to 0, which
    // fails the check below.
    result.packageBytes = static_cast<std::uint64_t>(std::max<juce::int64>(archive.getSize(), 0));
    result.packageSha256 = sha256FileHex(archive);
    result.fileCount = countArchiveFiles(archive);
    result.projectId = model.id().value();
    result.projectName = document.model().name();
    result.ok = result.packageBytes != 0 && ! result.packageSha256.empty();
    result.message = result.ok ? "Package ready." : "Could not hash package.";

    if (! result.ok)
        archive.deleteFile();

    return result;
}

int countArchiveFiles(const juce::File& archive)
{
    const juce::ZipFile zip(archive);
    int files = 0;

    // Folder entries end in a slash: "a/", "a/b.json" and "c.wav" count as 2.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry(i); entry != nullptr && ! entry->filename.endsWith("/"))
            ++files;

    return files;
}

} // namespace nolk::link
