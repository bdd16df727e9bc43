#include "runtime/ProjectAssetResolver.h"

#include "project/library/PathContainment.h"

#include <string_view>
#include <utility>

namespace nolk::runtime
{
namespace
{
constexpr std::string_view assetFolderPrefix = "assets/";

bool isConfinedAssetPath(const std::string& path)
{
    // Exact and case-sensitive: "Assets/" or "/assets/" name something else.
    return path.starts_with(assetFolderPrefix) && path.find("..") == std::string::npos
        && path.find('\\') == std::string::npos && path.find('\0') == std::string::npos;
}
} // namespace

ProjectAssetResolver::ProjectAssetResolver(juce::File root) : rootFolder(std::move(root)) {}

ResolvedAudioAsset ProjectAssetResolver::resolve(const domain::AudioAssetReference& reference) const
{
    ResolvedAudioAsset result;
    result.reference = reference;

    if (reference.assetId.empty() || ! isConfinedAssetPath(reference.packageRelativeAssetPath))
        return result;

    // Without a root there is nowhere the file could be; never fall back to the file system's root.
    if (rootFolder.getFullPathName().isEmpty())
    {
        result.status = ResolvedAudioAsset::missing;
        return result;
    }

    const auto file = rootFolder.getChildFile(juce::String::fromUTF8(reference.packageRelativeAssetPath.c_str()));
    // A linked folder or file inside the package must not lead out of it.
    if (! project::staysInside(rootFolder, file))
        return result;
    result.file = file;
    result.status = file.existsAsFile() ? ResolvedAudioAsset::resolved : ResolvedAudioAsset::missing;
    return result;
}

} // namespace nolk::runtime
