/*
 * Connects a JUCE input stream to libsndfile through callbacks and serves the decoded frames as
 * JUCE channel buffers. Opening runs in a fixed order: parse the header, open the library, check
 * what it found, size the block buffer, then settle the length by decoding. Reads seek if needed,
 * decode interleaved blocks and spread them over the destination channels. The position member
 * mirrors the library's read position, so consecutive reads need no seek. A read that fails
 * shortens the length for the calls that follow.
 */
#include "audio/samples/SndfileAudioFormatReader.h"

#include "audio/samples/DecodableLength.h"
#include "audio/samples/StreamSeekTarget.h"
#include "audio/samples/headers/AudioHeaderBounds.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace nolk::audio
{

namespace
{

constexpr int sndfileStreamBufferBytes = 1 << 16;
// Samples (frames times channels) decoded per library call.
constexpr int sndfileBlockSamples = 1 << 14;

// The user pointer is the buffered stream that openLibrary passes to sf_open_virtual; it has to
// outlive the library's handle.
juce::InputStream& streamOf(void* user)
{
    return *static_cast<juce::InputStream*>(user);
}

sf_count_t lengthOfStream(void* user)
{
    return static_cast<sf_count_t>(streamOf(user).getTotalLength());
}

// Gives the new absolute position, or -1 when the target cannot be worked out or the stream will
// not move there.
sf_count_t seekInStream(sf_count_t offset, int whence, void* user)
{
    auto& stream = streamOf(user);
    const auto target = streamSeekTarget(stream, static_cast<juce::int64>(offset), whence);
    return target.has_value() && stream.setPosition(*target) ? static_cast<sf_count_t>(*target) : -1;
}

sf_count_t readFromStream(void* destination, sf_count_t bytes, void* user)
{
    // JUCE streams take an int count, so a larger request is cut and simply answered with fewer
    // bytes. A negative result from the stream becomes 0, which the library takes as the end of
    // the data.
    const auto wanted = static_cast<int>(std::clamp<sf_count_t>(bytes, 0, std::numeric_limits<int>::max()));
    const auto got = streamOf(user).read(destination, wanted);
    return got > 0 ? got : 0;
}

// The library is opened for reading only; reporting zero bytes written makes an attempted write
// fail.
sf_count_t refuseWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t positionInStream(void* user)
{
    return static_cast<sf_count_t>(streamOf(user).getPosition());
}

SF_VIRTUAL_IO streamCallbacks()
{
    SF_VIRTUAL_IO callbacks {};
    callbacks.get_filelen = lengthOfStream;
    callbacks.seek = seekInStream;
    callbacks.read = readFromStream;
    callbacks.write = refuseWrite;
    callbacks.tell = positionInStream;
    return callbacks;
}

// Compares the container the caller asked for with the one the library recognised. Three library
// formats count as WAV, while Ogg Vorbis matches none, so this reader refuses it.
bool containerHoldsMajorFormat(AudioContainer container, int major)
{
    switch (container)
    {
        case AudioContainer::wav:
            return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case AudioContainer::aiff:
            return major == SF_FORMAT_AIFF;
        case AudioContainer::flac:
            return major == SF_FORMAT_FLAC;
        case AudioContainer::oggVorbis:
            return false;
    }
    return false;
}

// The sample width of an encoding the container may hold, or 0.
int bitsOfEncoding(AudioContainer container, int subtype)
{
    const bool pcmContainer = container == AudioContainer::wav || container == AudioContainer::aiff;
    // A width of 0 makes checkLibraryInfo refuse the file. Signed 8-bit is refused for WAV, whose
    // 8-bit samples are unsigned, and the 32-bit and 64-bit encodings are accepted only in WAV and
    // AIFF.
    switch (subtype)
    {
        case SF_FORMAT_PCM_S8:
            return container == AudioContainer::wav ? 0 : 8;
        case SF_FORMAT_PCM_U8:
            return pcmContainer ? 8 : 0;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
            return subtype == SF_FORMAT_PCM_16 ? 16 : 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return pcmContainer ? 32 : 0;
        case SF_FORMAT_DOUBLE:
            return pcmContainer ? 64 : 0;
        default:
            return 0;
    }
}

// Decides which of the two block buffers is used and whether the destination receives integers or
// floats.
bool isIntegerEncoding(int subtype)
{
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16
           || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32;
}

} // namespace

void SndfileAudioFormatReader::Closer::operator()(sf_private_tag* file) const noexcept
{
    sf_close(file);
}

SndfileAudioFormatReader::SndfileAudioFormatReader(juce::InputStream* stream, const juce::String& formatName,
                                                   AudioContainer containerToRead)
    : CheckedAudioFormatReader(stream, formatName), container(containerToRead)
{
}

// The library's handle goes first because it reads through the buffered stream, and that goes
// before the base class releases the underlying input.
SndfileAudioFormatReader::~SndfileAudioFormatReader()
{
    sndfile.reset();
    bufferedInput.reset();
}

AudioFileOpening SndfileAudioFormatReader::open(juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                                AudioContainer container, const juce::String& formatName)
{
    if (stream == nullptr)
        return {};
    // From here the reader owns the stream, so each early exit below deletes it unless it is
    // detached first.
    std::unique_ptr<SndfileAudioFormatReader> reader(new SndfileAudioFormatReader(stream, formatName, container));
    auto refusal = reader->openDecoder();
    // An empty refusal alone does not mean success: openDecoder also returns one for a file of
    // another kind, and only a live handle tells the two apart.
    if (refusal.isEmpty() && reader->sndfile != nullptr)
        return { std::move(reader), {} };
    // The caller keeps the stream, so both users of it are closed first and the pointer is then
    // cleared to stop the base class from deleting it.
    if (! deleteStreamIfOpeningFails)
    {
        reader->sndfile.reset();
        reader->bufferedInput.reset();
        reader->input = nullptr;
    }
    return { nullptr, std::move(refusal) };
}

juce::String SndfileAudioFormatReader::openDecoder()
{
    // The header readers and the library read a frame's fields apart: buffered, a header of many
    // small chunks takes a handful of system calls.
    bufferedInput = std::make_unique<juce::BufferedInputStream>(input, sndfileStreamBufferBytes, false);
    const auto header = readAudioHeader(*bufferedInput, container);
    // Not this container at all: the empty text without a handle lets open report neither a reader
    // nor a refusal.
    if (! header.recognised())
        return {};
    if (! header.fields.has_value())
        return header.refusal;
    const auto& fields = *header.fields;
    if (auto refusal = refusalOfRateAndChannels(fields.sampleRate, fields.numChannels); refusal.isNotEmpty())
        return refusal;

    SF_INFO info {};
    if (! openLibrary(info))
        return refusalOfDamagedHeader("its header cannot be read");
    if (auto refusal = checkLibraryInfo(info.format, info.samplerate, info.channels); refusal.isNotEmpty())
    {
        sndfile.reset();
        return refusal;
    }

    // Stereo gives 8192 frames per block and six channels give 2730; the minimum of 1 covers more
    // channels than samples in a block. This has to follow checkLibraryInfo, which sets
    // numChannels, and precede findLengths, which already decodes into these buffers.
    blockFrames = std::max(1, sndfileBlockSamples / static_cast<int>(numChannels));
    const auto blockSamples = static_cast<std::size_t>(blockFrames) * numChannels;
    if (integerSamples)
        interleavedIntegers.resize(blockSamples);
    else
        interleavedFloats.resize(blockSamples);

    if (! findLengths(fields, static_cast<std::int64_t>(info.frames)))
    {
        sndfile.reset();
        return refusalOfDamagedHeader("its audio cannot be read from its start");
    }
    return {};
}

// Starts over with a fresh decoder at frame 0. The old handle is closed before the stream is
// rewound, since both handles would share one stream position.
bool SndfileAudioFormatReader::openLibrary(SF_INFO& info)
{
    sndfile.reset();
    position = 0;
    if (! bufferedInput->setPosition(0))
        return false;
    auto callbacks = streamCallbacks();
    // libsndfile expects a zeroed format field when opening for reading, and findLengths may come
    // here a second and third time.
    info = {};
    // Every open writes the library's process-wide error state: opens on several threads take
    // turns (a header's parse, a moment), while reads of open files never wait.
    static std::mutex libraryOpens;
    const std::scoped_lock turn(libraryOpens);
    sndfile.reset(sf_open_virtual(&callbacks, SFM_READ, &info, bufferedInput.get()));
    return sndfile != nullptr;
}

// Fills in the reader's public format fields, but only after every check has passed; a non-empty
// result is the refusal text.
juce::String SndfileAudioFormatReader::checkLibraryInfo(int format, int sampleRateFound, int channelsFound)
{
    // Whatever the library makes of the header meets the same bounds as what ours read.
    if (auto refusal = refusalOfRateAndChannels(sampleRateFound, channelsFound); refusal.isNotEmpty())
        return refusal;
    const auto subtype = format & SF_FORMAT_SUBMASK;
    const auto bits = bitsOfEncoding(container, subtype);
    if (! containerHoldsMajorFormat(container, format & SF_FORMAT_TYPEMASK) || bits == 0)
        return refusalOfDamagedHeader("its header contradicts itself");

    sampleRate = static_cast<double>(sampleRateFound);
    numChannels = static_cast<unsigned int>(channelsFound);
    bitsPerSample = static_cast<unsigned int>(bits);
    // Integer samples are handed over as the framework's readers hand them (shifted to 32 bits),
    // so that the framework makes the same floats of them.
    integerSamples = isIntegerEncoding(subtype);
    usesFloatingPointData = ! integerSamples;
    return {};
}

bool SndfileAudioFormatReader::findLengths(const AudioHeaderFields& fields, std::int64_t libraryFrames)
{
    // The library reads a PCM length from the size of the audio that is there, a FLAC's from its
    // header, where SF_COUNT_MAX means it does not know it.
    const std::optional<std::int64_t> libraryLength =
        libraryFrames >= 0 && libraryFrames != SF_COUNT_MAX ? std::optional(libraryFrames) : std::nullopt;
    const auto fileBytes = bufferedInput->getTotalLength();
    // An upper bound on the frames the file could hold, headers included: 1000044 bytes at 4 bytes
    // per frame allow 250011. Compressed audio has no fixed frame size and uses an estimate from
    // the file size instead.
    const std::int64_t capacity =
        fields.bytesPerFrame > 0 ? fileBytes / fields.bytesPerFrame : largestCompressedFrameCount(fileBytes);

    // A PCM header's frame count bounds what plays, as the framework's readers keep to it.
    auto claimed = libraryLength;
    if (claimed.has_value() && fields.bytesPerFrame > 0 && fields.declaredFrames.has_value())
        claimed = std::min(*claimed, *fields.declaredFrames);

    // The quick path decodes just the last claimed frame. If a PCM header declares 1000 frames and
    // the library finds 800, the length becomes 800 when frame 799 decodes, while declaredLength
    // stays 1000.
    const auto declared = fields.declaredFrames.value_or(libraryLength.value_or(0));
    if (claimed.has_value() && *claimed <= capacity && lastFrameDecodes(*claimed))
    {
        lengthInSamples = *claimed;
        declaredLength = std::max(*claimed, declared);
        return seekTo(0);
    }

    // A failed seek may leave the library's decoder unable to go on: counted on a new one, and
    // read on another.
    SF_INFO info {};
    if (! openLibrary(info))
        return false;
    // Without a claimed length the count runs up to the capacity, so a damaged header cannot make
    // it run longer than the file's size allows.
    lengthInSamples = countDecodableFrames(std::min(claimed.value_or(capacity), capacity));
    declaredLength = std::max<std::int64_t>(lengthInSamples, declared);
    // Counting left the decoder at the end of what it could read; the new handle puts position
    // back to 0 for the first real read.
    return openLibrary(info);
}

// Decodes at the current position into the buffer matching the encoding. The position advances by
// the frames actually delivered, so it stays true after a short read. The caller must not ask for
// more than blockFrames, which is the buffer's size.
int SndfileAudioFormatReader::readFrames(int frames)
{
    const auto got = integerSamples ? sf_readf_int(sndfile.get(), interleavedIntegers.data(), frames)
                                    : sf_readf_float(sndfile.get(), interleavedFloats.data(), frames);
    const auto read = static_cast<int>(std::clamp<sf_count_t>(got, 0, frames));
    position += read;
    return read;
}

// A sequential read finds the position already right and skips the library's seek. If the library
// lands on another frame, the result is false but the position still records where it is; after an
// outright failure it is unchanged.
bool SndfileAudioFormatReader::seekTo(std::int64_t frame)
{
    if (frame == position)
        return true;
    const auto reached = sf_seek(sndfile.get(), static_cast<sf_count_t>(frame), SEEK_SET);
    if (reached < 0)
        return false;
    position = static_cast<std::int64_t>(reached);
    return position == frame;
}

// An empty file passes without decoding anything. Otherwise success leaves the position at length,
// so the caller has to seek back.
bool SndfileAudioFormatReader::lastFrameDecodes(std::int64_t length)
{
    return length == 0 || (seekTo(length - 1) && readFrames(1) == 1);
}

std::int64_t SndfileAudioFormatReader::countDecodableFrames(std::int64_t limit)
{
    if (! seekTo(0))
        return 0;
    std::int64_t counted = 0;
    // Stops at the first short block. With blocks of 8192, a limit of 30000 and 20000 good frames,
    // the reads give 8192, 8192 and 3616, and the count is 20000.
    while (counted < limit)
    {
        const auto wanted = static_cast<int>(std::min<std::int64_t>(blockFrames, limit - counted));
        const auto got = readFrames(wanted);
        counted += got;
        if (got < wanted)
            break;
    }
    return counted;
}

bool SndfileAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                           juce::int64 startSampleInFile, int numSamples)
{
    // JUCE takes numSamples by reference here: it zeroes the part beyond the length and lowers the
    // count to what remains, which may be nothing.
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const auto channels = static_cast<int>(numChannels);
    // Silences every destination channel from an offset within this request onward. Integer zero
    // has the same bits as 0.0f, so this serves both sample kinds.
    const auto clearFrom = [&](int offset) {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                std::fill_n(destChannels[channel] + startOffsetInDestBuffer + offset, numSamples - offset, 0);
    };

    // The length is cut to the unreachable frame, so later reads from there on get silence without
    // trying the decoder again.
    if (! seekTo(startSampleInFile))
    {
        lengthInSamples = std::min<juce::int64>(lengthInSamples, startSampleInFile);
        clearFrom(0);
        return false;
    }

    int written = 0;
    while (written < numSamples)
    {
        const auto wanted = std::min(blockFrames, numSamples - written);
        const auto got = readFrames(wanted);
        for (int channel = 0; channel < std::min(numDestChannels, channels); ++channel)
        {
            auto* target = destChannels[channel];
            if (target == nullptr)
                continue;
            target += startOffsetInDestBuffer + written;
            if (integerSamples)
            {
                // Samples of one frame lie side by side: in stereo, frame 2 of channel 1 is at
                // index 2 * 2 + 1 = 5.
                for (int frame = 0; frame < got; ++frame)
                    target[frame] = interleavedIntegers[static_cast<std::size_t>(frame * channels + channel)];
            }
            else
            {
                // JUCE passes float data through the same int buffers when usesFloatingPointData
                // is set, so the bits are stored as floats without conversion.
                auto* floats = reinterpret_cast<float*>(target);
                for (int frame = 0; frame < got; ++frame)
                    floats[frame] = interleavedFloats[static_cast<std::size_t>(frame * channels + channel)];
            }
        }
        written += got;
        if (got < wanted)
            break;
    }

    if (written == numSamples)
        return true;
    // If 1000 frames are asked for at 5000 and decoding stops after 300, the length becomes 5300,
    // offsets 300 to 999 are silenced and the read reports failure.
    lengthInSamples = std::min<juce::int64>(lengthInSamples, position);
    clearFrom(written);
    return false;
}

} // namespace nolk::audio
