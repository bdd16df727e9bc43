#pragma once

#include "audio/samples/DecodingAudioFormat.h"
#include "audio/samples/headers/AudioHeaderFields.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace nolk::audio
{

// Decodes a WAV, AIFF or FLAC file with libsndfile, reading only from the stream it is
// given. Before the library sees the file, our own header reader reads its rate, channels, sample
// width and declared length, and the file is refused with a sentence saying what is wrong when any
// of them is outside what real files hold (AudioHeaderBounds); what the library reads of the
// header is checked again against the same bounds. Its length is what the file really decodes to:
// the declared length when the last frame of it decodes, otherwise what decodes from the start
// (never more than the file's size can hold). Integer samples are given as the framework's
// readers give them, left-aligned in 32 bits, so that a file plays the same through either.
class SndfileAudioFormatReader final : public CheckedAudioFormatReader
{
public:
    // A reader owning `stream`, or why the file is refused, or neither when the file does not
    // start as `container` (WAV, AIFF or FLAC) does (the stream is deleted on failure when
    // `deleteStreamIfOpeningFails`).
    static AudioFileOpening open(juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                 AudioContainer container, const juce::String& formatName);

    ~SndfileAudioFormatReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    SndfileAudioFormatReader(juce::InputStream* stream, const juce::String& formatName, AudioContainer container);

    juce::String openDecoder();
    juce::String checkLibraryInfo(int format, int sampleRateFound, int channelsFound);
    bool openLibrary(SF_INFO& info);
    bool findLengths(const AudioHeaderFields& fields, std::int64_t libraryFrames);
    int readFrames(int frames);
    bool seekTo(std::int64_t frame);
    bool lastFrameDecodes(std::int64_t length);
    std::int64_t countDecodableFrames(std::int64_t limit);

    struct Closer
    {
        void operator()(sf_private_tag* file) const noexcept;
    };

    AudioContainer container;
    // Declared before the library's handle, which reads from it until it is closed.
    std::unique_ptr<juce::BufferedInputStream> bufferedInput;
    std::unique_ptr<sf_private_tag, Closer> sndfile;
    bool integerSamples { false };
    int blockFrames { 0 };
    std::int64_t position { 0 };
    std::vector<int> interleavedIntegers;
    std::vector<float> interleavedFloats;
};

} // namespace nolk::audio
