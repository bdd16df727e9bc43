/*
 * Accepts an archive path by an exact list of names and folders, once anything that could climb
 * out of the package is refused.
 */
#include "project/library/PortableArchivePaths.h"

namespace nolk::project
{

bool isSafeArchivePath(const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar('/') || path.startsWithChar('\\'))
        return false;

    // A ".." is refused anywhere, even inside a name such as "take..1.wav", so the path need not
    // be split into parts.
    if (path.contains("..") || path.containsChar('\\'))
        return false;

    if (path == "manifest.json" || path == "project.json")
        return true;

    return path.startsWith("assets/") || path.startsWith("previews/") || path.startsWith("renders/");
}

} // namespace nolk::project
