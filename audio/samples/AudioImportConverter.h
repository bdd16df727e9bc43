#pragma once

#include "audio/samples/AudioAssetImportOptions.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::audio
{

// A WAV file written by the converter into a temporary folder; whoever receives it imports
// and deletes it.
struct AudioImportConversion
{
    bool succeeded { false };
    juce::File temporaryFile;
    double sampleRate { 0.0 };
    int numChannels { 0 };
    std::int64_t lengthInSamples { 0 };
    double durationSeconds { 0.0 };
    int bitsPerSample { 0 };
    juce::String errorMessage; // empty on success
};

// Converts a decodable file to a WAV file at the rate and depth the import options name.
// Streams in blocks, so a long file never sits in memory as a whole. Writes the frames the file
// really decodes to (resampled), never more, and fails rather than write silence for a read
// that fails. Stateless; runs on the calling thread.
class AudioImportConverter
{
public:
    static constexpr int blockSizeFrames = 32768;
    static constexpr int outputStreamBufferBytes = 32768;
    static constexpr int maximumOutputChannels = 64;

    // On failure no temporary file is left behind.
    AudioImportConversion convert(const juce::File& source, const AudioAssetImportOptions& options) const;

    // The same into `outputFolder` (the private temporary folder when empty). `keepGoing` is
    // asked with the fraction written after every block; false stops the conversion, which
    // then fails with stoppedMessage.
    AudioImportConversion convert(const juce::File& source, const AudioAssetImportOptions& options,
                                  const juce::File& outputFolder, const std::function<bool(double)>& keepGoing) const;

    static constexpr const char* stoppedMessage = "The import was cancelled.";
    static constexpr const char* unreadableSourceMessage = "Source sample could not be read for conversion.";
    // A read of the source failed part way: its frames are not replaced by silence.
    static constexpr const char* undecodableEndMessage = "The audio file could not be decoded to its end.";
    // Memory ran out on the way (said, never fatal).
    static constexpr const char* outOfMemoryMessage = "There is not enough memory to import this audio file.";
    // The resampler reads at most this many source frames at a time, whatever the ratio of the
    // rates, so that its buffer stays small (64 channels of floats: 32 MiB).
    static constexpr int largestSourceFramesPerRead = 1 << 17;

private:
    AudioImportConversion convertChecked(const juce::File& source, const AudioAssetImportOptions& options,
                                         const juce::File& outputFolder,
                                         const std::function<bool(double)>& keepGoing) const;
};

} // namespace nolk::audio
