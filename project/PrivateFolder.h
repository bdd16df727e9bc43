#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// Work folders hold projects while they are built, so no other user may enter them or
// redirect them. A folder is prepared before anything is written into it.
class PrivateFolder
{
public:
    // Makes `folder` a usable private folder: creates it (and any missing folder above it)
    // with mode 0700 whatever the umask, or, when it exists, checks that it is a real folder
    // (not a symbolic link) owned by this user and takes group and other access away from
    // it. False when it cannot be created or must not be used.
    static bool prepare(const juce::File& folder);
};

} // namespace nolk::project
