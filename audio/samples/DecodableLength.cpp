#include "audio/samples/DecodableLength.h"

#include "audio/samples/FlacStreamLength.h"
#include "audio/samples/Mpg123AudioFormatReader.h"
#include "audio/samples/OggVorbisStreamLength.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace nolk::audio
{

namespace
{

constexpr std::int64_t largestFramesPerCompressedByte = 16384;

bool isPcmFormat(const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}

std::int64_t pcmBytesPerFrame(const juce::AudioFormatReader& reader)
{
    return std::max<std::int64_t>(reader.numChannels, 1) * std::max<std::int64_t>((reader.bitsPerSample + 7) / 8, 1);
}

// Forwards to a reader's stream and remembers where the reader last placed it.
class PositionRecordingStream final : public juce::InputStream
{
public:
    explicit PositionRecordingStream(juce::InputStream& sourceToUse) : source(sourceToUse) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    int read(void* destination, int maximumBytes) override { return source.read(destination, maximumBytes); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition(juce::int64 position) override
    {
        lastPlacedAt = position;
        return source.setPosition(position);
    }

    std::optional<juce::int64> lastPlacedAt;

private:
    juce::InputStream& source;
};

// The frames after the start of a WAV or AIFF file's audio. The framework's PCM readers place
// their stream at the start of the audio plus the frames asked for before every read, so a read
// of the first frame tells where the audio starts.
std::optional<std::int64_t> pcmFramesInFile(juce::AudioFormatReader& reader)
{
    if (reader.input == nullptr || reader.lengthInSamples <= 0)
        return std::nullopt;
    auto* const stream = reader.input;
    PositionRecordingStream recording(*stream);
    reader.input = &recording;
    juce::AudioBuffer<float> firstFrame(static_cast<int>(reader.numChannels), 1);
    reader.read(&firstFrame, 0, 1, 0, true, true);
    reader.input = stream;

    const auto total = stream->getTotalLength();
    if (! recording.lastPlacedAt.has_value() || *recording.lastPlacedAt < 0 || *recording.lastPlacedAt > total)
        return std::nullopt;
    return (total - *recording.lastPlacedAt) / pcmBytesPerFrame(reader);
}

std::optional<DeclaredAndDecodableLength> decodableLengthOf(juce::AudioFormatReader& reader, const juce::File& file)
{
    if (const auto* mp3 = dynamic_cast<const Mpg123AudioFormatReader*>(&reader))
        return DeclaredAndDecodableLength { mp3->declaredLengthInSamples(), reader.lengthInSamples };
    if (isPcmFormat(reader))
        if (const auto frames = pcmFramesInFile(reader))
            return DeclaredAndDecodableLength { reader.lengthInSamples, std::min<std::int64_t>(*frames, reader.lengthInSamples) };
    const auto& name = reader.getFormatName();
    if (name == "FLAC file")
        return flacStreamLength(file);
    if (name == "Ogg-Vorbis file")
        return oggVorbisStreamLength(file);
    return std::nullopt;
}

} // namespace

std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept
{
    const auto bytes = std::max<std::int64_t>(fileBytes, 0);
    if (isPcmFormat(reader))
        return bytes / pcmBytesPerFrame(reader);
    return bytes > std::numeric_limits<std::int64_t>::max() / largestFramesPerCompressedByte
               ? std::numeric_limits<std::int64_t>::max()
               : bytes * largestFramesPerCompressedByte;
}

std::int64_t trimToDecodableLength(juce::AudioFormatReader& reader, const juce::File& file)
{
    std::int64_t declared = reader.lengthInSamples;
    std::int64_t decodable = reader.lengthInSamples;
    // The library's count wins over the framework's, which keeps only 32 bits of a FLAC or Ogg
    // length.
    if (const auto lengths = decodableLengthOf(reader, file))
    {
        declared = std::max(declared, lengths->declared);
        decodable = lengths->decodable;
    }
    const auto fileBytes = reader.input != nullptr ? reader.input->getTotalLength() : file.getSize();
    decodable = std::min(decodable, largestFrameCountFileCanHold(reader, fileBytes));
    reader.lengthInSamples = std::max<std::int64_t>(decodable, 0);
    return declared;
}

std::int64_t framesDecodedBeforeFailedRead(const juce::AudioFormatReader& reader, std::int64_t blockStart,
                                           std::int64_t blockEnd) noexcept
{
    return reader.lengthInSamples > blockStart && reader.lengthInSamples < blockEnd ? reader.lengthInSamples
                                                                                     : blockStart;
}

} // namespace nolk::audio
