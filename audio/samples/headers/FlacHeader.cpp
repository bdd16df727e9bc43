#include "audio/samples/headers/AudioHeaderBounds.h"
#include "audio/samples/headers/ContainerHeaders.h"
#include "audio/samples/headers/HeaderBytes.h"

namespace nolk::audio::headers
{

namespace
{

constexpr std::uint64_t streamInfoType = 0;
constexpr std::uint64_t streamInfoBytes = 34;

// Where the FLAC stream starts: after an ID3v2 tag some taggers put in front of it.
std::optional<std::int64_t> flacStreamStart(juce::InputStream& stream)
{
    const auto tag = bytesAt<10>(stream, 0);
    if (! tag.has_value() || ! startsWith(*tag, 0, "ID3"))
        return 0;
    // The tag's size is four bytes of seven bits each; a footer adds ten bytes.
    std::int64_t size = 0;
    for (std::size_t index = 6; index < 10; ++index)
    {
        if (((*tag)[index] & 0x80) != 0)
            return std::nullopt;
        size = (size << 7) | (*tag)[index];
    }
    return 10 + size + (((*tag)[5] & 0x10) != 0 ? 10 : 0);
}

} // namespace

AudioHeaderReading readFlacHeader(juce::InputStream& stream)
{
    const auto start = flacStreamStart(stream);
    if (! start.has_value())
        return AudioHeaderReading::notThisContainer();
    const auto marker = bytesAt<4>(stream, *start);
    if (! marker.has_value() || ! startsWith(*marker, 0, "fLaC"))
        return AudioHeaderReading::notThisContainer();

    const auto block = bytesAt<4 + streamInfoBytes>(stream, *start + 4);
    if (! block.has_value() || ((*block)[0] & 0x7F) != streamInfoType || bigEndian(*block, 1, 3) != streamInfoBytes)
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it does not begin with its stream information"));

    // After the block and frame sizes: 20 bits of rate, 3 of channels - 1, 5 of bits - 1 and 36
    // of total frames (0: not known).
    const auto packed = bigEndian(*block, 4 + 10, 8);
    const auto sampleRate = packed >> 44;
    const auto channels = ((packed >> 41) & 0x7) + 1;
    const auto bitsPerSample = static_cast<std::int64_t>(((packed >> 36) & 0x1F) + 1);
    const auto totalFrames = packed & 0xFFFFFFFFFULL;

    // FLAC defines 4 to 32 bits; its decoder here reads 8, 16 and 24.
    if (bitsPerSample < 4)
        return AudioHeaderReading::refused(refusalOfSampleWidth(bitsPerSample));
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24)
        return AudioHeaderReading::refused(refusalOfEncoding(juce::String(bitsPerSample) + "-bit FLAC samples"));

    AudioHeaderFields fields;
    fields.sampleRate = static_cast<double>(sampleRate);
    fields.numChannels = static_cast<std::int64_t>(channels);
    if (totalFrames > 0)
        fields.declaredFrames = static_cast<std::int64_t>(totalFrames);
    return AudioHeaderReading::read(fields);
}

} // namespace nolk::audio::headers
