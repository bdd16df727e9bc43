#pragma once

#include "project/ProjectAssetStore.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

// Where the open project's files are: the saved package (none until a save or load) and the
// session's private staging root, which holds what was stored since. Each project that
// replaces the open one gets a staging root of its own.
class SessionPackageLocations
{
public:
    // Staging roots are new folders under `operationsDirectory`.
    explicit SessionPackageLocations(juce::File operationsDirectory);

    const juce::File& package() const noexcept { return packageFolder; }
    const juce::File& stagingRoot() const noexcept { return staging; }
    // A package is named and its folder is there.
    bool hasPackage() const;
    // The folder asset references resolve under: the package, else the staging root.
    juce::File assetRoot() const { return hasPackage() ? packageFolder : staging; }
    // Stores into the staging root and finds assets in either.
    project::ProjectAssetStore assetStore() const { return project::ProjectAssetStore(staging, packageFolder); }

    // The same project, saved or moved to another package.
    void movePackage(juce::File package) { packageFolder = std::move(package); }
    // Another project: its package (none for a new one) and a new staging root.
    void replaceProject(juce::File package);

private:
    juce::File newStagingRoot() const;

    juce::File operations;
    juce::File packageFolder;
    juce::File staging;
};

} // namespace nolk::runtime
