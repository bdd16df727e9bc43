/*
 * Makes the folders a write needs and takes them back if the write is not kept. The constructor
 * records what it creates, outermost first, and the destructor undoes that list backwards unless
 * keep() has emptied it.
 */
#include "platform/FolderCreation.h"

#include <climits>

namespace nolk::platform
{

bool fitsTheFileSystem(const juce::File& path)
{
    const auto text = path.getFullPathName();

    // PATH_MAX includes the terminating zero, which the byte count leaves out, so a path of
    // exactly PATH_MAX bytes is refused; NAME_MAX does not include it.
    if (static_cast<std::size_t>(text.getNumBytesAsUTF8()) >= PATH_MAX)
        return false;

    for (const auto& name : juce::StringArray::fromTokens(text, "/", {}))
        if (static_cast<std::size_t>(name.getNumBytesAsUTF8()) > NAME_MAX)
            return false;

    return true;
}

FoldersMadeForWrite::FoldersMadeForWrite(const juce::File& folder)
{
    if (folder.isDirectory())
    {
        exists = true;
        return;
    }

    if (! fitsTheFileSystem(folder))
        return;

    std::vector<juce::File> missing;

    // With only /a present, /a/b/c collects c, then b; the loop below makes b before c. The root
    // is its own parent, which ends the climb.
    for (auto step = folder; ! step.exists() && step != step.getParentDirectory(); step = step.getParentDirectory())
        missing.push_back(step);

    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        // Folders made before a failure stay in `created`, so the destructor still removes them.
        if (! it->createDirectory().wasOk() || ! it->isDirectory())
            return;
        created.push_back(*it);
    }

    exists = folder.isDirectory();
}

FoldersMadeForWrite::~FoldersMadeForWrite()
{
    // Innermost first; a folder that holds anything by now stays (its removal fails).
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        it->deleteFile();
}

} // namespace nolk::platform
