#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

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
