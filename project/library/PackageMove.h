#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

class PackageFileSystem;

// Moves a finished package folder to `destination`, where nothing may exist. Within one
// volume that is a single rename. The work folders may live on another volume (the user's
// runtime folder is often in memory); then the package is copied beside the destination
// first and renamed into place, so the library never shows a half-copied package.
bool movePackageTo(const juce::File& package, const juce::File& destination, const PackageFileSystem& fileSystem);

} // namespace nolk::project
