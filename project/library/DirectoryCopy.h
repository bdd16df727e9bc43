#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::project
{

class PackageFileSystem;

// Copies the tree below `source` into `destination` (created when missing), replacing
// same-named files. Only folders and regular files are copied: a symbolic link is never
// followed, so a copy cannot leave the tree or run round a cycle. The first failure stops
// the copy and returns false; what was copied before it stays.
bool copyDirectoryContents(const juce::File& source, const juce::File& destination, const PackageFileSystem& fileSystem);
// The same, leaving out the entries directly in `source` that `leaveOut` names.
bool copyDirectoryContents(const juce::File& source, const juce::File& destination, const PackageFileSystem& fileSystem,
                           const std::function<bool(const juce::File& entry)>& leaveOut);

// Makes a package folder and its assets, previews and renders folders, in that order,
// stopping at the first that cannot be made; true when all four exist.
bool ensureRequiredPackageDirectories(const juce::File& package);

} // namespace nolk::project
