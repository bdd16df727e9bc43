#include "audio/samples/AudioContentProbe.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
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

    AudioFormatRegistry::OpenedFile readerForContent(const juce::File& file)
    {
        for (auto* format : formats)
        {
            auto stream = platform::openCheckedFileStream(file, maximumAudioFileBytes);
            if (stream == nullptr)
                return {};
            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor(stream.release(), true) })
                return AudioFormatRegistry::checked(std::move(reader), file);
        }
        return {};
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
    const auto opened = signedFormats.readerForContent(file);
    if (opened.reader == nullptr)
        return std::nullopt;
    return AudioFileProbe::resultFor(opened, file);
}

} // namespace nolk::audio
