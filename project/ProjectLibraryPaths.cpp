/*
 * Works out the library's folder locations from the desktop's standard places and two XDG
 * environment variables, read afresh on each call. The work folder is looked for in a fixed order:
 * the runtime folder, then the cache folder, which itself falls back to ~/.cache.
 */
#include "project/ProjectLibraryPaths.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::project
{
namespace
{
constexpr const char* operationsFolderName = "Nolk Studio Project Operations";

juce::String environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}

// The runtime folder is only private when this user owns it.
bool isOwnRuntimeFolder(const juce::String& path)
{
    // An unset variable arrives as an empty string, which is not an absolute path, so stat is not
    // reached. stat follows symbolic links, so the owner compared is that of the folder a link
    // leads to.
    struct stat status {};
    return juce::File::isAbsolutePath(path) && ::stat(path.toRawUTF8(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == ::geteuid();
}
} // namespace

juce::File ProjectLibraryPaths::documentsDirectory()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

juce::File ProjectLibraryPaths::projectLibraryDirectory()
{
    return documentsDirectory().getChildFile("Nolk Studio Projects");
}

juce::File ProjectLibraryPaths::exportDirectory()
{
    return documentsDirectory().getChildFile("Nolk Studio Exports");
}

juce::File ProjectLibraryPaths::temporaryProjectDirectory()
{
    const auto runtimeFolder = environmentValue("XDG_RUNTIME_DIR");

    if (isOwnRuntimeFolder(runtimeFolder))
        return juce::File(runtimeFolder).getChildFile(operationsFolderName);

    return userCacheDirectory().getChildFile(operationsFolderName);
}

juce::File ProjectLibraryPaths::userCacheDirectory()
{
    const auto cacheHome = environmentValue("XDG_CACHE_HOME");

    // A relative value is passed over like an unset one, because it would depend on the current
    // directory.
    if (juce::File::isAbsolutePath(cacheHome))
        return juce::File(cacheHome);

    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache");
}

} // namespace nolk::project
