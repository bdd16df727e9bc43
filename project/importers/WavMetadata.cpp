/*
 * Walks the chunks of a WAV file in memory, collects the format fields and the size of the audio
 * data, and derives frame count and duration from them. Reads are checked against the bytes at
 * hand before they happen, and values come out the same on any byte order.
 */
#include "project/importers/WavMetadata.h"

namespace nolk::project
{
namespace
{
constexpr std::size_t riffHeaderBytes = 12;
constexpr std::size_t shortestWavBytes = 20;
constexpr std::size_t chunkHeaderBytes = 8;
constexpr std::uint32_t shortestFormatChunkBytes = 16;

// The caller ensures four readable bytes. The cast to unsigned char prevents sign extension: bytes
// 44 AC 00 00 give 44100.
std::uint32_t littleEndian32(std::string_view bytes, std::size_t offset) noexcept
{
    std::uint32_t value = 0;

    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);

    return value;
}

std::uint16_t littleEndian16(std::string_view bytes, std::size_t offset) noexcept
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}
} // namespace

std::optional<WavMetadata> parseWavMetadata(std::string_view bytes) noexcept
{
    if (bytes.size() < riffHeaderBytes || bytes.size() < shortestWavBytes || bytes.substr(0, 4) != "RIFF" ||
        bytes.substr(8, 4) != "WAVE")
        return std::nullopt;

    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataBytes = 0;

    // The offset never passes the end, so this subtraction cannot wrap around.
    for (std::size_t offset = riffHeaderBytes; bytes.size() - offset >= chunkHeaderBytes;)
    {
        const auto id = bytes.substr(offset, 4);
        const std::uint64_t size = littleEndian32(bytes, offset + 4);
        const auto dataStart = offset + chunkHeaderBytes;

        if (size > bytes.size() - dataStart)
            break;

        // The 16-byte minimum covers the furthest read, two bytes at offset 14.
        if (id == "fmt " && size >= shortestFormatChunkBytes)
        {
            channels = littleEndian16(bytes, dataStart + 2);
            sampleRate = littleEndian32(bytes, dataStart + 4);
            bitsPerSample = littleEndian16(bytes, dataStart + 14);
        }
        else if (id == "data")
        {
            dataBytes = size;
        }

        // Chunks are padded to an even length, so a size of 5 advances by 6.
        const auto next = dataStart + size + (size & 1u);

        if (next > bytes.size())
            break;

        offset = static_cast<std::size_t>(next);
    }

    if (channels == 0 || sampleRate == 0 || bitsPerSample == 0)
        return std::nullopt;

    WavMetadata metadata;
    metadata.sampleRate = static_cast<double>(sampleRate);
    metadata.numChannels = channels;

    // Below 8 bits this is 0, and the check that follows then avoids a division by zero and leaves
    // the length at 0.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(bitsPerSample / 8) * channels;

    if (frameBytes != 0 && dataBytes != 0 && dataBytes >= frameBytes)
    {
        // A partial last frame is dropped: 1003 bytes of 16-bit stereo, at 4 bytes a frame, give
        // 250 frames.
        metadata.lengthInSamples = dataBytes / frameBytes;
        metadata.durationSeconds = static_cast<double>(metadata.lengthInSamples) / metadata.sampleRate;
    }

    return metadata;
}

std::optional<WavMetadata> parseWavMetadata(const juce::MemoryBlock& bytes) noexcept
{
    return parseWavMetadata(std::string_view(static_cast<const char*>(bytes.getData()), bytes.getSize()));
}

} // namespace nolk::project
