#pragma once

#include "domain/ProjectModel.h"
#include "project/ProjectLibraryOptions.h"
#include "project/ProjectLibraryService.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace nolk::link
{

// What the phone packs: a project with the folders its files live in.
struct NolkProjectPackageBuildRequest
{
    domain::ProjectModel project { domain::createDefaultMobileProject() };
    // The project's saved package folder, or none.
    juce::File packageFolder;
    // Its staging folder of files not saved yet, or none.
    juce::File stagingFolder;
    std::string projectName { "NEW PROJECT" };
    // Pack a fresh default project named "PHONE TEST PROJECT" instead.
    bool useTestProject { false };
};

// The one file the phone sends, described as the transfer manifest needs it.
struct NolkProjectPackageBuildResult
{
    bool ok { false };
    std::string message;
    juce::File packageFile;
    std::string projectId;
    std::string projectName;
    std::uint64_t packageBytes { 0 };
    std::string packageSha256;
    // Entries of the archive that are files, not folders.
    int fileCount { 0 };
};

inline constexpr const char* transferPackageExtension = ".nolkstudioprojpkg";

// Packs one project into a portable archive (".nolkstudioprojpkg") in the work folder: the
// project is saved as a package beside it, packed, and the package folder removed. The
// archive belongs to the caller; a failed build leaves nothing behind. Runs on the caller's
// thread and holds no state beyond its library options.
class NolkProjectPackageBuilder
{
public:
    NolkProjectPackageBuilder();
    explicit NolkProjectPackageBuilder(project::ProjectLibraryOptions options);

    NolkProjectPackageBuildResult buildPackage(const NolkProjectPackageBuildRequest& request) const;

    // A new name in the work folder: prefix-<hex ms>-<hex random> + suffix. Creates the work
    // folder (private) when missing, never the child.
    juce::File makeTemporaryChild(const juce::String& prefix, const juce::String& suffix) const;

private:
    project::ProjectLibraryService library;
};

// The entries of a zip archive whose names do not end in "/"; 0 when it cannot be read.
int countArchiveFiles(const juce::File& archive);

} // namespace nolk::link
