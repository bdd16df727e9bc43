#include "audio/samples/AudioFormatRegistry.h"

#include "audio/samples/Mpg123AudioFormat.h"
#include "audio/samples/ContainerAudioFormat.h"
#include "audio/samples/headers/AudioHeaderBounds.h"
#include "platform/CheckedInputFile.h"

namespace nolk::audio
{

AudioFormatRegistry::AudioFormatRegistry()
{
    // This platform has no codec service of its own, so compressed formats beyond FLAC, Ogg
    // Vorbis and MP3 (AAC, M4A) are not decodable. Every file from outside is read by a
    // maintained and fuzzed decoder, never by the framework's own: libsndfile for WAV, AIFF and
    // FLAC, libvorbisfile for Ogg Vorbis, libmpg123 for MP3.
    formats.push_back(std::make_unique<ContainerAudioFormat>(AudioContainer::wav));
    formats.push_back(std::make_unique<ContainerAudioFormat>(AudioContainer::aiff));
    formats.push_back(std::make_unique<ContainerAudioFormat>(AudioContainer::flac));
    formats.push_back(std::make_unique<ContainerAudioFormat>(AudioContainer::oggVorbis));
    formats.push_back(std::make_unique<Mpg123AudioFormat>());
}

AudioFormatRegistry::~AudioFormatRegistry() = default;

std::unique_ptr<juce::AudioFormatReader> AudioFormatRegistry::createReaderFor(const juce::File& file) const
{
    return std::move(open(file).reader);
}

AudioFormatRegistry::OpenedFile AudioFormatRegistry::open(const juce::File& file) const
{
    for (const auto& format : formats)
    {
        if (! format->canHandleFile(file))
            continue;
        auto opened = openWith(*format, file);
        if (opened.reader != nullptr || opened.refusal.isNotEmpty())
            return opened;
    }
    return {};
}

AudioFormatRegistry::OpenedFile AudioFormatRegistry::openByContent(const juce::File& file) const
{
    for (const auto& format : formats)
    {
        if (dynamic_cast<const ContainerAudioFormat*>(format.get()) == nullptr)
            continue;
        auto opened = openWith(*format, file);
        if (opened.reader != nullptr || opened.refusal.isNotEmpty())
            return opened;
    }
    return {};
}

AudioFormatRegistry::OpenedFile AudioFormatRegistry::openWith(DecodingAudioFormat& format, const juce::File& file) const
{
    auto stream = platform::openCheckedFileStream(file, maximumAudioFileBytes);
    if (stream == nullptr)
        return {};
    // The format deletes the stream when it cannot read it.
    auto opening = format.open(stream.release(), true);
    if (opening.reader == nullptr)
        return { nullptr, 0, std::move(opening.refusal) };

    // Each decoder checks its header; whatever it reports meets the same bounds.
    auto& reader = *opening.reader;
    if (auto refusal = refusalOfRateAndChannels(reader.sampleRate, reader.numChannels); refusal.isNotEmpty())
        return { nullptr, 0, std::move(refusal) };
    const auto declared = std::max<std::int64_t>(opening.reader->declaredLengthInSamples(), reader.lengthInSamples);
    return { std::move(opening.reader), declared, {} };
}

juce::String AudioFormatRegistry::wildcardForRegisteredFormats() const
{
    juce::StringArray extensions;

    for (const auto& format : formats)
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
