#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The well-known folders of the project library. None of these creates anything: the
// operations that write create what they need, the work folder through PrivateFolder.
class ProjectLibraryPaths
{
public:
    static juce::File documentsDirectory();

    // Documents/"Nolk Studio Projects": where saved and imported packages go.
    static juce::File projectLibraryDirectory();

    // Documents/"Nolk Studio Exports": where portable archives are first offered.
    static juce::File exportDirectory();

    // "Nolk Studio Project Operations", parent of every work folder. It lives in the user's
    // runtime folder ($XDG_RUNTIME_DIR) when that is a usable folder of this user, else in
    // the user's cache folder, never in the temporary folder that all users share.
    static juce::File temporaryProjectDirectory();

    // $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
    static juce::File userCacheDirectory();
};

} // namespace nolk::project
