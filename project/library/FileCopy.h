#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

enum class CopyDestination
{
    replaceExisting, // an existing entry of that name is removed first, never written through
    createNew,       // fails when anything exists at the destination
};

enum class CopySource
{
    regularFileOnly,   // a symbolic link is refused
    followSymbolicLink,
};

// Copies one regular file's bytes and flushes them to the disk. After a failure nothing is
// left at the destination, and errno holds the error of the step that failed (ENOSPC for a
// full disk), as it does after a failed writeWholeFile.
bool copyRegularFile(const juce::File& source, const juce::File& destination, CopyDestination destinationMode,
                     CopySource sourceMode);

// Replaces the file's content with `bytes` and flushes it to the disk; a symbolic link at
// the file is refused rather than written through.
bool writeWholeFile(const juce::File& file, const void* bytes, std::size_t size);

// Writes all the bytes to an open descriptor, resuming after interruptions; false on an error.
bool writeAllToDescriptor(int descriptor, const char* data, std::size_t size);

// Flushes a folder's entries (files created, renamed or removed in it) to the disk.
void syncFolder(const juce::File& folder);

} // namespace nolk::project
