/*
 * Reads the start of a RIFF or RF64 WAVE stream and turns it into a sample rate, channel count,
 * frame size and, where the size is known, a frame count. readWavHeader checks the signature, then
 * walks the chunks while a lambda gathers the format and data size in locals. These are judged
 * only after the walk, so the format and data chunks may come in either order, and the first
 * failing test decides the refusal.
 */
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

// Both tests are needed: the chunk must declare enough bytes for the fields, and the stream must
// really hold them. An empty result means that one of the two failed.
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
        // The tag is two bytes long at offset 24, so the chunk has to declare at least 26 bytes.
        if (size < 26 || ! subFormat.has_value())
            return std::nullopt;
        format.tag = littleEndian(*subFormat, 0, 2);
    }
    return format;
}

// An empty string means the format is accepted. Integer samples may have any width from 1 to 32
// bits, so 12 passes, while float samples must have 32 or 64.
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
    bool formatCutShort = false;
    std::optional<std::uint64_t> dataSize;
    std::optional<std::uint64_t> rf64DataSize;
    walkChunks(stream, 12, false, [&](const HeaderChunk& chunk) {
        if (chunk.is("fmt "))
        {
            format = readFormatChunk(stream, chunk.body, chunk.size);
            formatCutShort = ! format.has_value();
        }
        else if (chunk.is("ds64"))
        {
            // The data size is the 64-bit value at offset 8, so 16 bytes have to be present.
            if (const auto sizes = bytesAt<16>(stream, chunk.body); sizes.has_value() && chunk.size >= 16)
                rf64DataSize = littleEndian(*sizes, 8, 8);
        }
        else if (chunk.is("data"))
        {
            // The all-ones size in an RF64 file says that the real one is in ds64. That value is
            // used only if the ds64 chunk was met before this one.
            dataSize = rf64 && chunk.size == unfinishedDataSize && rf64DataSize.has_value() ? *rf64DataSize
                                                                                             : chunk.size;
            // Zero still counts as a data chunk found, so the file is not refused, but it leaves
            // the frame count undeclared below.
            if (! rf64 && chunk.size == unfinishedDataSize)
                dataSize = 0;
        }
        // The walk goes on until both chunks are known, or stops at once when the format cannot be
        // read.
        return ! formatCutShort && ! (format && dataSize);
    });

    if (formatCutShort)
        return AudioHeaderReading::refused(refusalOfDamagedHeader("its format chunk is cut short"));
    if (! format.has_value())
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it names no sample format"));
    if (auto refusal = refusalOfFormat(*format); refusal.isNotEmpty())
        return AudioHeaderReading::refused(refusal);
    if (! dataSize.has_value())
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it holds no audio data"));

    AudioHeaderFields fields;
    fields.sampleRate = static_cast<double>(format->sampleRate);
    fields.numChannels = static_cast<std::int64_t>(format->channels);
    // Sample widths are rounded up to whole bytes: 12-bit stereo gives (12 + 7) / 8 = 2 bytes a
    // sample and 4 a frame.
    fields.bytesPerFrame = fields.numChannels * static_cast<std::int64_t>((format->bitsPerSample + 7) / 8);
    // A header with zero channels gives a frame size of 0, which must not reach the division. A
    // partial last frame is dropped: 1003 bytes at 4 a frame make 250 frames.
    if (*dataSize > 0 && fields.bytesPerFrame > 0)
        fields.declaredFrames = static_cast<std::int64_t>(*dataSize / static_cast<std::uint64_t>(fields.bytesPerFrame));
    return AudioHeaderReading::read(fields);
}

} // namespace nolk::audio::headers
