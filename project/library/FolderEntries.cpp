/*
 * Classifies and lists what is on disk through POSIX calls. folderEntries joins each name it reads
 * to the folder with childOf, and callers pass the results to entryKindOf before acting on them.
 */
#include "project/library/FolderEntries.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace nolk::project
{

EntryKind entryKindOf(const juce::File& entry)
{
    struct stat status {};

    // Any lstat failure counts as missing, including a parent folder that may not be searched.
    if (entry.getFullPathName().isEmpty() || ::lstat(entry.getFullPathName().toRawUTF8(), &status) != 0)
        return EntryKind::missing;

    if (S_ISLNK(status.st_mode))
        return EntryKind::symbolicLink;

    if (S_ISDIR(status.st_mode))
        return EntryKind::folder;

    return S_ISREG(status.st_mode) ? EntryKind::regularFile : EntryKind::other;
}

juce::File childOf(const juce::File& folder, const juce::String& name)
{
    return juce::File(folder.getFullPathName() + "/" + name);
}

std::vector<juce::File> folderEntries(const juce::File& folder)
{
    std::vector<juce::File> entries;
    DIR* directory = ::opendir(folder.getFullPathName().toRawUTF8());

    if (directory == nullptr)
        return entries;

    while (const dirent* entry = ::readdir(directory))
    {
        // Without this test a recursive caller would be handed the folder itself and its parent as
        // entries.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back(childOf(folder, juce::String::fromUTF8(entry->d_name)));
    }

    ::closedir(directory);

    // readdir promises no order, so sorting keeps the results repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return entries;
}

} // namespace nolk::project
