#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

namespace
{
std::optional<AudioFileProbeResult> describe(const juce::File& file, const juce::AudioFormatReader* reader)
{
    if (reader == nullptr)
        return std::nullopt;

    AudioFileProbeResult result;
    result.sampleRate = reader->sampleRate;
    result.numChannels = static_cast<std::uint16_t>(reader->numChannels);
    result.lengthInSamples = reader->lengthInSamples;
    result.durationSeconds = result.sampleRate > 0.0
        ? static_cast<double>(result.lengthInSamples) / result.sampleRate
        : 0.0;
    result.fileExtension = AudioFileProbe::lowerCaseExtensionOf(file);
    return result;
}
} // namespace

std::optional<AudioFileProbeResult> AudioFileProbe::probe(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;
    return describe(file, sharedAudioFormatRegistry().createReaderFor(file).get());
}

std::optional<AudioFileProbeResult> AudioFileProbe::probeContent(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;
    return describe(file, sharedAudioFormatRegistry().createReaderForContent(file).get());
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
