#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace nolk::audio
{

// The largest audio file the program reads: hours of multichannel audio, far beyond any take.
inline constexpr std::uint64_t maximumAudioFileBytes = std::uint64_t { 8 } << 30;

// The one place that knows which audio file formats the program decodes. Everything that
// opens an audio file for reading asks it for a reader. After construction it is only read,
// so several threads may open readers at the same time.
class AudioFormatRegistry
{
public:
    AudioFormatRegistry();
    ~AudioFormatRegistry();

    AudioFormatRegistry(const AudioFormatRegistry&) = delete;
    AudioFormatRegistry& operator=(const AudioFormatRegistry&) = delete;

    // A reader and the length its file's header declared.
    struct OpenedFile
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        std::int64_t declaredLengthInSamples { 0 };

        // The header announces more audio than the file holds (a copy cut short, or a lie).
        bool holdsLessThanDeclared() const noexcept
        {
            return reader != nullptr && declaredLengthInSamples > reader->lengthInSamples;
        }
    };

    // A new reader for the file, or null. The formats are tried in registration order; a
    // format is asked only when it claims the file's extension, and the first whose decoder
    // opens the file wins. The file is opened through the checked opener: only a regular file
    // of at most `maximumAudioFileBytes`, without blocking. The reader's lengthInSamples is what
    // the file really decodes to (trimToDecodableLength), never merely what its header declares;
    // our MP3 reader lowers it further should a read fail part way.
    std::unique_ptr<juce::AudioFormatReader> createReaderFor(const juce::File& file) const;
    OpenedFile open(const juce::File& file) const;

    // What the registry makes of a reader a format opened on `file`: refused when its frames
    // are too wide to read, else trimmed to what the file decodes to.
    static OpenedFile checked(std::unique_ptr<juce::AudioFormatReader> reader, const juce::File& file);

    // Every declared extension of every format, in registration order, without duplicates,
    // each prefixed with "*" and joined with ";" (a file-chooser pattern).
    juce::String wildcardForRegisteredFormats() const;

private:
    // Mutable only because JUCE's lookup is not marked const; it changes nothing.
    mutable juce::AudioFormatManager formatManager;
};

// The process-wide registry, made on first use from any thread and kept until exit.
AudioFormatRegistry& sharedAudioFormatRegistry();

} // namespace nolk::audio
