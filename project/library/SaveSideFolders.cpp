/*
 * Names the folders that stand beside a package during a save, and finds them again by name alone.
 * The two functions for new folders build the names and sideFolderOf takes them apart, so the
 * infixes and the hexadecimal time must stay alike on both sides.
 */
#include "project/library/SaveSideFolders.h"

#include "project/library/FolderEntries.h"
#include "project/library/TemporaryNames.h"

#include <algorithm>
#include <optional>

namespace nolk::project
{
namespace
{
const juce::String stagingInfix = ".saving";
const juce::String backupInfix = ".backup-";

juce::String stagingPrefixOf(const juce::File& package)
{
    return package.getFileNameWithoutExtension() + stagingInfix;
}

// At most 16 lower-case hexadecimal digits, as lowerCaseHex writes them.
std::optional<std::uint64_t> hexValue(const juce::String& text)
{
    // The checks come before the conversion because getHexValue64 reports no error; more than 16
    // digits would not fit in 64 bits.
    if (text.isEmpty() || text.length() > 16 || ! text.containsOnly("0123456789abcdef"))
        return std::nullopt;

    return static_cast<std::uint64_t>(text.getHexValue64());
}

// For a package "Song.pkg", "Song.saving-1f-2a" is a staging folder with time 31, and
// "Song.pkg.backup-20" is a backup with time 32. The second staging number must be valid but is
// not kept. "Song.pkg.backup-old" is no match, as its ending is not hexadecimal.
std::optional<SaveSideFolder> sideFolderOf(const juce::File& package, const juce::File& entry)
{
    const auto name = entry.getFileName();
    const auto stagingPrefix = stagingPrefixOf(package) + "-";
    const auto backupPrefix = package.getFileName() + backupInfix;

    if (name.startsWith(stagingPrefix))
    {
        const auto numbers = name.substring(stagingPrefix.length());
        const auto time = hexValue(numbers.upToFirstOccurrenceOf("-", false, false));

        if (time && numbers.containsChar('-') && hexValue(numbers.fromFirstOccurrenceOf("-", false, false)))
            return SaveSideFolder { entry, SaveSideFolder::Kind::staging, *time };
    }

    if (name.startsWith(backupPrefix))
        if (const auto time = hexValue(name.substring(backupPrefix.length())))
            return SaveSideFolder { entry, SaveSideFolder::Kind::backup, *time };

    return std::nullopt;
}
} // namespace

juce::File newStagingFolderFor(const juce::File& package)
{
    return makeTemporaryChild(package.getParentDirectory(), stagingPrefixOf(package));
}

juce::File newBackupFolderFor(const juce::File& package)
{
    return childOf(package.getParentDirectory(), package.getFileName() + backupInfix + currentMillisecondsHex());
}

std::vector<SaveSideFolder> saveSideFoldersOf(const juce::File& package)
{
    std::vector<SaveSideFolder> found;

    if (package.getFullPathName().isEmpty())
        return found;

    // The name is tested first, so the kind is looked up only for matching entries; a file or link
    // with such a name is passed over.
    for (const auto& entry : folderEntries(package.getParentDirectory()))
        if (const auto side = sideFolderOf(package, entry); side && entryKindOf(entry) == EntryKind::folder)
            found.push_back(*side);

    // Oldest first, with staging and backup folders in one sequence; equal times keep the order of
    // the listing.
    std::stable_sort(found.begin(), found.end(),
                     [](const SaveSideFolder& a, const SaveSideFolder& b) { return a.milliseconds < b.milliseconds; });
    return found;
}

} // namespace nolk::project
