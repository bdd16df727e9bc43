/*
 * Judges an asset path by its text alone, without touching the file system.
 */
#include "domain/AudioAssetReference.h"

namespace nolk::domain
{
namespace
{
constexpr std::string_view assetFolderPrefix = "assets/";
constexpr std::size_t shortestAssetPathLength = 9;
} // namespace

bool isPackageRelativeAssetPath(std::string_view path) noexcept
{
    // The prefix takes seven characters, so "assets/ab" just passes and "assets/a" fails. Two dots
    // are refused even inside a name.
    return path.starts_with(assetFolderPrefix) && path.size() >= shortestAssetPathLength
           && path.find("..") == std::string_view::npos && path.find('\\') == std::string_view::npos
           && path.find('\0') == std::string_view::npos;
}

} // namespace nolk::domain
