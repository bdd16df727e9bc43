/*
 * Compares fully resolved paths, so a link is judged by its target. The constructor resolves the
 * roots once and drops those that fail; allows() resolves the asked path on each call and accepts
 * it if one root admits it.
 */
#include "desktop/browser/BrowserMcpPathPolicy.h"

#include <filesystem>
#include <system_error>

namespace nolk::desktop
{

namespace
{
// The path with every link and ".." resolved; empty when it does not exist.
juce::String resolvedPath(const juce::File& file)
{
    if (file == juce::File())
        return {};
    std::error_code error;
    // The error_code overload reports a missing path through error instead of throwing.
    const auto canonical = std::filesystem::canonical(file.getFullPathName().toStdString(), error);
    if (error)
        return {};
    return juce::String(canonical.string());
}

bool hasHiddenComponent(const juce::String& relativePath)
{
    juce::StringArray components;
    components.addTokens(relativePath, "/", {});
    for (const auto& component : components)
        if (component.startsWithChar('.'))
            return true;
    return false;
}
} // namespace

BrowserMcpPathPolicy::BrowserMcpPathPolicy(juce::File homeFolder, std::vector<juce::File> slotFolders)
{
    slotFolders.insert(slotFolders.begin(), homeFolder);
    for (const auto& folder : slotFolders)
    {
        const auto root = resolvedPath(folder);
        if (root.isNotEmpty())
            resolvedRoots.push_back(root);
    }
}

bool BrowserMcpPathPolicy::allows(const juce::File& file) const
{
    const auto path = resolvedPath(file);
    if (path.isEmpty())
        return false;
    for (const auto& root : resolvedRoots)
    {
        if (path == root)
            return true;
        // Without the slash, root "/home/a" would also admit "/home/ab". Only the part below the
        // root is tested for dots, so a root that is itself a dot folder still admits its files,
        // even when the home root refuses them.
        const auto prefix = root.endsWithChar('/') ? root : root + "/";
        if (path.startsWith(prefix) && !hasHiddenComponent(path.substring(prefix.length())))
            return true;
    }
    return false;
}

} // namespace nolk::desktop
