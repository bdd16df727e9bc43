#include "audio/samples/Mpg123AudioFormatReader.h"

#include "audio/samples/Mp3InfoFrame.h"
#include "audio/samples/StreamSeekTarget.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace nolk::audio
{

namespace
{

// Frames decoded per call into the interleaved buffer.
constexpr int mpg123DecodeBlockFrames = 4096;
constexpr int streamBufferBytes = 1 << 16;
// A header that counts the Info frame itself among the audio is one frame over: that alone is
// no sign of a file cut short.
constexpr std::int64_t toleratedMissingFrames = 1;

mpg123_ssize_t readFromStream(void* stream, void* destination, size_t bytes)
{
    auto& input = *static_cast<juce::InputStream*>(stream);
    const auto wanted = static_cast<int>(std::min<size_t>(bytes, static_cast<size_t>(std::numeric_limits<int>::max())));
    const auto got = input.read(destination, wanted);
    return got < 0 ? -1 : got;
}

off_t seekInStream(void* stream, off_t offset, int whence)
{
    auto& input = *static_cast<juce::InputStream*>(stream);
    const auto target = streamSeekTarget(input, static_cast<juce::int64>(offset), whence);
    return target.has_value() && input.setPosition(*target) ? static_cast<off_t>(*target) : -1;
}

// Float output only, at every rate of the format, in the channel layouts of the mask; no
// resampling or conversion of the encoding.
bool allowFloatOutput(mpg123_handle* decoder, int channelMask)
{
    if (mpg123_format_none(decoder) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t index = 0; index < rateCount; ++index)
        mpg123_format(decoder, rates[index], channelMask, MPG123_ENC_FLOAT_32);
    return true;
}

long infoTagState(mpg123_handle* handle, mpg123_state key)
{
    long value = -1;
    double unused = 0.0;
    return mpg123_getstate(handle, key, &value, &unused) == MPG123_OK ? value : -1;
}

} // namespace

void Mpg123AudioFormatReader::HandleDeleter::operator()(mpg123_handle_struct* decoder) const noexcept
{
    mpg123_delete(decoder);
}

Mpg123AudioFormatReader::Mpg123AudioFormatReader(juce::InputStream* stream) : CheckedAudioFormatReader(stream, formatName)
{
}

Mpg123AudioFormatReader::~Mpg123AudioFormatReader() = default;

std::unique_ptr<Mpg123AudioFormatReader> Mpg123AudioFormatReader::open(juce::InputStream* stream,
                                                                       bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<Mpg123AudioFormatReader> reader(new Mpg123AudioFormatReader(stream));
    if (reader->openDecoder())
        return reader;
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

bool Mpg123AudioFormatReader::openDecoder()
{
    if (! input->setPosition(0))
        return false;
    const auto declaredFrames = mp3InfoFrameCount(*input);
    if (! input->setPosition(0))
        return false;

    int error = MPG123_OK;
    handle.reset(mpg123_new(nullptr, &error));
    if (handle == nullptr)
        return false;
    auto* decoder = handle.get();

    // Quiet (the library would print to stderr); gapless, so the encoder's delay and padding are
    // cut; no resampling: the file's own rate or nothing.
    if (mpg123_param(decoder, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0) != MPG123_OK
        || ! allowFloatOutput(decoder, MPG123_MONO | MPG123_STEREO))
        return false;

    // The library reads a frame's header and body apart: buffered, a long file's scan takes a
    // fraction of the system calls.
    bufferedInput = std::make_unique<juce::BufferedInputStream>(input, streamBufferBytes, false);
    if (mpg123_replace_reader_handle(decoder, readFromStream, seekInStream, nullptr) != MPG123_OK)
        return false;

    const auto framesAtFirstRate = framesBeforeRateChange();
    const auto opened = openStream();
    if (! opened.has_value())
        return false;

    sampleRate = static_cast<double>(opened->rate);
    numChannels = static_cast<unsigned int>(opened->channels);
    bitsPerSample = 32;
    usesFloatingPointData = true;
    interleaved.resize(static_cast<std::size_t>(mpg123DecodeBlockFrames) * numChannels);
    lengthInSamples = opened->length;
    if (framesAtFirstRate.has_value())
        lengthInSamples = std::min<juce::int64>(lengthInSamples,
                                                decodedEndBeforeRateChange(*framesAtFirstRate, *opened));
    declaredLength = lengthInSamples;
    if (declaredFrames.has_value() && *declaredFrames > opened->frames + toleratedMissingFrames)
        declaredLength = std::max<std::int64_t>(
            0, *declaredFrames * opened->samplesPerFrame - opened->encoderDelay - opened->encoderPadding);
    return true;
}

std::optional<std::int64_t> Mpg123AudioFormatReader::framesBeforeRateChange()
{
    // Walks the frames (parsing, not decoding) on a stream of its own opening.
    auto* decoder = handle.get();
    if (! bufferedInput->setPosition(0) || mpg123_open_handle(decoder, bufferedInput.get()) != MPG123_OK)
        return std::nullopt;
    std::optional<long> firstRate;
    std::int64_t frames = 0;
    std::optional<std::int64_t> changedAt;
    for (;;)
    {
        const auto status = mpg123_framebyframe_next(decoder);
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            break;
        mpg123_frameinfo2 frame {};
        if (mpg123_info2(decoder, &frame) != MPG123_OK)
            break;
        if (! firstRate.has_value())
            firstRate = frame.rate;
        if (frame.rate != *firstRate)
        {
            changedAt = frames;
            break;
        }
        ++frames;
    }
    mpg123_close(decoder);
    return changedAt;
}

std::int64_t Mpg123AudioFormatReader::decodedEndBeforeRateChange(std::int64_t framesAtFirstRate,
                                                                  const OpenedStream& opened)
{
    // The decode ends where the first frame at the other rate begins: decoded from a few frames
    // before (the encoder's delay moves the samples by less than that) to where it stops.
    constexpr std::int64_t framesBefore = 4;
    constexpr std::int64_t largestDelay = 4096;
    const auto from = std::clamp<std::int64_t>((framesAtFirstRate - framesBefore) * opened.samplesPerFrame - largestDelay,
                                               0, std::max<std::int64_t>(opened.length - 1, 0));
    decoderEndedEarly = true; // whatever happens here, the next read opens the stream again
    const auto reached = mpg123_seek(handle.get(), static_cast<off_t>(from), SEEK_SET);
    if (reached < 0)
        return 0;
    auto end = static_cast<std::int64_t>(reached);
    const auto channels = static_cast<size_t>(opened.channels);
    for (;;)
    {
        size_t bytes = 0;
        const auto status = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(interleaved.data()),
                                        interleaved.size() * sizeof(float), &bytes);
        end += static_cast<std::int64_t>(bytes / (sizeof(float) * channels));
        if (status == MPG123_NEW_FORMAT && ! formatIsUnchanged())
            break;
        if ((status != MPG123_OK && status != MPG123_NEW_FORMAT) || end >= opened.length)
            break;
    }
    return std::min(end, opened.length);
}

std::optional<Mpg123AudioFormatReader::OpenedStream> Mpg123AudioFormatReader::openStream()
{
    auto* decoder = handle.get();
    if (! bufferedInput->setPosition(0) || mpg123_open_handle(decoder, bufferedInput.get()) != MPG123_OK)
        return std::nullopt;

    OpenedStream opened;
    int encoding = 0;
    if (mpg123_getformat(decoder, &opened.rate, &opened.channels, &encoding) != MPG123_OK || opened.rate <= 0
        || (opened.channels != 1 && opened.channels != 2) || encoding != MPG123_ENC_FLOAT_32)
        return std::nullopt;
    // The first frame's channel layout holds for the whole file: later frames in another one
    // are converted to it. A later frame at another rate ends the decode (readSamples).
    if (! allowFloatOutput(decoder, opened.channels))
        return std::nullopt;

    opened.samplesPerFrame = mpg123_spf(decoder);
    opened.encoderDelay = std::max(0L, infoTagState(decoder, MPG123_ENC_DELAY));
    opened.encoderPadding = std::max(0L, infoTagState(decoder, MPG123_ENC_PADDING));

    // Walks every frame (parsing, not decoding) to count what is there. The library then keeps
    // the header's gapless cuts only when they fit the frames it found.
    if (mpg123_scan(decoder) != MPG123_OK)
        return std::nullopt;
    opened.length = static_cast<std::int64_t>(mpg123_length(decoder));
    opened.frames = static_cast<std::int64_t>(mpg123_framelength(decoder));
    if (opened.length < 0 || opened.frames < 0 || opened.samplesPerFrame <= 0)
        return std::nullopt;
    decoderPosition = 0;
    return opened;
}

bool Mpg123AudioFormatReader::seekDecoderTo(std::int64_t sample)
{
    // After a decode that ended early (a change of rate above all) the library's positions no
    // longer hold: the stream is opened again before anything else is read.
    bool reopened = false;
    if (decoderEndedEarly)
    {
        mpg123_close(handle.get());
        const auto stream = openStream();
        if (! stream.has_value() || static_cast<double>(stream->rate) != sampleRate
            || stream->channels != static_cast<int>(numChannels))
            return false;
        decoderEndedEarly = false;
        reopened = true;
    }
    // A stream opened again is placed by a seek even at its start: the library then ends the
    // first rate's frames where it did when the length was found, which was after a seek too.
    if (sample == decoderPosition && ! reopened)
        return true;
    const auto reached = mpg123_seek(handle.get(), static_cast<off_t>(sample), SEEK_SET);
    if (reached < 0)
        return false;
    decoderPosition = static_cast<std::int64_t>(reached);
    return decoderPosition == sample;
}

bool Mpg123AudioFormatReader::formatIsUnchanged()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    return mpg123_getformat(handle.get(), &rate, &channels, &encoding) == MPG123_OK
           && static_cast<double>(rate) == sampleRate && channels == static_cast<int>(numChannels)
           && encoding == MPG123_ENC_FLOAT_32;
}

void Mpg123AudioFormatReader::markDecodedEnd(std::int64_t sample)
{
    lengthInSamples = std::min<juce::int64>(lengthInSamples, sample);
}

bool Mpg123AudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                          juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    auto* const* destination = reinterpret_cast<float* const*>(destChannels);
    const auto channels = static_cast<int>(numChannels);
    const auto clearFrom = [&](int offset) {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destination[channel] != nullptr)
                juce::FloatVectorOperations::clear(destination[channel] + startOffsetInDestBuffer + offset,
                                                   numSamples - offset);
    };

    if (! seekDecoderTo(startSampleInFile))
    {
        markDecodedEnd(startSampleInFile);
        clearFrom(0);
        return false;
    }

    int written = 0;
    int emptyCalls = 0;
    while (written < numSamples)
    {
        const auto wanted = std::min(mpg123DecodeBlockFrames, numSamples - written);
        size_t bytes = 0;
        const auto status = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(interleaved.data()),
                                        static_cast<size_t>(wanted) * static_cast<size_t>(channels) * sizeof(float),
                                        &bytes);
        const auto frames = static_cast<int>(bytes / (sizeof(float) * static_cast<size_t>(channels)));
        for (int channel = 0; channel < std::min(numDestChannels, channels); ++channel)
        {
            auto* target = destination[channel];
            if (target == nullptr)
                continue;
            target += startOffsetInDestBuffer + written;
            for (int frame = 0; frame < frames; ++frame)
                target[frame] = interleaved[static_cast<std::size_t>(frame * channels + channel)];
        }
        written += frames;
        decoderPosition += frames;

        // Any other status than OK ends the decode early: the end of the stream, damage, or the
        // frames that follow being at another rate than the file's.
        if (status == MPG123_NEW_FORMAT && ! formatIsUnchanged())
            break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            break;
        emptyCalls = frames > 0 ? 0 : emptyCalls + 1;
        if (emptyCalls > 1)
            break;
    }

    if (written == numSamples)
        return true;
    decoderEndedEarly = true;
    markDecodedEnd(decoderPosition);
    clearFrom(written);
    return false;
}

} // namespace nolk::audio
