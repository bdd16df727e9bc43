#pragma once

#include <cstdint>
#include <string>

namespace juce
{
class var;
}

namespace nolk::link
{

inline constexpr std::uint64_t defaultTransferChunkBytes = 1'048'576;

// What the phone offers to send: the package file and where it came from.
struct NolkTransferManifest
{
    std::int32_t protocol { 1 };
    std::int32_t transferProtocol { 4 };
    std::string transferId;
    std::string projectId;
    std::string projectName;
    std::string deviceName;
    std::string appVersion;
    std::string sourceFormat { "nolkstudio" };
    std::uint64_t packageBytes { 0 };
    std::uint64_t chunkSize { defaultTransferChunkBytes };
    std::string packageSha256;
    std::string createdAt;
    std::int32_t fileCount { 0 };
};

// The manifest's JSON object; the hash goes out under both "sha256" and "packageSha256".
juce::var manifestToJson(const NolkTransferManifest& manifest);

// Missing keys take their fallbacks; anything but an object reads as fallbacks only.
// "packageSha256" wins over "sha256".
NolkTransferManifest manifestFromJson(const juce::var& value);

} // namespace nolk::link
