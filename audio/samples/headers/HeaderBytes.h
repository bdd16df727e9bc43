#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace nolk::audio::headers
{

// Exactly `Size` bytes of a stream at `position`, or nothing when the stream ends before them.
template <std::size_t Size>
std::optional<std::array<std::uint8_t, Size>> bytesAt(juce::InputStream& stream, std::int64_t position)
{
    std::array<std::uint8_t, Size> bytes {};
    if (position < 0 || position > stream.getTotalLength() - static_cast<std::int64_t>(Size)
        || ! stream.setPosition(position)
        || stream.read(bytes.data(), static_cast<int>(Size)) != static_cast<int>(Size))
        return std::nullopt;
    return bytes;
}

template <std::size_t Size>
bool startsWith(const std::array<std::uint8_t, Size>& bytes, std::size_t offset, const char* text)
{
    const auto length = std::strlen(text);
    return offset + length <= Size && std::memcmp(bytes.data() + offset, text, length) == 0;
}

template <std::size_t Size>
std::uint64_t littleEndian(const std::array<std::uint8_t, Size>& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t index = width; index-- > 0;)
        value = (value << 8) | bytes[offset + index];
    return value;
}

template <std::size_t Size>
std::uint64_t bigEndian(const std::array<std::uint8_t, Size>& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index)
        value = (value << 8) | bytes[offset + index];
    return value;
}

// Chunks a header walk visits at most: far more than any real file has, few enough that a file
// of empty chunks is walked in a moment.
inline constexpr int mostHeaderChunks = 4096;

// A chunk of a RIFF or IFF file: its four-letter id, the size its header gives and where its
// body starts.
struct HeaderChunk
{
    std::array<std::uint8_t, 8> header {};
    std::uint64_t size { 0 };
    std::int64_t body { 0 };

    bool is(const char* id) const { return startsWith(header, 0, id); }
};

// Visits the chunks from `position` on, each padded to an even size, their sizes little-endian
// (RIFF) or big-endian (IFF), until `visit` returns false, the stream ends or mostHeaderChunks
// were visited.
template <typename Visit>
void walkChunks(juce::InputStream& stream, std::int64_t position, bool bigEndianSizes, Visit&& visit)
{
    const auto total = stream.getTotalLength();
    for (int chunk = 0; chunk < mostHeaderChunks && position <= total - 8; ++chunk)
    {
        const auto header = bytesAt<8>(stream, position);
        if (! header.has_value())
            return;
        HeaderChunk found { *header, bigEndianSizes ? bigEndian(*header, 4, 4) : littleEndian(*header, 4, 4),
                            position + 8 };
        if (! visit(found))
            return;
        position = found.body + static_cast<std::int64_t>(found.size + (found.size & 1));
    }
}

} // namespace nolk::audio::headers
