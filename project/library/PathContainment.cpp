/*
 * Decides whether a path leads out of a folder, first by its spelling and then by where its links
 * lead. The spelling test turns away plain outsiders before the disk is asked. Both sides of the
 * second test come from realpath, so they are compared in the same resolved form.
 */
#include "project/library/PathContainment.h"

#include "project/library/FolderEntries.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace nolk::project
{
namespace
{
std::optional<juce::String> resolvedPath(const juce::File& file)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.getFullPathName().toRawUTF8(), nullptr), &std::free);

    if (resolved == nullptr)
        return std::nullopt;

    return juce::String::fromUTF8(resolved.get());
}

bool isWithin(const juce::String& rootPath, const juce::String& path)
{
    // The added '/' keeps siblings out: with the root "/a/lib", the path "/a/library" does not
    // start with "/a/lib/".
    return path == rootPath || path.startsWith(rootPath.endsWithChar('/') ? rootPath : rootPath + "/");
}
} // namespace

bool staysInside(const juce::File& root, const juce::File& path)
{
    if (path != root && ! path.isAChildOf(root))
        return false;

    if (entryKindOf(root) == EntryKind::missing)
        return true;

    const auto rootPath = resolvedPath(root);

    if (! rootPath)
        return false;

    auto existing = path;

    // The climb ends at the root at the latest, since the path was shown above to lie below it.
    while (entryKindOf(existing) == EntryKind::missing && existing != root)
        existing = existing.getParentDirectory();

    const auto existingPath = resolvedPath(existing);
    return existingPath && isWithin(*rootPath, *existingPath);
}

} // namespace nolk::project
