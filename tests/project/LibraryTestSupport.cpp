/*
 * Supports tests of the project library with a file system that can fail on cue, with snapshots of
 * folders on disk and with a fixture that builds services over temporary folders. A scripted
 * change to the disk is announced through step, which counts it and calls the test's hook; it is
 * then either refused or handed over to the real PackageFileSystem. Counters and hooks live on the
 * object, so a test keeps hold of the instance it gives to serviceWith and reads the counts
 * afterwards.
 */
#include "tests/project/LibraryTestSupport.h"

#include "project/JsonProjectSerializer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace nolk::project::test
{

void ScriptedFileSystem::step(const char* kind, const juce::File& from, const juce::File& to) const
{
    ++steps;

    if (atStep)
        atStep(Step { steps, kind, from, to });
}

PackageFileSystem::ExchangeOutcome ScriptedFileSystem::exchange(const juce::File& first, const juce::File& second) const
{
    // Returns before step, so an unsupported exchange is neither counted nor reported to atStep.
    if (! exchangeSupported)
        return ExchangeOutcome::unsupported;

    step("exchange", first, second);

    // Counts attempts: an exchange that fails on disk raises it too, but only a successful one
    // reaches afterExchange.
    ++exchanges;
    const auto outcome = PackageFileSystem::exchange(first, second);

    if (outcome == ExchangeOutcome::exchanged && afterExchange)
        afterExchange();

    return outcome;
}

bool ScriptedFileSystem::move(const juce::File& from, const juce::File& to) const
{
    step("move", from, to);
    // Raised before the hook is asked, so the first move sees number 1 and a refused move still
    // uses up its number.
    ++moves;

    if (beforeMove && ! beforeMove(moves, from, to))
        return false;

    return PackageFileSystem::move(from, to);
}

bool ScriptedFileSystem::moveReplacing(const juce::File& from, const juce::File& to) const
{
    step("moveReplacing", from, to);
    replacingMoves.emplace_back(from, to);

    if (refuseReplacingMove && refuseReplacingMove(from, to))
        return false;

    return PackageFileSystem::moveReplacing(from, to);
}

bool ScriptedFileSystem::writeFile(const juce::File& file, const std::string& bytes) const
{
    step("write", file);

    if (refuseWrite && refuseWrite(file))
    {
        // Set last, right before returning, so that neither atStep nor refuseWrite can overwrite
        // the value the caller reads.
        errno = refusalError;
        return false;
    }

    return PackageFileSystem::writeFile(file, bytes);
}

bool ScriptedFileSystem::copyFile(const juce::File& source, const juce::File& destination) const
{
    step("copy", source, destination);

    if (refuseCopy && refuseCopy(source))
    {
        errno = refusalError;
        return false;
    }

    return PackageFileSystem::copyFile(source, destination);
}

std::int64_t ScriptedFileSystem::freeBytesOnVolume(const juce::File& location) const
{
    // The argument of value_or is evaluated in any case, so the real volume is queried even when a
    // figure is set.
    return reportedFreeBytes.value_or(PackageFileSystem::freeBytesOnVolume(location));
}

bool ScriptedFileSystem::removeTree(const juce::File& folder) const
{
    step("remove", folder);
    ++removals;
    return PackageFileSystem::removeTree(folder);
}

namespace
{
void snapshotInto(const juce::File& root, const juce::File& folder, std::map<std::string, std::string>& snapshot)
{
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto relative = entry.getRelativePathFrom(root).toStdString();

        // Links are tested first because isDirectory follows them: a link to a folder would
        // otherwise be walked as if its contents belonged to the tree.
        if (entry.isSymbolicLink())
            snapshot[relative] = "-> " + entry.getLinkedTarget().getFullPathName().toStdString();
        else if (entry.isDirectory())
        {
            // The trailing slash keeps an empty folder apart from an empty file, as both map to an
            // empty string.
            snapshot[relative + "/"] = "";
            snapshotInto(root, entry, snapshot);
        }
        else
            snapshot[relative] = readBytes(entry);
    }
}
} // namespace

std::map<std::string, std::string> snapshotTree(const juce::File& folder)
{
    std::map<std::string, std::string> snapshot;
    snapshotInto(folder, folder, snapshot);
    return snapshot;
}

std::vector<std::string> entryNames(const juce::File& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.push_back(entry.getFileName().toStdString());

    std::sort(names.begin(), names.end());
    return names;
}

// Deleting a file that is not there counts as success in JUCE, so an empty file can be made
// whether or not one existed.
bool writeBytes(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();

    // The framework deletes a file it is asked to fill with nothing.
    if (bytes.empty())
        return file.deleteFile() && file.create().wasOk();

    return file.replaceWithData(bytes.data(), bytes.size());
}

bool isLowerCaseHex(const std::string& text)
{
    // "0" and "a0" pass, "0a" does not. Emptiness needs its own test, since an empty text holds no
    // forbidden character and no leading zero.
    return ! text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos && (text == "0" || text[0] != '0');
}

bool makeLink(const juce::File& link, const juce::File& target)
{
    link.getParentDirectory().createDirectory();
    return ::symlink(target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

// An unreadable or missing file gives the same empty string as an empty one.
std::string readBytes(const juce::File& file)
{
    juce::MemoryBlock block;

    if (! file.loadFileAsData(block))
        return {};

    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

domain::ProjectModel projectNamed(const std::string& name, const std::string& assetFile)
{
    auto project = domain::createDefaultMobileProject();
    project.setName(name);
    project.setId(nolk::domain::ProjectId("project-" + name));

    if (! assetFile.empty())
    {
        domain::AudioSampleSource sample;
        // Only the reference is stored; no audio file is written here, so a test that needs the
        // bytes creates them itself.
        sample.asset = domain::AudioAssetReference { "asset-1", "assets/" + assetFile, "KICK", "wav", "" };
        sample.metadata = domain::AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
        project.groups()[0].padTracks()[0].setAudioSampleSource(sample);
    }

    return project;
}

std::string projectText(const domain::ProjectModel& project)
{
    return JsonProjectSerializer().serialize(ProjectDocument(project));
}

LibraryFixture::LibraryFixture() = default;

ProjectLibraryOptions LibraryFixture::options() const
{
    ProjectLibraryOptions result;
    result.libraryDirectory = library();
    result.operationsDirectory = operations();
    return result;
}

std::vector<std::string> LibraryFixture::leftWorkFolders() const
{
    auto names = entryNames(operations());
    std::erase(names, stagingRoot().getFileName().toStdString());
    return names;
}

ProjectLibraryService LibraryFixture::service() const
{
    return ProjectLibraryService(options());
}

ProjectLibraryService LibraryFixture::serviceWith(std::shared_ptr<const PackageFileSystem> fileSystem) const
{
    auto settings = options();
    settings.fileSystem = std::move(fileSystem);
    return ProjectLibraryService(std::move(settings));
}

ProjectLibraryService LibraryFixture::serviceWith(PortableArchiveLimits limits) const
{
    auto settings = options();
    settings.archiveLimits = limits;
    return ProjectLibraryService(std::move(settings));
}

ProjectLibraryService LibraryFixture::serviceWith(ForeignProjectImporters importers) const
{
    auto settings = options();
    settings.importers = std::move(importers);
    return ProjectLibraryService(std::move(settings));
}

// EXPECT is used because ASSERT needs a function that returns nothing; on failure the path is
// still returned and the test goes on.
juce::File LibraryFixture::savedPackage(const std::string& name, const std::string& assetFile)
{
    const auto target = packageNamed(name);
    const auto result = service().savePackage(ProjectDocument(projectNamed(name, assetFile)), target, stagingRoot(), target);
    EXPECT_TRUE(result.ok) << result.code << ": " << result.message;
    return target;
}

} // namespace nolk::project::test
