#pragma once

#include "audio/samples/CheckedAudioFormatReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mpg123_handle_struct;

namespace nolk::audio
{

// Decodes an MP3 (MPEG 1, 2 and 2.5, Layers I to III) with libmpg123, reading only from the
// stream it is given: the library never opens a path itself. Its length is what the stream
// really decodes to, counted over every frame when it opens (MPEG-2 and 2.5 Layer III frames
// hold 576 samples, MPEG-1 frames 1152), with the encoder's delay and padding cut when the
// file's Xing or Info header describes the stream that is there, and ending where a frame at
// another rate than the first begins (files of two rates joined end to end), since the decode
// ends there. A declared frame count is only compared with that, never trusted:
// `declaredLengthInSamples` keeps what the header announced. Output is 32-bit float, mono or
// stereo as the first frame says.
class Mpg123AudioFormatReader final : public CheckedAudioFormatReader
{
public:
    static constexpr const char* formatName = "MP3 file";

    // A reader owning `stream`, or null when the stream holds no decodable MPEG audio (the
    // stream is then deleted when `deleteStreamIfOpeningFails`).
    static std::unique_ptr<Mpg123AudioFormatReader> open(juce::InputStream* stream, bool deleteStreamIfOpeningFails);

    ~Mpg123AudioFormatReader() override;

    // A read that cannot decode all of the frames it was asked for, before the length, returns
    // false with the rest silent, and lengthInSamples becomes the frames really decoded.
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    // declaredLengthInSamples: what the Xing or Info header announces (frames x samples per
    // frame, less the delay and padding it names) when that is more than a frame beyond what the
    // file holds: a copy cut short. Otherwise lengthInSamples (no header, or a stream carrying
    // more than it announces, such as files joined end to end, whose every frame is kept).

private:
    explicit Mpg123AudioFormatReader(juce::InputStream* stream);

    // What the library finds when it opens the stream and walks its frames.
    struct OpenedStream
    {
        long rate { 0 };
        int channels { 0 };
        std::int64_t length { 0 };
        std::int64_t frames { 0 };
        int samplesPerFrame { 0 };
        long encoderDelay { 0 };
        long encoderPadding { 0 };
    };

    bool openDecoder();
    std::optional<OpenedStream> openStream();
    std::optional<std::int64_t> framesBeforeRateChange();
    std::int64_t decodedEndBeforeRateChange(std::int64_t framesAtFirstRate, const OpenedStream& opened);
    bool seekDecoderTo(std::int64_t sample);
    bool formatIsUnchanged();
    void markDecodedEnd(std::int64_t sample);

    struct HandleDeleter
    {
        void operator()(mpg123_handle_struct* handle) const noexcept;
    };
    // Declared before the decoder, which reads from it until it is deleted.
    std::unique_ptr<juce::BufferedInputStream> bufferedInput;
    std::unique_ptr<mpg123_handle_struct, HandleDeleter> handle;
    std::int64_t decoderPosition { 0 };
    bool decoderEndedEarly { false };
    std::vector<float> interleaved;
};

} // namespace nolk::audio
