/*
 * Checks an AIFF or AIFC header before reporting the rate, channels, frame size and length it
 * declares. One walk over the chunks collects the common chunk, notes whether sound data exists
 * and stops at the first chunk found damaged. Only after the walk is the sample width settled,
 * since the common chunk may stand anywhere among the others. A file that does not start as a FORM
 * of either type is reported as another container; one that does is either read or refused with a
 * reason.
 */
#include "audio/samples/headers/AudioHeaderBounds.h"
#include "audio/samples/headers/ContainerHeaders.h"
#include "audio/samples/headers/HeaderBytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio::headers
{

namespace
{

// Each comment of a COMT chunk and each marker of a MARK chunk takes at least this many bytes.
constexpr std::uint64_t smallestCommentBytes = 8;
constexpr std::uint64_t smallestMarkerBytes = 8;

struct CommonChunk
{
    std::int64_t channels { 0 };
    std::uint64_t frames { 0 };
    std::int64_t bitsPerSample { 0 };
    double sampleRate { 0.0 };
    juce::String compression { "NONE" };
};

// The 80-bit extended float of a COMM chunk's rate.
template <std::size_t Size>
double extendedFloat(const std::array<std::uint8_t, Size>& bytes, std::size_t offset)
{
    const auto signAndExponent = bigEndian(bytes, offset, 2);
    const auto mantissa = bigEndian(bytes, offset + 2, 8);
    const auto exponent = static_cast<int>(signAndExponent & 0x7FFF);
    // This exponent marks both infinity and NaN; either one becomes positive infinity, whatever
    // the sign bit.
    if (exponent == 0x7FFF)
        return std::numeric_limits<double>::infinity();
    // The value is the mantissa times 2 to the power exponent - 16383 - 63, as the mantissa's top
    // bit is its whole part. For 44100 Hz the exponent is 16398 and the mantissa 44100 shifted
    // left by 48, so the power is -48 and 44100 comes out.
    const auto magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (signAndExponent & 0x8000) != 0 ? -magnitude : magnitude;
}

std::optional<CommonChunk> readCommonChunk(juce::InputStream& stream, std::int64_t body, std::uint64_t size, bool aifc)
{
    const auto fields = bytesAt<18>(stream, body);
    // The bytes may be readable and still belong to the next chunk, so the declared size is tested
    // too.
    if (size < 18 || ! fields.has_value())
        return std::nullopt;
    CommonChunk common;
    // Read as signed 16 bits, so 0xFFFF is -1 and not 65535.
    common.channels = static_cast<std::int16_t>(bigEndian(*fields, 0, 2));
    common.frames = bigEndian(*fields, 2, 4);
    common.bitsPerSample = static_cast<std::int16_t>(bigEndian(*fields, 6, 2));
    common.sampleRate = extendedFloat(*fields, 8);
    if (aifc)
    {
        const auto compression = bytesAt<4>(stream, body + 18);
        if (size < 22 || ! compression.has_value())
            return std::nullopt;
        common.compression = juce::String::fromUTF8(reinterpret_cast<const char*>(compression->data()), 4);
    }
    return common;
}

// Sample width in the file, or why the file is refused.
struct SampleWidth
{
    std::int64_t bits { 0 };
    juce::String refusal;
};

// The float and in24/in32 types fix the width by their name, so the declared bits are ignored; the
// plain PCM types take the declared 1 to 32 bits.
SampleWidth sampleWidthOf(const CommonChunk& common)
{
    const auto& compression = common.compression;
    if (compression == "fl32" || compression == "FL32")
        return { 32, {} };
    if (compression == "fl64" || compression == "FL64")
        return { 64, {} };
    if (compression == "in24")
        return { 24, {} };
    if (compression == "in32")
        return { 32, {} };
    if (compression == "NONE" || compression == "twos" || compression == "sowt" || compression == "raw ")
    {
        if (common.bitsPerSample < 1 || common.bitsPerSample > 32)
            return { 0, refusalOfSampleWidth(common.bitsPerSample) };
        return { common.bitsPerSample, {} };
    }
    return { 0, refusalOfEncoding("compressed AIFF samples (" + compression.trimEnd() + ")") };
}

// A COMT or MARK chunk whose count its bytes cannot hold sends a parser through tens of thousands
// of empty entries.
juce::String refusalOfCountedChunk(juce::InputStream& stream, std::int64_t body, std::uint64_t size,
                                   std::uint64_t smallestEntryBytes, const char* what)
{
    const auto count = bytesAt<2>(stream, body);
    // Without a count there is nothing to compare, so the chunk passes.
    if (! count.has_value() || size < 2)
        return {};
    // What the chunk holds is what the file holds of it, whatever its size says.
    const auto held = std::min<std::uint64_t>(size, static_cast<std::uint64_t>(stream.getTotalLength() - body));
    const auto entries = bigEndian(*count, 0, 2);
    // At least 2 bytes are held here, so the subtraction cannot wrap. With 8-byte entries, 10 held
    // bytes leave room for one: a count of 1 passes, 2 needs 16 bytes and is refused.
    if (entries * smallestEntryBytes <= held - 2)
        return {};
    return refusalOfDamagedHeader("its " + juce::String(what) + " chunk declares " + juce::String(entries) + " "
                                  + what + "s, more than its " + juce::String(held) + " bytes can hold");
}

} // namespace

AudioHeaderReading readAiffHeader(juce::InputStream& stream)
{
    const auto start = bytesAt<12>(stream, 0);
    if (! start.has_value() || ! startsWith(*start, 0, "FORM")
        || ! (startsWith(*start, 8, "AIFF") || startsWith(*start, 8, "AIFC")))
        return AudioHeaderReading::notThisContainer();
    const bool aifc = startsWith(*start, 8, "AIFC");

    std::optional<CommonChunk> common;
    bool hasSoundData = false;
    juce::String refusal;
    walkChunks(stream, 12, true, [&](const HeaderChunk& chunk) {
        if (chunk.is("COMM"))
        {
            common = readCommonChunk(stream, chunk.body, chunk.size, aifc);
            if (! common.has_value())
                refusal = refusalOfDamagedHeader("its common chunk is cut short");
        }
        else if (chunk.is("SSND"))
        {
            hasSoundData = true;
        }
        else if (chunk.is("COMT"))
        {
            refusal = refusalOfCountedChunk(stream, chunk.body, chunk.size, smallestCommentBytes, "comment");
        }
        else if (chunk.is("MARK"))
        {
            refusal = refusalOfCountedChunk(stream, chunk.body, chunk.size, smallestMarkerBytes, "marker");
        }
        // Stopping at the first refusal also keeps a later COMT or MARK chunk from overwriting it
        // with an empty one.
        return refusal.isEmpty();
    });
    if (refusal.isNotEmpty())
        return AudioHeaderReading::refused(refusal);

    if (! common.has_value())
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it names no sample format"));
    const auto width = sampleWidthOf(*common);
    if (width.refusal.isNotEmpty())
        return AudioHeaderReading::refused(width.refusal);
    if (! hasSoundData)
        return AudioHeaderReading::refused(refusalOfDamagedHeader("it holds no audio data"));

    AudioHeaderFields fields;
    fields.sampleRate = common->sampleRate;
    fields.numChannels = common->channels;
    // Bits round up to whole bytes: 2 channels of 12 bits take 4 bytes a frame. A negative channel
    // count gives 0 here, while numChannels keeps it as declared.
    fields.bytesPerFrame = std::max<std::int64_t>(common->channels, 0) * ((width.bits + 7) / 8);
    fields.declaredFrames = static_cast<std::int64_t>(common->frames);
    return AudioHeaderReading::read(fields);
}

} // namespace nolk::audio::headers
