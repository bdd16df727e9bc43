#include "audio/samples/Mp3InfoFrame.h"

#include <array>

namespace nolk::audio
{

namespace
{

constexpr int id3HeaderBytes = 10;
// The first frame must start this close after the tags: decoders give up on junk beyond it too.
constexpr int frameSearchBytes = 4096;
// The largest Layer III frame (MPEG-1, 320 kbit/s at 32 kHz, padded) and its header.
constexpr int largestFrameBytes = 1441 + 4;

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16) | (std::uint32_t { bytes[2] } << 8)
           | std::uint32_t { bytes[3] };
}

// Skips every ID3v2 tag at the stream's position (a file may carry more than one).
bool skipId3v2Tags(juce::InputStream& stream)
{
    for (;;)
    {
        const auto start = stream.getPosition();
        std::array<std::uint8_t, id3HeaderBytes> header {};
        if (stream.read(header.data(), id3HeaderBytes) != id3HeaderBytes || header[0] != 'I' || header[1] != 'D'
            || header[2] != '3')
            return stream.setPosition(start);

        // A syncsafe size: seven bits a byte; a footer adds another ten bytes.
        juce::int64 size = 0;
        for (int index = 6; index < 10; ++index)
        {
            if ((header[static_cast<std::size_t>(index)] & 0x80) != 0)
                return stream.setPosition(start);
            size = (size << 7) | header[static_cast<std::size_t>(index)];
        }
        const auto footer = (header[5] & 0x10) != 0 ? id3HeaderBytes : 0;
        if (! stream.setPosition(start + id3HeaderBytes + size + footer))
            return false;
    }
}

// A Layer III header: sync, a known version, Layer III, a usable bit rate and sample rate.
bool isLayer3Header(std::uint32_t header)
{
    const auto sync = (header >> 21) & 0x7ff;
    const auto version = (header >> 19) & 3;
    const auto layer = (header >> 17) & 3;
    const auto bitRate = (header >> 12) & 15;
    const auto sampleRate = (header >> 10) & 3;
    return sync == 0x7ff && version != 1 && layer == 1 && bitRate != 15 && sampleRate != 3;
}

// Where the Xing or Info tag starts: after the header and the side information, where
// libmpg123 looks for it too (a checksum does not move it).
int infoTagOffset(std::uint32_t header)
{
    const bool mpeg1 = ((header >> 19) & 3) == 3;
    const bool mono = ((header >> 6) & 3) == 3;
    const int sideInformation = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return 4 + sideInformation;
}

} // namespace

std::optional<std::int64_t> mp3InfoFrameCount(juce::InputStream& stream)
{
    if (! stream.setPosition(0) || ! skipId3v2Tags(stream))
        return std::nullopt;

    std::array<std::uint8_t, frameSearchBytes + largestFrameBytes> bytes {};
    const auto got = stream.read(bytes.data(), static_cast<int>(bytes.size()));
    for (int start = 0; start + 4 <= std::min(got, frameSearchBytes); ++start)
    {
        const auto header = bigEndian32(bytes.data() + start);
        if (! isLayer3Header(header))
            continue;

        const auto tag = start + infoTagOffset(header);
        if (tag + 12 > got)
            return std::nullopt;
        const auto* at = bytes.data() + tag;
        const bool xing = at[0] == 'X' && at[1] == 'i' && at[2] == 'n' && at[3] == 'g';
        const bool info = at[0] == 'I' && at[1] == 'n' && at[2] == 'f' && at[3] == 'o';
        // The first frame decides: audio rather than a tag means there is no declaration.
        if (! xing && ! info)
            return std::nullopt;
        const auto flags = bigEndian32(at + 4);
        if ((flags & 1) == 0)
            return std::nullopt;
        return static_cast<std::int64_t>(bigEndian32(at + 8));
    }
    return std::nullopt;
}

} // namespace nolk::audio
