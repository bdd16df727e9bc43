#pragma once

#include "audio/samples/DecodingAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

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

    // A reader and the length its file's header declared, or why the file is refused.
    struct OpenedFile
    {
        std::unique_ptr<CheckedAudioFormatReader> reader;
        std::int64_t declaredLengthInSamples { 0 };
        // Empty with a reader, and when no format knows the file; otherwise a sentence the user
        // reads ("The audio file declares a sample rate of 2000000000 Hz, which no audio file has.").
        juce::String refusal;

        // The header announces more audio than the file holds (a copy cut short, or a lie).
        bool holdsLessThanDeclared() const noexcept
        {
            return reader != nullptr && declaredLengthInSamples > reader->lengthInSamples;
        }
    };

    // A new reader for the file, or null. The formats are tried in registration order; a
    // format is asked only when it claims the file's extension, and the first whose decoder
    // opens the file wins. The file is opened through the checked opener: only a regular file
    // of at most `maximumAudioFileBytes`, without blocking. Every field of the header is checked
    // before a decoder allocates anything from it, and the reader's lengthInSamples is what the
    // file really decodes to, never merely what its header declares (CheckedAudioFormatReader).
    std::unique_ptr<juce::AudioFormatReader> createReaderFor(const juce::File& file) const;
    OpenedFile open(const juce::File& file) const;

    // The same for a file whatever its extension: the formats whose files start with a signature
    // (WAV, AIFF, FLAC, Ogg Vorbis) are asked on the content. MP3, which has none, is not.
    OpenedFile openByContent(const juce::File& file) const;

    // Every declared extension of every format, in registration order, without duplicates,
    // each prefixed with "*" and joined with ";" (a file-chooser pattern).
    juce::String wildcardForRegisteredFormats() const;

private:
    OpenedFile openWith(DecodingAudioFormat& format, const juce::File& file) const;

    std::vector<std::unique_ptr<DecodingAudioFormat>> formats;
};

// The process-wide registry, made on first use from any thread and kept until exit.
AudioFormatRegistry& sharedAudioFormatRegistry();

} // namespace nolk::audio
