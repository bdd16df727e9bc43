#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{

// A folder of this user's own inside the system's temporary folder, for the files renders and
// conversions hand over. Nobody else can list, create or replace files in it (mode 0700), and
// every file is made with an exclusive create that refuses an existing name and never follows
// a link, so a file name picked in advance cannot be hijacked.
class PrivateTemporaryFolder
{
public:
    // "<system temporary folder>/nolk-<user id>", shared by every writer of the program.
    static PrivateTemporaryFolder forCurrentUser();

    explicit PrivateTemporaryFolder(juce::File folder);

    const juce::File& folder() const noexcept { return location; }

    // Creates the folder with mode 0700 when it is missing, and tightens an own folder that
    // others could enter. False when the path is a link, not a folder, belongs to another user
    // or cannot be made.
    bool ensureExists() const;

    // A new empty file (mode 0600) of exactly this name in the folder. Nothing when anything
    // already exists there, a link included, which is left untouched, or the name is not a
    // plain file name.
    std::optional<juce::File> createExclusiveFile(const juce::String& fileName) const;

    // A new empty file with a random name and the given ending ("wav").
    std::optional<juce::File> createUniqueFile(const juce::String& extension) const;

    // A new empty file named after the stem: "<stem>.<extension>", or when that exists the
    // first of "<stem>(2).<extension>", "<stem>(3).<extension>", ... that can be created. Two
    // writers asking at once never get the same file. Nothing when the folder cannot be used
    // or no name is free within a few thousand tries.
    std::optional<juce::File> createExclusiveNumberedFile(const juce::String& stem, const juce::String& extension) const;

private:
    juce::File location;
};

} // namespace nolk::audio
