#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

namespace
{
// Uncompressed formats read past the end of their data as silence; the file must hold at least
// the frames its header counts (header bytes aside, which only make the test lenient).
bool holdsLessThanItsHeaderSays(juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    if ((format != "WAV file" && format != "AIFF file") || reader.input == nullptr || reader.bitsPerSample <= 0)
        return false;
    const auto bytesPerFrame = static_cast<juce::int64>(reader.numChannels) * ((reader.bitsPerSample + 7) / 8);
    return reader.input->getTotalLength() < reader.lengthInSamples * bytesPerFrame;
}
} // namespace

std::optional<AudioFileProbeResult> AudioFileProbe::probe(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;

    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr)
        return std::nullopt;

    AudioFileProbeResult result;
    result.sampleRate = reader->sampleRate;
    result.numChannels = static_cast<std::uint16_t>(reader->numChannels);
    result.lengthInSamples = reader->lengthInSamples;
    result.durationSeconds = result.sampleRate > 0.0
        ? static_cast<double>(result.lengthInSamples) / result.sampleRate
        : 0.0;
    result.fileExtension = lowerCaseExtensionOf(file);
    result.truncated = holdsLessThanItsHeaderSays(*reader);
    return result;
}

juce::String AudioFileProbe::wildcardForRegisteredFormats() const
{
    return sharedAudioFormatRegistry().wildcardForRegisteredFormats();
}

juce::String AudioFileProbe::lowerCaseExtensionOf(const juce::File& file)
{
    auto extension = file.getFileExtension();
    while (extension.startsWithChar('.'))
        extension = extension.substring(1);
    return extension.toLowerCase();
}

} // namespace nolk::audio
