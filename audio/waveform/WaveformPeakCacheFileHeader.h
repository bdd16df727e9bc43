#pragma once

#include <cstdint>
#include <string>

namespace juce
{
class InputStream;
class OutputStream;
} // namespace juce

namespace nolk::audio
{

// Everything of a peak cache file that comes before its data block, field by field in
// file order. All numbers are little-endian; the strings are length-prefixed bytes.
struct WaveformPeakCacheFileHeader
{
    // The letters "NCPK", first letter in the most significant byte.
    static constexpr std::uint32_t magicValue = 0x4E43504Bu;
    static constexpr std::int32_t currentVersion = 1;
    static constexpr std::int32_t signed16PairEncoding = 1;
    static constexpr std::uint32_t maxStringBytes = 1048576;
    static constexpr std::int64_t maxDataBytes = 2147483647;

    enum class ReadOutcome
    {
        ok,
        invalid,
        versionMismatch
    };

    std::int32_t version { currentVersion };
    std::int32_t reserved { 1 };
    std::string sourceKey;
    std::string contentHash;
    std::int64_t fileSizeBytes { 0 };
    std::int64_t lastModifiedMs { 0 };
    std::int64_t sourceLengthSamples { 0 };
    double sourceSampleRate { 0.0 };
    std::int32_t numChannels { 0 };
    std::int32_t peakCount { 0 };
    std::int32_t encoding { signed16PairEncoding };
    std::int64_t dataBytes { 0 };
    std::uint64_t checksum { 0 };

    // False when the stream refused a byte.
    bool writeTo(juce::OutputStream& stream) const;

    // Reads magic, version, reserved, the strings and the numbers. A wrong magic, a string
    // longer than the cap or than the bytes left, or a field cut short is invalid; a version
    // other than the current one stops at versionMismatch. Never allocates more than the
    // bytes left in the stream.
    ReadOutcome readFrom(juce::InputStream& stream);
};

} // namespace nolk::audio
