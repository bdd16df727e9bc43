#include "audio/engine/SampleFileDecoder.h"

#include "audio/effects/NonFiniteSamples.h"
#include "audio/samples/AudioFormatRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>

namespace nolk::audio
{

namespace
{
constexpr int maximumDecodedChannels = 8;
// More channels than any sample needs; a header claiming more is refused before JUCE reads it
// (its WAV reader loops forever on frames wider than its read buffer).
constexpr unsigned int maximumFileChannels = 64;
// No encoder we read packs more frames into a byte (a FLAC frame of digital silence at the
// largest block size comes closest).
constexpr std::int64_t largestFramesPerCompressedByte = 65536;

bool isUncompressedFormat(const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name.containsIgnoreCase("WAV") || name.containsIgnoreCase("AIFF");
}
} // namespace

std::int64_t largestFrameCountFileCanHold(const juce::AudioFormatReader& reader, std::int64_t fileBytes) noexcept
{
    const auto bytes = std::max<std::int64_t>(fileBytes, 0);
    if (! isUncompressedFormat(reader))
        return bytes > std::numeric_limits<std::int64_t>::max() / largestFramesPerCompressedByte
                   ? std::numeric_limits<std::int64_t>::max()
                   : bytes * largestFramesPerCompressedByte;

    const auto channels = std::max<std::int64_t>(reader.numChannels, 1);
    const auto bytesPerSample = std::max<std::int64_t>(reader.bitsPerSample / 8, 1);
    return bytes / (channels * bytesPerSample);
}

DecodedSampleFile decodeWholeSampleFile(const juce::File& file, std::int64_t maximumFrames)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->numChannels > maximumFileChannels)
        return {};

    const std::int64_t frames = reader->lengthInSamples;
    const std::int64_t cap = std::min({ maximumFrames, largestFrameCountFileCanHold(*reader, file.getSize()),
                                        static_cast<std::int64_t>(std::numeric_limits<int>::max()) });
    if (frames > cap)
        return {};

    const int channels = std::min(static_cast<int>(reader->numChannels), maximumDecodedChannels);
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, static_cast<int>(frames));
    buffer->clear();
    if (! reader->read(buffer->getArrayOfWritePointers(), channels, 0, static_cast<int>(frames)))
        return {};
    // A float file can hold values that are not numbers; played, one would stay in every
    // filter and line after the pad. They decode as silence.
    for (int channel = 0; channel < channels; ++channel)
        replaceNonFiniteSamples(buffer->getWritePointer(channel), static_cast<int>(frames));

    return { std::move(buffer), reader->sampleRate };
}

} // namespace nolk::audio
