#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

class PackageFileSystem;

// Tidies what saves of `package` that were killed left beside it; run before a save or a load
// touches the package. Only folders that no live save holds are considered (FolderOwnerLock):
// - when the package itself is missing, the newest backup that is complete (manifest,
//   project.json that reads, assets folder, and every file that project.json names under
//   assets/) is moved back; failing that, the newest that reads at all;
// - then, once the package is there and reads, the other backups and all staging folders
//   are removed. Nothing is removed while the package is missing or does not read, so the
//   only complete copy is never lost.
void recoverInterruptedSave(const juce::File& package, const PackageFileSystem& fileSystem);

} // namespace nolk::project
