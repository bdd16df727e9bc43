#pragma once

#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Saves killed at chosen or random moments, as a crash or a user's force-quit stops them,
// and what the next open finds. Shared by the project tests (kills at seeded steps of the
// file-system seam) and the killed-save campaign benchmark (kills at random times).
namespace nolk::project::test
{

// One package that every save rewrites as a new version of one project: version n is named
// "v<n>", and every version's pads play the same asset files, which each save carries over
// from the package it replaces.
class VersionedPackage
{
public:
    VersionedPackage(juce::File library, juce::File stagingRoot, int assetCount, std::size_t assetBytes);

    const juce::File& target() const noexcept { return package; }
    ProjectDocument version(int number) const;

    // Stages the asset files and saves version 0; false when that save fails.
    bool createFirstVersion(const ProjectLibraryService& library) const;

    // Saves version `number` over the package.
    ProjectOperationResult save(const ProjectLibraryService& library, int number) const;

    struct Opened
    {
        bool loaded { false };
        int version { -1 };
        bool assetsIntact { false }; // every asset file there with its bytes
        std::string failure;         // the load's message when it failed
    };

    // Loads the package as the application opens it, and checks what it holds.
    Opened open(const ProjectLibraryService& library) const;

    // The sum of the asset files' sizes: what one leftover copy of the package costs.
    std::int64_t assetBytes() const;

private:
    juce::File libraryFolder;
    juce::File staging;
    juce::File package;
    std::vector<std::pair<std::string, std::string>> assets; // file name, bytes
};

// One package whose versions name a window of asset files that moves on by one at every save:
// version n plays "r<n>.wav" to "r<n+3>.wav". Each save stages the window's new file and leaves
// out of the new package every file the version does not name, as the session does with files
// nothing refers to any more; the staged files stay, as they do in a session's staging root.
class RollingAssetsPackage
{
public:
    static constexpr int window = 4;

    RollingAssetsPackage(juce::File library, juce::File stagingRoot, std::size_t assetBytes);

    const juce::File& target() const noexcept { return package; }
    ProjectDocument version(int number) const;

    // Stages the first window and saves version 0; false when that save fails.
    bool createFirstVersion(const ProjectLibraryService& library) const;
    // Stages the window's new file and saves version `number`, leaving the others out.
    ProjectOperationResult save(const ProjectLibraryService& library, int number) const;

    struct Opened
    {
        bool loaded { false };
        int version { -1 };
        bool assetsIntact { false }; // every file of the opened version there with its bytes
        int assetFiles { 0 };        // the files in the package's assets folder
        std::string failure;
    };
    Opened open(const ProjectLibraryService& library) const;

private:
    std::string nameOf(int asset) const { return "r" + std::to_string(asset) + ".wav"; }
    std::string bytesOf(int asset) const;
    bool stage(int asset) const;

    juce::File libraryFolder;
    juce::File staging;
    juce::File package;
    std::size_t bytesPerAsset;
};

// What saves left beside a package: staging and backup folders, and their bytes.
struct LeftoverFolders
{
    int staging { 0 };
    int backups { 0 };
    std::int64_t bytes { 0 };
};

LeftoverFolders leftoverFoldersBeside(const juce::File& package);

enum class ChildEnd
{
    finished, // the body returned
    killed,   // by SIGKILL
    other,
};

// Runs `body` in a child process made by fork(); when `killAfter` is set the parent sends
// SIGKILL that long after the start (the child may have finished by then).
ChildEnd runInChildProcess(const std::function<void()>& body,
                           std::optional<std::chrono::microseconds> killAfter = std::nullopt);

// A step hook that kills the process at step `number`: in the middle of a copy (half the
// file copied) or of a removal (half the files removed), before any other step.
std::function<void(const ScriptedFileSystem::Step&)> killAtStep(int number);

// Whether the step is the second rename of a swap without exchange: the staging folder moving
// onto the package, whose old content then lies under a backup name.
bool isSecondRenameOfSwap(const ScriptedFileSystem::Step& step, const juce::File& package);

} // namespace nolk::project::test
