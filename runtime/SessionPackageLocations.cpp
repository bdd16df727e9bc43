/*
 * Tracks the saved package folder and names a separate staging root for each project.
 */
#include "runtime/SessionPackageLocations.h"

namespace nolk::runtime
{

// The staging root is named from operations, so operations must be initialised first.
SessionPackageLocations::SessionPackageLocations(juce::File operationsDirectory)
    : operations(std::move(operationsDirectory)),
      staging(newStagingRoot())
{
}

bool SessionPackageLocations::hasPackage() const
{
    // The disk is checked on every call, so assetRoot falls back to staging if the package folder
    // disappears.
    return packageFolder.getFullPathName().isNotEmpty() && packageFolder.isDirectory();
}

void SessionPackageLocations::replaceProject(juce::File package)
{
    packageFolder = std::move(package);
    staging = newStagingRoot();
}

juce::File SessionPackageLocations::newStagingRoot() const
{
    const auto millis = static_cast<juce::uint64>(juce::Time::currentTimeMillis());
    const auto random = static_cast<juce::uint64>(juce::Random::getSystemRandom().nextInt64());
    // This only builds a path; no folder is created here.
    return operations.getChildFile("session-" + juce::String::toHexString(millis) + "-"
                                   + juce::String::toHexString(random));
}

} // namespace nolk::runtime
