/*
 * Opens a file through the shared format registry and reduces the reader to plain values: rate,
 * channels, length, extension and a truncation flag. probeWithReason also passes on the registry's
 * refusal, which undecodableMessage turns into text for the user.
 */
#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"

namespace nolk::audio
{

std::optional<AudioFileProbeResult> AudioFileProbe::probe(const juce::File& file) const
{
    return probeWithReason(file).result;
}

AudioFileProbe::Outcome AudioFileProbe::probeWithReason(const juce::File& file) const
{
    // A missing file yields neither result nor refusal, so undecodableMessage falls back to its
    // general sentence.
    if (! file.existsAsFile())
        return {};

    const auto opened = sharedAudioFormatRegistry().open(file);
    if (opened.reader == nullptr)
        return { std::nullopt, opened.refusal };
    return { resultFor(opened, file), {} };
}

juce::String AudioFileProbe::truncationMessage(const AudioFileProbeResult& probed)
{
    // A truncated file with no samples at all gets its own message.
    return probed.lengthInSamples > 0 ? truncatedFileMessage : nothingDecodesMessage;
}

juce::String AudioFileProbe::undecodableMessage(const Outcome& outcome)
{
    return outcome.refusal.isNotEmpty() ? outcome.refusal : juce::String("Selected file could not be decoded as audio.");
}

AudioFileProbeResult AudioFileProbe::resultFor(const AudioFormatRegistry::OpenedFile& opened, const juce::File& file)
{
    const auto& reader = *opened.reader;
    AudioFileProbeResult result;
    result.sampleRate = reader.sampleRate;
    result.numChannels = static_cast<std::uint16_t>(reader.numChannels);
    result.lengthInSamples = reader.lengthInSamples;
    // 88200 samples at 44100 Hz give 2.0 seconds; a rate of 0 gives 0.0 instead of a division by
    // zero.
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
    // JUCE returns the extension with its dot, so "Take.WAV" becomes "wav".
    while (extension.startsWithChar('.'))
        extension = extension.substring(1);
    return extension.toLowerCase();
}

} // namespace nolk::audio
