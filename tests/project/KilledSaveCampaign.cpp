/*
 * Builds project packages whose content follows from a version number, saves new versions over
 * them, and lets a child process die part-way through its work. Since names and asset bytes can be
 * recomputed, open can tell from the disk alone which version survived and whether its assets are
 * whole. createFirstVersion comes before save. The kill comes after a delay in runInChildProcess
 * or at a chosen file system step through killAtStep, and leftoverFoldersBeside measures the
 * working folders that remain next to the package.
 */
#include "tests/project/KilledSaveCampaign.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nolk::project::test
{
namespace
{
// Splits a flat asset index into group and pad: asset 17 lands on group 1, pad 1.
constexpr int padsPerGroup = 16;

// The seed comes from the index and the standard fixes the output of std::mt19937, so any process
// gets the same bytes again for the same index and size.
std::string assetContent(int index, std::size_t size)
{
    std::mt19937 random(static_cast<std::uint32_t>(index) + 1u);
    std::string bytes(size, '\0');

    for (auto& byte : bytes)
        byte = static_cast<char>(random() & 0xffu);

    return bytes;
}

std::int64_t bytesBelow(const juce::File& folder)
{
    std::int64_t total = 0;

    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        total += file.getSize();

    return total;
}

// Directory listings have no fixed order; sorting by path makes the half that killAtStep deletes
// repeatable.
std::vector<juce::File> sortedFilesBelow(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, true, "*");
    std::vector<juce::File> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return sorted;
}
} // namespace

// Members are initialised in declaration order, so libraryFolder must be declared before package,
// which reads it.
VersionedPackage::VersionedPackage(juce::File library, juce::File stagingRoot, int assetCount, std::size_t assetBytes)
    : libraryFolder(std::move(library)),
      staging(std::move(stagingRoot)),
      package(libraryFolder.getChildFile("Campaign.nolkstudio"))
{
    for (int index = 0; index < assetCount; ++index)
        assets.emplace_back("a" + std::to_string(index) + ".wav", assetContent(index, assetBytes));
}

// The number goes only into the project name; the assets are the same for all versions.
ProjectDocument VersionedPackage::version(int number) const
{
    auto project = projectNamed("v" + std::to_string(number));

    for (std::size_t index = 0; index < assets.size(); ++index)
    {
        domain::AudioSampleSource sample;
        sample.asset = domain::AudioAssetReference { "asset-" + std::to_string(index), "assets/" + assets[index].first,
                                                     assets[index].first, "wav", "" };
        sample.metadata = domain::AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
        auto& group = project.groups()[index / padsPerGroup];
        group.padTracks()[index % padsPerGroup].setAudioSampleSource(sample);
    }

    return ProjectDocument(project);
}

bool VersionedPackage::createFirstVersion(const ProjectLibraryService& library) const
{
    for (const auto& [name, bytes] : assets)
        if (! writeBytes(staging.getChildFile("assets").getChildFile(name), bytes))
            return false;

    const bool saved = save(library, 0).ok;
    // From here on every save carries the files over from the package it replaces.
    staging.getChildFile("assets").deleteRecursively();
    return saved;
}

ProjectOperationResult VersionedPackage::save(const ProjectLibraryService& library, int number) const
{
    return library.savePackage(version(number), package, staging, package);
}

VersionedPackage::Opened VersionedPackage::open(const ProjectLibraryService& library) const
{
    Opened opened;
    const auto result = library.loadPackage(package);
    opened.loaded = result.ok;

    if (! result.ok)
    {
        opened.failure = result.message;
        return opened;
    }

    const auto& name = result.document.model().name();

    // Only "v" followed by digits is parsed: "v12" gives 12, while "v1x" leaves version at its
    // default.
    if (name.size() > 1 && name[0] == 'v' && name.find_first_not_of("0123456789", 1) == std::string::npos)
        opened.version = std::stoi(name.substr(1));

    opened.assetsIntact = std::all_of(assets.begin(), assets.end(), [this](const auto& asset) {
        return readBytes(package.getChildFile("assets").getChildFile(asset.first)) == asset.second;
    });
    return opened;
}

std::int64_t VersionedPackage::assetBytes() const
{
    std::int64_t total = 0;

    for (const auto& asset : assets)
        total += static_cast<std::int64_t>(asset.second.size());

    return total;
}

RollingAssetsPackage::RollingAssetsPackage(juce::File library, juce::File stagingRoot, std::size_t assetBytes)
    : libraryFolder(std::move(library)),
      staging(std::move(stagingRoot)),
      package(libraryFolder.getChildFile("Rolling.nolkstudio")),
      bytesPerAsset(assetBytes)
{
}

// The offset of 1000 keeps these seeds apart from those of a VersionedPackage with up to 1000
// assets.
std::string RollingAssetsPackage::bytesOf(int asset) const
{
    return assetContent(1000 + asset, bytesPerAsset);
}

bool RollingAssetsPackage::stage(int asset) const
{
    return writeBytes(staging.getChildFile("assets").getChildFile(nameOf(asset)), bytesOf(asset));
}

// The window of assets moves on by one per version: with a window of 3, version 5 would name
// assets 5, 6 and 7.
ProjectDocument RollingAssetsPackage::version(int number) const
{
    auto project = projectNamed("v" + std::to_string(number));

    for (int slot = 0; slot < window; ++slot)
    {
        const auto name = nameOf(number + slot);
        domain::AudioSampleSource sample;
        sample.asset = domain::AudioAssetReference { "asset-" + std::to_string(number + slot), "assets/" + name, name,
                                                     "wav", "" };
        sample.metadata = domain::AudioSampleMetadata { 48000.0, 2, 48000, 1.0 };
        project.groups()[0].padTracks()[static_cast<std::size_t>(slot)].setAudioSampleSource(sample);
    }

    return ProjectDocument(project);
}

bool RollingAssetsPackage::createFirstVersion(const ProjectLibraryService& library) const
{
    for (int asset = 0; asset < window; ++asset)
        if (! stage(asset))
            return false;

    return library.savePackage(version(0), package, staging, package).ok;
}

ProjectOperationResult RollingAssetsPackage::save(const ProjectLibraryService& library, int number) const
{
    // Only the newest asset is staged; the rest of the window must have come in with earlier
    // saves, so versions have to be saved in sequence.
    if (! stage(number + window - 1))
        return {};

    // Every file of the package and of the staging root that this version does not name.
    std::vector<std::string> dropped;
    for (const auto& folder : { package.getChildFile("assets"), staging.getChildFile("assets") })
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        {
            const auto name = file.getFileName().toStdString();
            // In a name like "r12.wav" stoi reads 12 and stops at the dot. For version 5 and a
            // window of 3, 5 to 7 stay and 4 is dropped.
            const bool named = name.size() > 5 && name[0] == 'r'
                               && std::stoi(name.substr(1)) >= number && std::stoi(name.substr(1)) < number + window;
            if (! named)
                dropped.push_back("assets/" + name);
        }

    return library.savePackage(version(number), package, staging, package, dropped);
}

RollingAssetsPackage::Opened RollingAssetsPackage::open(const ProjectLibraryService& library) const
{
    Opened opened;
    const auto result = library.loadPackage(package);
    opened.loaded = result.ok;

    if (! result.ok)
    {
        opened.failure = result.message;
        return opened;
    }

    const auto& name = result.document.model().name();
    if (name.size() > 1 && name[0] == 'v' && name.find_first_not_of("0123456789", 1) == std::string::npos)
        opened.version = std::stoi(name.substr(1));

    // The version decides which files to compare, so without one the assets count as not intact.
    opened.assetsIntact = opened.version >= 0;
    for (int slot = 0; slot < window && opened.assetsIntact; ++slot)
        opened.assetsIntact = readBytes(package.getChildFile("assets").getChildFile(nameOf(opened.version + slot)))
                              == bytesOf(opened.version + slot);
    opened.assetFiles = package.getChildFile("assets").findChildFiles(juce::File::findFiles, false, "*").size();
    return opened;
}

// The two prefixes differ in the extension: "Rolling.saving-" for staging,
// "Rolling.nolkstudio.backup-" for backups.
LeftoverFolders leftoverFoldersBeside(const juce::File& package)
{
    LeftoverFolders leftovers;
    const auto stagingPrefix = package.getFileNameWithoutExtension() + ".saving-";
    const auto backupPrefix = package.getFileName() + ".backup-";

    for (const auto& entry : package.getParentDirectory().findChildFiles(juce::File::findDirectories, false, "*"))
    {
        const auto name = entry.getFileName();

        if (name.startsWith(stagingPrefix))
            ++leftovers.staging;
        else if (name.startsWith(backupPrefix))
            ++leftovers.backups;
        else
            continue;

        leftovers.bytes += bytesBelow(entry);
    }

    return leftovers;
}

ChildEnd runInChildProcess(const std::function<void()>& body, std::optional<std::chrono::microseconds> killAfter)
{
    const pid_t child = ::fork();

    if (child == 0)
    {
        body();
        // Ends the child without the exit handlers and static destructors inherited from the
        // parent, and keeps it from returning into the caller's code.
        std::_Exit(0);
    }

    if (child < 0)
        return ChildEnd::other;

    if (killAfter)
    {
        // The child may finish first. Its process id stays reserved until waitpid collects it, so
        // the signal cannot hit another process, and the result is then finished.
        std::this_thread::sleep_for(*killAfter);
        ::kill(child, SIGKILL);
    }

    int status = 0;

    // A signal handled in the parent can interrupt the wait, which is no reason to give up on the
    // child.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return ChildEnd::other;

    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ChildEnd::finished;

    // A body that kills itself through killAtStep also counts as killed; a crash by another signal
    // or a non-zero exit code is other.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? ChildEnd::killed : ChildEnd::other;
}

// Kills the process that calls it, so the returned function belongs in the child. For a copy or a
// remove it first does half the work itself, leaving the state of a step cut off midway: 1001
// bytes become 500.
std::function<void(const ScriptedFileSystem::Step&)> killAtStep(int number)
{
    return [number](const ScriptedFileSystem::Step& step) {
        if (step.number != number)
            return;

        if (step.kind == "copy")
        {
            const auto bytes = readBytes(step.from);
            writeBytes(step.to, bytes.substr(0, bytes.size() / 2));
        }
        else if (step.kind == "remove")
        {
            const auto files = sortedFilesBelow(step.from);

            // Rounds down, so 2 of 5 files go and a single file stays; the folders are left
            // standing.
            for (std::size_t i = 0; i < files.size() / 2; ++i)
                files[i].deleteFile();
        }

        ::kill(::getpid(), SIGKILL);
    };
}

// Checking the source name as well keeps out a move that brings a ".backup-" folder back to the
// package path.
bool isSecondRenameOfSwap(const ScriptedFileSystem::Step& step, const juce::File& package)
{
    return step.kind == "move" && step.to == package && step.from.getFileName().contains(".saving-");
}

} // namespace nolk::project::test
