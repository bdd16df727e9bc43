#include "audio/samples/AudioFormatRegistry.h"

#include "audio/samples/ReadableFrameWidth.h"
#include "platform/CheckedInputFile.h"

namespace nolk::audio
{

AudioFormatRegistry::AudioFormatRegistry()
{
    // JUCE's own decoders only: this platform has no codec service of its own, so
    // compressed formats beyond FLAC, Ogg Vorbis and MP3 (AAC, M4A) are not decodable.
    formatManager.registerFormat(new juce::WavAudioFormat(), true);
    formatManager.registerFormat(new juce::AiffAudioFormat(), false);
    formatManager.registerFormat(new juce::FlacAudioFormat(), false);
    formatManager.registerFormat(new juce::OggVorbisAudioFormat(), false);
    formatManager.registerFormat(new juce::MP3AudioFormat(), false);
}

AudioFormatRegistry::~AudioFormatRegistry() = default;

std::unique_ptr<juce::AudioFormatReader> AudioFormatRegistry::createReaderFor(const juce::File& file) const
{
    for (auto* format : formatManager)
    {
        if (! format->canHandleFile(file))
            continue;

        auto stream = platform::openCheckedFileStream(file, maximumAudioFileBytes);
        if (stream == nullptr)
            return nullptr;

        // The format deletes the stream when it cannot read it.
        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor(stream.release(), true) })
            return hasReadableFrameWidth(*reader) ? std::move(reader) : nullptr;
    }

    return nullptr;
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
