#include "link/NolkTransferManifest.h"

#include "link/NolkTransferJson.h"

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
    auto* object = value.getDynamicObject();

    if (object == nullptr || value.isArray() || ! object->hasProperty(name))
        return fallback;

    const auto number = static_cast<double>(object->getProperty(name));

    if (std::isnan(number))
        return 0;

    constexpr auto lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr auto highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::clamp(std::trunc(number), lowest, highest));
}

juce::var text(const std::string& value)
{
    return juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
}

// Counts travel as JSON numbers (doubles) on this link.
juce::var count(std::uint64_t value)
{
    return static_cast<double>(value);
}
} // namespace

juce::var manifestToJson(const NolkTransferManifest& manifest)
{
    auto* object = new juce::DynamicObject();
    juce::var json(object);
    object->setProperty("protocol", manifest.protocol);
    object->setProperty("transferProtocol", manifest.transferProtocol);
    object->setProperty("transferId", text(manifest.transferId));
    object->setProperty("projectId", text(manifest.projectId));
    object->setProperty("projectName", text(manifest.projectName));
    object->setProperty("deviceName", text(manifest.deviceName));
    object->setProperty("appVersion", text(manifest.appVersion));
    object->setProperty("sourceFormat", text(manifest.sourceFormat.empty() ? defaultSourceFormat : manifest.sourceFormat));
    object->setProperty("packageBytes", count(manifest.packageBytes));
    object->setProperty("chunkSize", count(manifest.chunkSize));
    object->setProperty("sha256", text(manifest.packageSha256));
    object->setProperty("packageSha256", text(manifest.packageSha256));
    object->setProperty("createdAt", text(manifest.createdAt));
    object->setProperty("fileCount", manifest.fileCount);
    return json;
}

NolkTransferManifest manifestFromJson(const juce::var& value)
{
    NolkTransferManifest manifest;
    manifest.protocol = integerProperty(value, "protocol", 1);
    manifest.transferProtocol = integerProperty(value, "transferProtocol", 4);
    manifest.transferId = jsonStringProperty(value, "transferId", {});
    manifest.projectId = jsonStringProperty(value, "projectId", {});
    manifest.projectName = jsonStringProperty(value, "projectName", "Nolk Studio Project");
    manifest.deviceName = jsonStringProperty(value, "deviceName", {});
    manifest.appVersion = jsonStringProperty(value, "appVersion", {});
    manifest.sourceFormat = jsonStringProperty(value, "sourceFormat", defaultSourceFormat);
    manifest.packageBytes = jsonUint64Property(value, "packageBytes", 0);
    manifest.chunkSize = jsonUint64Property(value, "chunkSize", defaultTransferChunkBytes);
    manifest.packageSha256 = jsonStringProperty(value, "packageSha256", jsonStringProperty(value, "sha256", {}));
    manifest.createdAt = jsonStringProperty(value, "createdAt", {});
    manifest.fileCount = integerProperty(value, "fileCount", 0);
    return manifest;
}

} // namespace nolk::link
