#include "audio/samples/headers/AudioHeaderBounds.h"
#include "audio/samples/headers/ContainerHeaders.h"
#include "audio/samples/headers/HeaderBytes.h"

namespace nolk::audio::headers
{

namespace
{

constexpr std::uint64_t pcmTag = 1;
constexpr std::uint64_t floatTag = 3;
constexpr std::uint64_t extensibleTag = 0xFFFE;
// A data chunk of this size (or none) was left by a writer that never finished the file: its
// audio runs to the end of the file.
constexpr std::uint64_t unfinishedDataSize = 0xFFFFFFFF;

struct WavFormatChunk
{
    std::uint64_t tag { 0 };
    std::uint64_t channels { 0 };
    std::uint64_t sampleRate { 0 };
    std::uint64_t bitsPerSample { 0 };
};

std::optional<WavFormatChunk> readFormatChunk(juce::InputStream& stream, std::int64_t body, std::uint64_t size)
{
    const auto fields = bytesAt<16>(stream, body);
    if (size < 16 || ! fields.has_value())
        return std::nullopt;
    WavFormatChunk format;
    format.tag = littleEndian(*fields, 0, 2);
    format.channels = littleEndian(*fields, 2, 2);
    format.sampleRate = littleEndian(*fields, 4, 4);
    format.bitsPerSample = littleEndian(*fields, 14, 2);
    if (format.tag == extensibleTag)
    {
        // The real format is the first two bytes of the sub-format's GUID.
        const auto subFormat = bytesAt<2>(stream, body + 24);
        if (size < 26 || ! subFormat.has_value())
            return std::nullopt;
        format.tag = littleEndian(*subFormat, 0, 2);
    }
    return format;
}

juce::String refusalOfFormat(const WavFormatChunk& format)
{
    if (format.tag == pcmTag)
        return format.bitsPerSample >= 1 && format.bitsPerSample <= 32 ? juce::String()
                                                                        : refusalOfSampleWidth(static_cast<std::int64_t>(format.bitsPerSample));
    if (format.tag == floatTag)
        return format.bitsPerSample == 32 || format.bitsPerSample == 64
                   ? juce::String()
                   : refusalOfSampleWidth(static_cast<std::int64_t>(format.bitsPerSample));
    return refusalOfEncoding("compressed WAV samples (format " + juce::String(format.tag) + ")");
}

} // namespace

AudioHeaderReading readWavHeader(juce::InputStream& stream)
{
    const auto start = bytesAt<12>(stream, 0);
    if (! start.has_value() || ! (startsWith(*start, 0, "RIFF") || startsWith(*start, 0, "RF64"))
        || ! startsWith(*start, 8, "WAVE"))
        return AudioHeaderReading::notThisContainer();
    const bool rf64 = startsWith(*start, 0, "RF64");

    std::optional<WavFormatChunk> format;
    std::optional<std::uint64_t> dataSize;
    std::optional<std::uint64_t> rf64DataSize;
    std::int64_t position = 12;
    const auto total = stream.getTotalLength();
    for (int chunk = 0; chunk < mostHeaderChunks && position <= total - 8 && ! (format && dataSize); ++chunk)
    {
        const auto header = bytesAt<8>(stream, position);
        if (! header.has_value())
            break;
        const auto size = littleEndian(*header, 4, 4);
        const auto body = position + 8;
        if (startsWith(*header, 0, "fmt "))
        {
            format = readFormatChunk(stream, body, size);
            if (! format.has_value())
                return AudioHeaderReading::refused(refusalOfDamagedHeader("its format chunk is cut short"));
        }
        else if (startsWith(*header, 0, "ds64"))
        {
            if (const auto sizes = bytesAt<16>(stream, body); sizes.has_value() && size >= 16)
                rf64DataSize = littleEndian(*sizes, 8, 8);
        }
        else if (startsWith(*header, 0, "data"))
        {
            dataSize = rf64 && size == unfinishedDataSize && rf64DataSize.has_value() ? *rf64DataSize : size;
            if (! rf64 && size == unfinishedDataSize)
                dataSize = 0;
        }
        position = body + static_cast<std::int64_t>(size + (size & 1));
    }

    if (! format.has_value())
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it names no sample format"));
    if (auto refusal = refusalOfFormat(*format); refusal.isNotEmpty())
        return AudioHeaderReading::refused(refusal);
    if (! dataSize.has_value())
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it holds no audio data"));

    AudioHeaderFields fields;
    fields.sampleRate = static_cast<double>(format->sampleRate);
    fields.numChannels = static_cast<std::int64_t>(format->channels);
    fields.bytesPerFrame = fields.numChannels * static_cast<std::int64_t>((format->bitsPerSample + 7) / 8);
    if (*dataSize > 0 && fields.bytesPerFrame > 0)
        fields.declaredFrames = static_cast<std::int64_t>(*dataSize / static_cast<std::uint64_t>(fields.bytesPerFrame));
    return AudioHeaderReading::read(fields);
}

} // namespace nolk::audio::headers
