#include "audio/samples/AudioFormatRegistry.h"

#include "audio/samples/DecodableLength.h"
#include "audio/samples/Mpg123AudioFormat.h"
#include "audio/samples/ReadableFrameWidth.h"
#include "platform/CheckedInputFile.h"

namespace nolk::audio
{

AudioFormatRegistry::AudioFormatRegistry()
{
    // This platform has no codec service of its own, so compressed formats beyond FLAC, Ogg
    // Vorbis and MP3 (AAC, M4A) are not decodable. MP3 goes through libmpg123, the maintained and
    // fuzzed decoder, rather than the framework's.
    formatManager.registerFormat(new juce::WavAudioFormat(), true);
    formatManager.registerFormat(new juce::AiffAudioFormat(), false);
    formatManager.registerFormat(new juce::FlacAudioFormat(), false);
    formatManager.registerFormat(new juce::OggVorbisAudioFormat(), false);
    formatManager.registerFormat(new Mpg123AudioFormat(), false);
}

AudioFormatRegistry::~AudioFormatRegistry() = default;

std::unique_ptr<juce::AudioFormatReader> AudioFormatRegistry::createReaderFor(const juce::File& file) const
{
    return open(file).reader;
}

AudioFormatRegistry::OpenedFile AudioFormatRegistry::open(const juce::File& file) const
{
    for (auto* format : formatManager)
    {
        if (! format->canHandleFile(file))
            continue;

        auto stream = platform::openCheckedFileStream(file, maximumAudioFileBytes);
        if (stream == nullptr)
            return {};

        // The format deletes the stream when it cannot read it.
        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor(stream.release(), true) })
            return checked(std::move(reader), file);
    }

    return {};
}

AudioFormatRegistry::OpenedFile AudioFormatRegistry::checked(std::unique_ptr<juce::AudioFormatReader> reader,
                                                             const juce::File& file)
{
    if (reader == nullptr || ! hasReadableFrameWidth(*reader))
        return {};
    const auto declared = trimToDecodableLength(*reader, file);
    return { std::move(reader), declared };
}

juce::String AudioFormatRegistry::wildcardForRegisteredFormats() const
{
    juce::StringArray extensions;

    for (auto* format : formatManager)
        for (const auto& extension : format->getFileExtensions())
            if (! extensions.contains(extension, false))
                extensions.add(extension);

    for (auto& extension : extensions)
        if (! extension.startsWithChar('*'))
            extension = "*" + extension;

    return extensions.joinIntoString(";");
}

AudioFormatRegistry& sharedAudioFormatRegistry()
{
    static AudioFormatRegistry registry;
    return registry;
}

} // namespace nolk::audio
