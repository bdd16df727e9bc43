#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::project
{

// The folders a save makes beside a package: the staging folder
// "<name without extension>.saving-<hex ms>-<hex random>", in which the new package is built
// and under which the old one is removed, and the backup "<file name>.backup-<hex ms>", under
// which the old package waits while a file system without a swap replaces it.
juce::File newStagingFolderFor(const juce::File& package);
juce::File newBackupFolderFor(const juce::File& package);

struct SaveSideFolder
{
    enum class Kind
    {
        staging,
        backup,
    };

    juce::File folder;
    Kind kind { Kind::staging };
    std::uint64_t milliseconds { 0 }; // when it was named
};

// The staging and backup folders of `package` that lie beside it (folders only, never a
// link), oldest first.
std::vector<SaveSideFolder> saveSideFoldersOf(const juce::File& package);

} // namespace nolk::project
