#pragma once

#include "audio/samples/DecodingAudioFormat.h"

#include <cstdint>
#include <memory>

struct OggVorbis_File;

namespace nolk::audio
{

// Decodes an Ogg Vorbis file with libvorbisfile (Xiph's own, fuzzed, and what the framework's
// reader decoded with), reading only from the stream it is given. Our header reader first
// checks the identification header's rate and channels (AudioHeaderBounds). Its length is the
// position the last page names when the last page decodes to it (a lie there would pass a seek to
// that end, so the page is decoded from where the one before it ends), otherwise what decodes
// from the start, never more than the file's size can hold. A later stream of the file in
// another layout or rate ends the decode there.
class OggVorbisAudioFormatReader final : public CheckedAudioFormatReader
{
public:
    // A reader owning `stream`, or why the file is refused, or neither when it is no Ogg file
    // (the stream is deleted on failure when `deleteStreamIfOpeningFails`).
    static AudioFileOpening open(juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                 const juce::String& formatName);

    ~OggVorbisAudioFormatReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

private:
    OggVorbisAudioFormatReader(juce::InputStream* stream, const juce::String& formatName);

    juce::String openDecoder();
    bool findLengths();
    bool lastPageReachesItsEnd(std::int64_t declared);
    std::int64_t countDecodableFrames(std::int64_t limit);
    // Frames that decode from the current position, at most `limit`.
    std::int64_t decodedFramesUpTo(std::int64_t limit);
    // Decodes at most `frames` frames at the current position; how many came, with `planes`
    // pointing at them. Holes (a lost page) are stepped over; 0 at the end, on damage or where a
    // stream of another layout begins.
    int decodeFrames(int frames, float**& planes);
    bool seekTo(std::int64_t frame);

    struct Closer
    {
        void operator()(OggVorbis_File* file) const noexcept;
    };

    // Declared before the decoder, which reads from it until it is closed.
    std::unique_ptr<juce::BufferedInputStream> bufferedInput;
    std::unique_ptr<OggVorbis_File, Closer> vorbis;
    std::int64_t position { 0 };
};

} // namespace nolk::audio
