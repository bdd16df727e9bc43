#pragma once

#include "link/NolkTransferFrame.h"

#include <cstdint>
#include <string>

namespace juce
{
class var;
}

namespace nolk::link
{

inline constexpr std::uint64_t defaultTransferChunkBytes = 1'048'576;
// The most data one chunk frame carries: its payload limit less the head with the index.
inline constexpr std::uint64_t maximumChunkDataBytes = maximumChunkPayloadBytes - 12;
// Sizes travel as JSON numbers, which hold integers exactly up to 2^53.
inline constexpr std::uint64_t maximumPackageBytes = std::uint64_t { 1 } << 53;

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

// 64 lowercase hexadecimal digits, the only form a package hash takes.
bool isSha256HexText(const std::string& text);

// "pallo" in any case: the package is a Pallo project file.
bool isPalloSourceFormat(const std::string& sourceFormat);

// The manifest's chunk size; 0 stands for the default 1 MiB.
std::uint64_t effectiveChunkSize(const NolkTransferManifest& manifest);

// Protocol 2 and transfer protocol 4, a package of 1 byte up to the largest exact JSON
// number, a well-formed package hash, and a chunk size a chunk frame can carry. A peer's
// numbers are checked here before the desktop asks the user, reserves space or names files.
bool isAcceptableForResumableTransfer(const NolkTransferManifest& manifest);

} // namespace nolk::link
