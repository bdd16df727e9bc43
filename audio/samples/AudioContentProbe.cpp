#include "audio/samples/AudioContentProbe.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/ReadableFrameWidth.h"
#include "platform/CheckedInputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace nolk::audio
{

namespace
{

// The registry's formats that a file's first bytes identify, asked in the registry's order.
class SignedFormats
{
public:
    SignedFormats()
    {
        formats.registerFormat(new juce::WavAudioFormat(), true);
        formats.registerFormat(new juce::AiffAudioFormat(), false);
        formats.registerFormat(new juce::FlacAudioFormat(), false);
        formats.registerFormat(new juce::OggVorbisAudioFormat(), false);
    }

    std::unique_ptr<juce::AudioFormatReader> readerForContent(const juce::File& file)
    {
        for (auto* format : formats)
        {
            auto stream = platform::openCheckedFileStream(file, maximumAudioFileBytes);
            if (stream == nullptr)
                return nullptr;
            std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(stream.release(), true));
            if (reader != nullptr)
                return hasReadableFrameWidth(*reader) ? std::move(reader) : nullptr;
        }
        return nullptr;
    }

private:
    juce::AudioFormatManager formats;
};

} // namespace

std::optional<AudioFileProbeResult> AudioContentProbe::probe(const juce::File& file) const
{
    if (! file.existsAsFile())
        return std::nullopt;
    if (auto byExtension = AudioFileProbe().probe(file))
        return byExtension;

    // Message thread only (drops), so one set of readers serves every call.
    static SignedFormats signedFormats;
    const auto reader = signedFormats.readerForContent(file);
    if (reader == nullptr)
        return std::nullopt;
    AudioFileProbeResult result;
    result.sampleRate = reader->sampleRate;
    result.numChannels = static_cast<std::uint16_t>(reader->numChannels);
    result.lengthInSamples = reader->lengthInSamples;
    result.durationSeconds
        = result.sampleRate > 0.0 ? static_cast<double>(result.lengthInSamples) / result.sampleRate : 0.0;
    result.fileExtension = AudioFileProbe::lowerCaseExtensionOf(file);
    return result;
}

} // namespace nolk::audio
