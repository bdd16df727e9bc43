/*
 * Moves rendered WAV files into a drag folder under readable names and deletes them once their
 * leases run out. Retaining a file sweeps the due leases, claims a free name, moves the render
 * onto it and records the resulting path with the caller's clock reading. Nothing here runs on a
 * timer: an expired file stays on disk until the next retain or cleanup, or until destruction. The
 * times passed in must come from one clock, since only their differences count.
 */
#include "desktop/controller/DesktopDragFileLeases.h"

#include "audio/files/PrivateTemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace nolk::desktop
{

namespace
{
constexpr int numberedNameAttempts = 1000;
constexpr int stemLength = 80;
} // namespace

juce::String DesktopDragFileLeases::externalAudioDragFileStem(const juce::String& label)
{
    auto stem = label.trim();
    // Only one suffix goes: "Kick.wav.wav" becomes "Kick.wav".
    if (stem.endsWithIgnoreCase(".wav"))
        stem = stem.dropLastCharacters(4);
    // Dropping "/" keeps a label from reaching into another folder: "a/b" becomes "ab". The second
    // trim is for spaces the filter exposes, as in "Kick #".
    stem = stem.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_().").trim();
    if (stem.isEmpty())
        stem = "Nolk Studio Drag";
    return stem.substring(0, stemLength);
}

juce::File DesktopDragFileLeases::defaultParentFolder()
{
    return audio::PrivateTemporaryFolder::forCurrentUser().folder();
}

DesktopDragFileLeases::DesktopDragFileLeases(juce::File privateFolder)
    : parentFolder(std::move(privateFolder)), dragFolder(parentFolder.getChildFile(folderName))
{
}

DesktopDragFileLeases::~DesktopDragFileLeases()
{
    // With force set the time is not looked at, so 0.0 will do.
    cleanup(0.0, true);
}

bool DesktopDragFileLeases::ensureFolders() const
{
    // Parent first, because the drag folder lies inside it.
    return audio::PrivateTemporaryFolder(parentFolder).ensureExists()
           && audio::PrivateTemporaryFolder(dragFolder).ensureExists();
}

juce::File DesktopDragFileLeases::retain(const juce::File& rendered, const juce::String& label, double nowMs)
{
    cleanup(nowMs, false);
    const auto named = namedExternalAudioDragFile(rendered, label);
    current.push_back({ named, nowMs });
    return named;
}

juce::File DesktopDragFileLeases::namedExternalAudioDragFile(const juce::File& rendered, const juce::String& label) const
{
    if (!ensureFolders())
        return rendered;
    const auto stem = externalAudioDragFileStem(label);
    const audio::PrivateTemporaryFolder exports(dragFolder);
    for (int number = 1; number <= numberedNameAttempts; ++number)
    {
        const auto name = number == 1 ? stem + ".wav" : stem + " (" + juce::String(number) + ").wav";
        // The placeholder is ours, inside a folder only we can enter: the move replaces it.
        if (const auto target = exports.createExclusiveFile(name))
        {
            if (rendered.moveFileTo(*target))
                return *target;
            // Without this the empty placeholder would stay behind and keep the name taken.
            target->deleteFile();
            return rendered;
        }
        // A taken name leads to the next number. If nothing lies there, creation failed for
        // another reason and the loop ends. The link test catches a dangling link, which exists()
        // reports as absent.
        const auto taken = dragFolder.getChildFile(name);
        if (!taken.exists() && !taken.isSymbolicLink())
            break;
    }
    return rendered;
}

void DesktopDragFileLeases::cleanup(double nowMs, bool force)
{
    std::vector<Lease> kept;
    for (auto& lease : current)
    {
        // A lease from 1000 ms is due at 301000 ms. It is forgotten even if its file could not be
        // deleted.
        if (force || nowMs - lease.createdMs >= leaseLifetimeMs)
            removeLeaseFile(lease.file);
        else
            kept.push_back(std::move(lease));
    }
    current = std::move(kept);
}

void DesktopDragFileLeases::removeLeaseFile(const juce::File& file) const
{
    // A render that could not be named stays where it was made: only a plain file of ours goes.
    if (file.getParentDirectory() != dragFolder)
    {
        struct stat info {};
        // lstat describes a link itself, not its target, so a link fails the regular-file test and
        // stays.
        if (::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlink(file.getFullPathName().toRawUTF8());
        return;
    }
    // Never through a link: a link put in a lease's place is removed itself, whatever it
    // points at.
    struct stat folderInfo {};
    // Checked again at deletion time: the folder may have been replaced since the lease was made.
    if (::lstat(dragFolder.getFullPathName().toRawUTF8(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)
        || folderInfo.st_uid != ::geteuid())
        return;
    struct stat info {};
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    ::unlink(file.getFullPathName().toRawUTF8());
}

} // namespace nolk::desktop
