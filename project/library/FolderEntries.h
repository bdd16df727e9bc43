#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::project
{

// What an entry is, as found without following a symbolic link.
enum class EntryKind
{
    missing,
    regularFile,
    folder,
    symbolicLink,
    other, // a device, pipe or socket
};

EntryKind entryKindOf(const juce::File& entry);

// The child of `folder` with exactly this name. The framework's getChildFile takes a name
// starting with '~' for a path in the home folder, so names found on disk or made from one
// are joined here instead.
juce::File childOf(const juce::File& folder, const juce::String& name);

// The entries directly in a folder, hidden ones included, sorted by name; empty when the
// folder cannot be read.
std::vector<juce::File> folderEntries(const juce::File& folder);

} // namespace nolk::project
