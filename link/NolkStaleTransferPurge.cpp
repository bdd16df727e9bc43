/*
 * Sweeps the transfer root once and deletes the folders that can no longer be resumed. Each entry
 * is judged by its resume file when it has one, and by its own age otherwise.
 */
#include "link/NolkStaleTransferPurge.h"

#include "link/NolkResumeState.h"
#include "link/NolkTransferFolders.h"
#include "project/PrivateFolder.h"
#include "project/library/FolderEntries.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace nolk::link
{
namespace
{
constexpr std::int64_t abandonedFolderAgeMs = 86'400'000;

using project::EntryKind;
using project::entryKindOf;

bool isStale(const juce::File& transferFolder, std::int64_t now)
{
    const auto resumeFile = project::childOf(transferFolder, resumeFileName);

    // A folder without a resume file may belong to a transfer just being set up, so it gets a day:
    // 23 hours old stays, 25 hours old goes.
    if (entryKindOf(resumeFile) == EntryKind::missing)
        return now - transferFolder.getLastModificationTime().toMilliseconds() > abandonedFolderAgeMs;

    // An unreadable state counts as expired. The package file is the one the state's format
    // names in this folder, whatever path the file itself claims.
    const auto text = readResumeFile(resumeFile);
    const auto state = text ? resumeStateFromText(*text) : std::nullopt;

    if (! state || state->expiresAt < now)
        return true;

    const auto packageFile = project::childOf(transferFolder, resumablePackageFileName(state->sourceFormat));
    return entryKindOf(packageFile) != EntryKind::regularFile;
}
} // namespace

void purgeStaleTransfers(const juce::File& transferRoot, std::int64_t nowMs)
{
    if (! project::PrivateFolder::prepare(transferRoot))
        return;

    // With a clock value of 0 or less, a state with expiresAt = 0 would pass as current; against 1
    // it counts as expired.
    const auto now = std::max<std::int64_t>(nowMs, 1);

    for (const auto& entry : project::folderEntries(transferRoot))
    {
        // The kind is tested first, so neither the age check nor the recursive delete is applied
        // to anything but a folder.
        if (entryKindOf(entry) == EntryKind::folder && isStale(entry, now))
            entry.deleteRecursively();
    }
}

} // namespace nolk::link
