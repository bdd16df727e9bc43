/*
 * Maps a transfer manifest to and from its JSON object and judges whether a peer's manifest can be
 * used. Reading is lenient: missing keys take fallbacks and odd numbers are clamped, so
 * manifestFromJson itself refuses nothing. A manifest from a peer therefore has to pass
 * isAcceptableForResumableTransfer before its sizes and hash are relied on.
 */
#include "link/NolkTransferManifest.h"

#include "link/NolkTransferJson.h"
#include "project/json/JsonValueWriters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::link
{
namespace
{
const char* const defaultSourceFormat = "nolkstudio";

// A JSON number as a 32-bit integer: truncated, clamped to the range, 0 for anything that is
// not a number.
std::int32_t integerProperty(const juce::var& value, const char* name, std::int32_t fallback)
{
    const auto* property = findJsonProperty(value, name);

    if (property == nullptr)
        return fallback;

    const auto number = static_cast<double>(*property);

    if (std::isnan(number))
        return 0;

    constexpr auto lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    // The clamp works on the double, before the cast, because casting a double outside the 32-bit
    // range is undefined. Both limits are exact as doubles: 2.9 gives 2, and 3000000000 gives
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(number), lowest, highest));
}
} // namespace

juce::var manifestToJson(const NolkTransferManifest& manifest)
{
    using project::jsonText;
    auto json = project::makeJsonObject();
    const auto set = [&json](const char* key, juce::var value) { project::setJsonProperty(json, key, std::move(value)); };
    set("protocol", manifest.protocol);
    set("transferProtocol", manifest.transferProtocol);
    set("transferId", jsonText(manifest.transferId));
    set("projectId", jsonText(manifest.projectId));
    set("projectName", jsonText(manifest.projectName));
    set("deviceName", jsonText(manifest.deviceName));
    set("appVersion", jsonText(manifest.appVersion));
    set("sourceFormat", jsonText(manifest.sourceFormat.empty() ? defaultSourceFormat : manifest.sourceFormat));
    set("packageBytes", jsonCount(manifest.packageBytes));
    set("chunkSize", jsonCount(manifest.chunkSize));
    set("sha256", jsonText(manifest.packageSha256));
    set("packageSha256", jsonText(manifest.packageSha256));
    set("createdAt", jsonText(manifest.createdAt));
    set("fileCount", manifest.fileCount);
    return json;
}

bool isSha256HexText(const std::string& text)
{
    // The length test also turns away empty text, for which all_of alone would be true. Uppercase
    // digits fail, so hashes can be compared as plain text.
    return text.size() == 64
           && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isPalloSourceFormat(const std::string& sourceFormat)
{
    return juce::String(sourceFormat).equalsIgnoreCase("pallo");
}

std::uint64_t effectiveChunkSize(const NolkTransferManifest& manifest)
{
    return manifest.chunkSize == 0 ? defaultTransferChunkBytes : manifest.chunkSize;
}

bool isAcceptableForResumableTransfer(const NolkTransferManifest& manifest)
{
    // The chunk size is judged after 0 has been replaced by the default, so a manifest with
    // chunkSize 0 is not refused for that.
    return manifest.protocol == 2 && manifest.transferProtocol == 4 && manifest.packageBytes != 0
           && manifest.packageBytes <= maximumPackageBytes && isSha256HexText(manifest.packageSha256)
           && effectiveChunkSize(manifest) <= maximumChunkDataBytes;
}

NolkTransferManifest manifestFromJson(const juce::var& value)
{
    NolkTransferManifest manifest;
    // The two fallbacks differ in effect: a manifest without "protocol" reads as 1 and is later
    // refused, while one without "transferProtocol" reads as 4 and meets that requirement.
    manifest.protocol = integerProperty(value, "protocol", 1);
    manifest.transferProtocol = integerProperty(value, "transferProtocol", 4);
    manifest.transferId = jsonStringProperty(value, "transferId", {});
    manifest.projectId = jsonStringProperty(value, "projectId", {});
    manifest.projectName = jsonStringProperty(value, "projectName", "Nolk Studio Project");
    manifest.deviceName = jsonStringProperty(value, "deviceName", {});
    manifest.appVersion = jsonStringProperty(value, "appVersion", {});
    manifest.sourceFormat = jsonStringProperty(value, "sourceFormat", defaultSourceFormat);
    manifest.packageBytes = jsonUint64Property(value, "packageBytes", 0);
    // The fallback covers a missing key only. An explicit 0 stays 0 in the manifest until
    // effectiveChunkSize replaces it.
    manifest.chunkSize = jsonUint64Property(value, "chunkSize", defaultTransferChunkBytes);
    // "sha256" counts only when the "packageSha256" key is absent; a "packageSha256" that is
    // present but malformed is kept and fails the later hash check.
    manifest.packageSha256 = jsonStringProperty(value, "packageSha256", jsonStringProperty(value, "sha256", {}));
    manifest.createdAt = jsonStringProperty(value, "createdAt", {});
    manifest.fileCount = integerProperty(value, "fileCount", 0);
    return manifest;
}

} // namespace nolk::link
