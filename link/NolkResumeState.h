#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace juce
{
class File;
}

namespace nolk::project
{
class PackageFileSystem;
}

namespace nolk::link
{

// The current transfer as resume.json keeps it; empty texts, zero numbers and last chunk
// index -1 when there is none. Times are milliseconds since 1970.
struct NolkTransferRecord
{
    std::string transferId;
    std::string projectId;
    std::string projectName;
    std::string sourceFormat;
    std::string packageSha256;
    std::string resumeTokenHash;
    std::int64_t createdAt { 0 };
    std::int64_t updatedAt { 0 };
    std::int64_t expiresAt { 0 };
    std::uint64_t packageBytes { 0 };
    std::uint64_t chunkSize { 0 };
    // Bytes stored and flushed.
    std::uint64_t committedOffset { 0 };
    std::int64_t lastChunkIndex { -1 };
};

// A resume.json is read from disk, so it is held to this size before it is parsed; it
// holds no more than a manifest, which a frame caps at 1 MiB.
inline constexpr std::int64_t maximumResumeFileBytes = 4 * 1'048'576;

// ISO 8601 with milliseconds; a text that is no such time reads as 0.
std::string isoTimeText(std::int64_t milliseconds);
std::int64_t millisecondsFromIsoText(const std::string& text);

// -1 before the first byte, else the index of the chunk holding the last committed byte
// (-1 when the chunk size is 0).
std::int64_t lastChunkIndexFor(std::uint64_t committedOffset, std::uint64_t chunkSize);

// The index as the state record shows it, an int: -1 or more.
int publishedChunkIndex(std::int64_t index);

// resume.json's text: one JSON object on one line ending in CR LF. "tempFilePath" is written
// for the reader's information only; nothing of ours reads it back.
std::string resumeStateText(const NolkTransferRecord& record, const juce::File& packageFile);

// The record a resume.json text holds, with the fallbacks for missing keys and the last
// chunk index derived from the offsets; nothing when the text is no JSON object.
std::optional<NolkTransferRecord> resumeStateFromText(const std::string& text);

// Replaces the file in one step (a temporary file beside it, then a rename), so a crash
// leaves either the old state or the new one. Not synced to the disk: write the package
// bytes it records there first, and the state is never ahead of them.
bool replaceResumeFile(const juce::File& resumeFile, const std::string& text, const project::PackageFileSystem& fileSystem);

// The text of a resume.json that is a regular file (not a link) within the size cap.
std::optional<std::string> readResumeFile(const juce::File& resumeFile);

} // namespace nolk::link
