#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

class PackageFileSystem;

struct DirectoryReplacementOutcome
{
    bool replaced { false };
    // Set when the old content was moved aside and could not be moved back: it is kept here
    // and the target is missing until the next save or load restores it.
    juce::File keptBackup;
};

// Puts `replacement` in the place of `target` so that an interruption at any moment leaves
// the old content, the new content, or the old content under a backup name that
// recoverInterruptedSave brings back. Where the file system can swap two entries in one step
// the swap is used and the old content is removed afterwards under the replacement's name;
// elsewhere the target is moved aside to "<name>.backup-<hex ms>", the replacement moved in,
// and only then the backup renamed to a staging name and removed. So no backup name ever
// holds a half-removed package. The old package stays marked as held by this save
// (FolderOwnerLock) until it is gone, so recovery elsewhere leaves it alone meanwhile.
DirectoryReplacementOutcome replaceDirectoryAtomically(const juce::File& replacement, const juce::File& target,
                                                       const PackageFileSystem& fileSystem);

} // namespace nolk::project
