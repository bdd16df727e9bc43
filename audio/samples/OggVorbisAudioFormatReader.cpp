/*
 * Turns an Ogg Vorbis stream into 32-bit float samples through libvorbisfile, settling how many
 * frames can be had before the first read. Opening checks the header, hands the library a buffered
 * view of the stream through callbacks, then finds the length; a read seeks if it must and decodes
 * block by block. Seeks, length checks and reads all move one decoder cursor, which `position`
 * mirrors, with -1 for unknown. Calls on one reader must therefore not overlap.
 */
#include "audio/samples/OggVorbisAudioFormatReader.h"

#include "audio/samples/DecodableLength.h"
#include "audio/samples/StreamSeekTarget.h"
#include "audio/samples/headers/AudioHeaderBounds.h"
#include "audio/samples/headers/AudioHeaderFields.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <limits>

namespace nolk::audio
{

namespace
{

constexpr int vorbisStreamBufferBytes = 1 << 16;
constexpr int vorbisDecodeBlockFrames = 4096;
// Vorbis's longest block is 8192 samples, half of which a packet adds: a last page may end that
// much before the position it names.
constexpr std::int64_t largestVorbisBlockFrames = 4096;

juce::InputStream& vorbisStreamOf(void* source)
{
    return *static_cast<juce::InputStream*>(source);
}

// Follows fread: the result counts whole items, so 10 bytes read with a size of 4 give 2. End of
// stream and a failed read both give 0.
size_t readVorbisBytes(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto wanted = std::min<size_t>(size * count, static_cast<size_t>(std::numeric_limits<int>::max()));
    const auto got = vorbisStreamOf(source).read(destination, static_cast<int>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int seekVorbisBytes(void* source, ogg_int64_t offset, int whence)
{
    auto& input = vorbisStreamOf(source);
    const auto target = streamSeekTarget(input, static_cast<juce::int64>(offset), whence);
    return target.has_value() && input.setPosition(*target) ? 0 : -1;
}

long tellVorbisBytes(void* source)
{
    return static_cast<long>(vorbisStreamOf(source).getPosition());
}

} // namespace

void OggVorbisAudioFormatReader::Closer::operator()(OggVorbis_File* file) const noexcept
{
    // ov_clear frees what the library keeps inside the struct, not the struct itself, which
    // openDecoder made with new.
    ov_clear(file);
    delete file;
}

OggVorbisAudioFormatReader::OggVorbisAudioFormatReader(juce::InputStream* stream, const juce::String& formatName)
    : CheckedAudioFormatReader(stream, formatName)
{
}

OggVorbisAudioFormatReader::~OggVorbisAudioFormatReader()
{
    // The decoder goes before the buffer it reads through, and both before the base class lets go
    // of `input`.
    vorbis.reset();
    bufferedInput.reset();
}

AudioFileOpening OggVorbisAudioFormatReader::open(juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                                  const juce::String& formatName)
{
    if (stream == nullptr)
        return {};
    std::unique_ptr<OggVorbisAudioFormatReader> reader(new OggVorbisAudioFormatReader(stream, formatName));
    auto refusal = reader->openDecoder();
    // An empty refusal alone is not success: openDecoder also returns one for an unrecognised
    // stream, and only the decoder being there tells them apart.
    if (refusal.isEmpty() && reader->vorbis != nullptr)
        return { std::move(reader), {} };
    if (! deleteStreamIfOpeningFails)
    {
        reader->vorbis.reset();
        reader->bufferedInput.reset();
        // With `input` null the base destructor has nothing to delete, so the caller keeps its
        // stream.
        reader->input = nullptr;
    }
    return { nullptr, std::move(refusal) };
}

juce::String OggVorbisAudioFormatReader::openDecoder()
{
    bufferedInput = std::make_unique<juce::BufferedInputStream>(input, vorbisStreamBufferBytes, false);
    const auto header = readAudioHeader(*bufferedInput, AudioContainer::oggVorbis);
    if (! header.recognised())
        return {};
    if (! header.fields.has_value())
        return header.refusal;
    if (auto refusal = refusalOfRateAndChannels(header.fields->sampleRate, header.fields->numChannels);
        refusal.isNotEmpty())
        return refusal;

    // Reading the header moved the buffer on, and the library starts parsing from wherever it
    // stands.
    if (! bufferedInput->setPosition(0))
        return refusalOfDamagedHeader("its header cannot be read");
    ov_callbacks callbacks {};
    callbacks.read_func = readVorbisBytes;
    callbacks.seek_func = seekVorbisBytes;
    callbacks.close_func = nullptr;
    callbacks.tell_func = tellVorbisBytes;
    auto file = std::make_unique<OggVorbis_File>();
    // On failure the library clears what it made itself.
    if (ov_open_callbacks(bufferedInput.get(), file.get(), nullptr, 0, callbacks) != 0)
        return refusalOfDamagedHeader("its Vorbis headers cannot be read");
    // Ownership passes to the closer only now, so ov_clear runs only on a file that opened.
    vorbis.reset(file.release());

    const auto* info = ov_info(vorbis.get(), -1);
    if (info == nullptr)
        return refusalOfDamagedHeader("its Vorbis headers cannot be read");
    if (auto refusal = refusalOfRateAndChannels(static_cast<double>(info->rate), info->channels); refusal.isNotEmpty())
        return refusal;
    // Set before findLengths, since decodeFrames compares each block with the rate and channels
    // and would otherwise stop at once.
    sampleRate = static_cast<double>(info->rate);
    numChannels = static_cast<unsigned int>(info->channels);
    bitsPerSample = 32;
    usesFloatingPointData = true;

    if (! findLengths())
        return refusalOfDamagedHeader("its audio cannot be read from its start");
    return {};
}

bool OggVorbisAudioFormatReader::findLengths()
{
    const auto declared = static_cast<std::int64_t>(ov_pcm_total(vorbis.get(), -1));
    const std::int64_t capacity = largestCompressedFrameCount(bufferedInput->getTotalLength());
    // Decoding the last page is cheap; counting from the start is left for when that check fails
    // or the total is missing or beyond what the size allows. With 900000 declared and a capacity
    // of 600000, counting stops at 600000 at the latest.
    if (declared > 0 && declared <= capacity && lastPageReachesItsEnd(declared))
        lengthInSamples = declared;
    else
        lengthInSamples = countDecodableFrames(declared > 0 ? std::min(declared, capacity) : capacity);
    declaredLength = std::max<std::int64_t>(lengthInSamples, declared);
    // The checks above moved the decoder while `position` may still be 0, so without this
    // seekTo(0) would return early and the first read would start in the wrong place.
    position = -1;
    return seekTo(0);
}

bool OggVorbisAudioFormatReader::lastPageReachesItsEnd(std::int64_t declared)
{
    if (ov_pcm_seek_page(vorbis.get(), declared - 1) != 0)
        return false;
    const auto lastPageStart = static_cast<std::int64_t>(ov_pcm_tell(vorbis.get()));
    // With 100000 declared and a last page starting at 90000, 8000 decoded frames pass (102096),
    // while 500 fail (94596).
    return lastPageStart >= 0
           && lastPageStart + decodedFramesUpTo(declared - lastPageStart) + largestVorbisBlockFrames >= declared;
}

std::int64_t OggVorbisAudioFormatReader::countDecodableFrames(std::int64_t limit)
{
    return ov_raw_seek(vorbis.get(), 0) == 0 ? decodedFramesUpTo(limit) : 0;
}

std::int64_t OggVorbisAudioFormatReader::decodedFramesUpTo(std::int64_t limit)
{
    std::int64_t counted = 0;
    float** planes = nullptr;
    while (counted < limit)
    {
        const auto got = decodeFrames(static_cast<int>(std::min<std::int64_t>(vorbisDecodeBlockFrames, limit - counted)),
                                      planes);
        if (got <= 0)
            break;
        counted += got;
    }
    return counted;
}

int OggVorbisAudioFormatReader::decodeFrames(int frames, float**& planes)
{
    for (;;)
    {
        int stream = 0;
        const auto got = ov_read_float(vorbis.get(), &planes, frames, &stream);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            return 0;
        // The frames of a later stream in another layout or at another rate are not this file's.
        const auto* info = ov_info(vorbis.get(), stream);
        // The library's cursor is already past this block when 0 is returned, so callers must
        // treat `position` as unknown afterwards.
        if (info == nullptr || info->channels != static_cast<int>(numChannels)
            || static_cast<double>(info->rate) != sampleRate)
            return 0;
        return static_cast<int>(std::min<long>(got, frames));
    }
}

bool OggVorbisAudioFormatReader::seekTo(std::int64_t frame)
{
    if (frame == position)
        return true;
    if (ov_pcm_seek(vorbis.get(), static_cast<ogg_int64_t>(frame)) != 0)
        return false;
    position = frame;
    return true;
}

bool OggVorbisAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                             int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                             int numSamples)
{
    // Silences what lies past the length and shortens `numSamples` to match, so it can be zero or
    // less afterwards.
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const auto clearFrom = [&](int offset) {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::clear(reinterpret_cast<float*>(destChannels[channel])
                                                       + startOffsetInDestBuffer + offset,
                                                   numSamples - offset);
    };

    if (! seekTo(startSampleInFile))
    {
        position = -1;
        // Later reads from here on are then silenced without trying this seek again.
        lengthInSamples = std::min<juce::int64>(lengthInSamples, startSampleInFile);
        clearFrom(0);
        return false;
    }

    int written = 0;
    float** planes = nullptr;
    while (written < numSamples)
    {
        const auto got = decodeFrames(std::min(vorbisDecodeBlockFrames, numSamples - written), planes);
        if (got <= 0)
            break;
        // `planes` points into the library's own memory and holds only until the next decode, so
        // it is copied out at once.
        for (int channel = 0; channel < std::min(numDestChannels, static_cast<int>(numChannels)); ++channel)
            if (auto* target = reinterpret_cast<float*>(destChannels[channel]))
                juce::FloatVectorOperations::copy(target + startOffsetInDestBuffer + written, planes[channel], got);
        written += got;
        position += got;
    }

    if (written == numSamples)
        return true;
    // `position` is now where decoding stopped: a read of 4096 from 20000 that yields 1000 frames
    // cuts the length to 21000 and silences the last 3096.
    lengthInSamples = std::min<juce::int64>(lengthInSamples, position);
    position = -1;
    clearFrom(written);
    return false;
}

} // namespace nolk::audio
