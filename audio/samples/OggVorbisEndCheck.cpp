/*
 * Tells whether the last page of an Ogg Vorbis stream really holds audio up to the position it
 * names. It opens the stream with libvorbisfile through read, seek and tell callbacks, seeks to
 * the page holding the last declared sample, and counts what decodes from there. The stream stays
 * the caller's and is only borrowed for the call.
 */
#include "audio/samples/OggVorbisEndCheck.h"

#include "audio/samples/StreamSeekTarget.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace nolk::audio
{

namespace
{

constexpr int endCheckBlockFrames = 4096;
// Vorbis's longest block is 8192 samples, half of which a packet adds.
constexpr std::int64_t largestVorbisBlockFrames = 4096;

juce::InputStream& oggStreamOf(void* source)
{
    return *static_cast<juce::InputStream*>(source);
}

size_t readEndCheckBytes(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto wanted = std::min<size_t>(size * count, static_cast<size_t>(std::numeric_limits<int>::max()));
    const auto got = oggStreamOf(source).read(destination, static_cast<int>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int seekEndCheckBytes(void* source, ogg_int64_t offset, int whence)
{
    auto& input = oggStreamOf(source);
    const auto target = streamSeekTarget(input, static_cast<juce::int64>(offset), whence);
    return target.has_value() && input.setPosition(*target) ? 0 : -1;
}

long tellEndCheckBytes(void* source)
{
    return static_cast<long>(oggStreamOf(source).getPosition());
}

// Samples vorbisfile decodes from the current position, up to `limit`. A hole (a lost page) is
// stepped over.
std::int64_t countDecodedSamples(OggVorbis_File& file, std::int64_t limit)
{
    std::int64_t counted = 0;
    int bitstream = 0;
    while (counted < limit)
    {
        float** pcm = nullptr;
        const auto got = ov_read_float(&file, &pcm, endCheckBlockFrames, &bitstream);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        counted += got;
    }
    // Each call asks for a full block, so the count can pass the limit: 4096 twice against 5000
    // comes back as 5000.
    return std::min(counted, limit);
}

} // namespace

bool oggVorbisEndDecodes(juce::InputStream& stream)
{
    if (! stream.setPosition(0))
        return false;
    ov_callbacks callbacks {};
    callbacks.read_func = readEndCheckBytes;
    callbacks.seek_func = seekEndCheckBytes;
    // With no close callback, ov_clear leaves the caller's stream open.
    callbacks.close_func = nullptr;
    callbacks.tell_func = tellEndCheckBytes;
    OggVorbis_File vorbis {};
    if (ov_open_callbacks(&stream, &vorbis, nullptr, 0, callbacks) != 0)
        return false;
    // Made only after a successful open, since the library clears up after a failed one; `vorbis`
    // is on the stack, so it is cleared but not deleted.
    const std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> closer(&vorbis, ov_clear);

    const auto declared = static_cast<std::int64_t>(ov_pcm_total(&vorbis, -1));
    // A total of 0 or an error code ends here, which also keeps the seek target from going
    // negative.
    if (declared <= 0 || ov_pcm_seek_page(&vorbis, declared - 1) != 0)
        return false;
    const auto lastPageStart = static_cast<std::int64_t>(ov_pcm_tell(&vorbis));
    // A start of 50000, 1000 decoded and 55000 declared give 55096, just enough; 900 decoded would
    // fall 4 short.
    return lastPageStart >= 0
           && lastPageStart + countDecodedSamples(vorbis, declared - lastPageStart) + largestVorbisBlockFrames
                  >= declared;
}

} // namespace nolk::audio
