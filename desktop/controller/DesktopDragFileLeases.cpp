#include "desktop/controller/DesktopDragFileLeases.h"

#include "audio/files/PrivateTemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace nolk::desktop
{

namespace
{
// A readable file name from the drag's label: no separators, nothing hidden, never empty.
juce::String dragFileStem(const juce::String& name)
{
    auto stem = juce::File::createLegalFileName(name.trim()).replaceCharacters("/\\", "__").trim();
    stem = stem.trimCharactersAtStart(".");
    if (stem.endsWithIgnoreCase(".wav"))
        stem = stem.dropLastCharacters(4);
    return stem.isEmpty() ? juce::String("Nolk Studio Audio") : stem.substring(0, 120);
}
} // namespace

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
    cleanup(0.0, true);
}

bool DesktopDragFileLeases::ensureFolders() const
{
    return audio::PrivateTemporaryFolder(parentFolder).ensureExists()
           && audio::PrivateTemporaryFolder(dragFolder).ensureExists();
}

std::optional<juce::File> DesktopDragFileLeases::retain(const juce::File& rendered, const juce::String& name,
                                                        double nowMs)
{
    cleanup(nowMs, false);
    std::optional<juce::File> target;
    if (ensureFolders())
        target = audio::PrivateTemporaryFolder(dragFolder).createExclusiveNumberedFile(dragFileStem(name), "wav");
    // The placeholder is ours, inside a folder only we can enter: the move replaces it.
    if (!target || !rendered.moveFileTo(*target))
    {
        if (target)
            target->deleteFile();
        rendered.deleteFile();
        return std::nullopt;
    }
    current.push_back({ *target, nowMs });
    return target;
}

void DesktopDragFileLeases::cleanup(double nowMs, bool force)
{
    std::vector<Lease> kept;
    for (auto& lease : current)
    {
        if (force || nowMs - lease.createdMs >= leaseLifetimeMs)
            removeLeaseFile(lease.file);
        else
            kept.push_back(std::move(lease));
    }
    current = std::move(kept);
}

void DesktopDragFileLeases::removeLeaseFile(const juce::File& file) const
{
    // Only a file of the drag folder, and never through a link: a link put in a lease's place
    // is removed itself, whatever it points at.
    if (file.getParentDirectory() != dragFolder)
        return;
    struct stat folderInfo {};
    if (::lstat(dragFolder.getFullPathName().toRawUTF8(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)
        || folderInfo.st_uid != ::geteuid())
        return;
    struct stat info {};
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    ::unlink(file.getFullPathName().toRawUTF8());
}

} // namespace nolk::desktop
