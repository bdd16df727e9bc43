#include "project/library/SharedFolderCreation.h"

namespace nolk::project
{

bool createSharedFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || !createSharedFolder(parent))
        return false;
    // Another thread may have made it since the check above.
    return folder.createDirectory().wasOk() || folder.isDirectory();
}

} // namespace nolk::project
