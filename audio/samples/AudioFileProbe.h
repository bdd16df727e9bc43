#pragma once

#include "audio/samples/AudioFileProbeResult.h"
#include "audio/samples/AudioFormatRegistry.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{

// Tells whether a file is decodable audio and reports its format. Stateless.
class AudioFileProbe
{
public:
    // What an import of a truncated file says.
    static constexpr const char* truncatedFileMessage =
        "The audio file is damaged: it ends before the audio its header announces.";
    static constexpr const char* nothingDecodesMessage =
        "The audio file is damaged: none of the audio its header announces decodes.";
    // What an import of a truncated file says: one of the two above.
    static juce::String truncationMessage(const AudioFileProbeResult& probed);

    // Empty when the file does not exist or no registered format decodes it. A decodable
    // file of zero frames still gives a result, with lengthInSamples 0.
    std::optional<AudioFileProbeResult> probe(const juce::File& file) const;

    // The record, or why a format that knows the file refuses it (empty when no format does).
    struct Outcome
    {
        std::optional<AudioFileProbeResult> result;
        juce::String refusal;
    };
    Outcome probeWithReason(const juce::File& file) const;

    // What an import says of a file that is no decodable audio.
    static juce::String undecodableMessage(const Outcome& outcome);

    // The file-chooser pattern of every decodable extension.
    juce::String wildcardForRegisteredFormats() const;

    // The file's extension without leading dots, in lower case ("X.WAV" gives "wav").
    static juce::String lowerCaseExtensionOf(const juce::File& file);

    // The record of a reader opened on `file`.
    static AudioFileProbeResult resultFor(const AudioFormatRegistry::OpenedFile& opened, const juce::File& file);
};

} // namespace nolk::audio
