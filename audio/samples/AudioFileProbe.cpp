#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

std::optional<AudioFileProbeResult> AudioFileProbe::probe(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;

    const auto opened = sharedAudioFormatRegistry().open(file);
    if (opened.reader == nullptr)
        return std::nullopt;
    return resultFor(opened, file);
}

AudioFileProbeResult AudioFileProbe::resultFor(const AudioFormatRegistry::OpenedFile& opened, const juce::File& file)
{
    const auto& reader = *opened.reader;
    AudioFileProbeResult result;
    result.sampleRate = reader.sampleRate;
    result.numChannels = static_cast<std::uint16_t>(reader.numChannels);
    result.lengthInSamples = reader.lengthInSamples;
    result.durationSeconds = result.sampleRate > 0.0
        ? static_cast<double>(result.lengthInSamples) / result.sampleRate
        : 0.0;
    result.fileExtension = lowerCaseExtensionOf(file);
    result.truncated = opened.holdsLessThanDeclared();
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
