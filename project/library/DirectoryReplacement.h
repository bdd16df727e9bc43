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
// restoreLoneBackup brings back. Where the file system can swap two entries in one step the
// swap is used and the old content is deleted afterwards; elsewhere the target is moved
// aside to "<name>.backup-<hex ms>", the replacement moved in and the backup deleted.
DirectoryReplacementOutcome replaceDirectoryAtomically(const juce::File& replacement, const juce::File& target,
                                                       const PackageFileSystem& fileSystem);

// When nothing exists at `target` and exactly one "<name>.backup-<hex>" folder lies beside
// it, moves that backup back to the target. Used before a save or load touches a package.
void restoreLoneBackup(const juce::File& target, const PackageFileSystem& fileSystem);

} // namespace nolk::project
