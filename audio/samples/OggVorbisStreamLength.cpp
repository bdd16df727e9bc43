#include "audio/samples/OggVorbisStreamLength.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/StreamSeekTarget.h"
#include "platform/CheckedInputFile.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace nolk::audio
{

namespace
{

constexpr int countingBlockFrames = 4096;
// Vorbis's longest block is 8192 samples, half of which a packet adds.
constexpr std::int64_t largestVorbisBlockFrames = 4096;

juce::InputStream& streamOf(void* source)
{
    return *static_cast<juce::InputStream*>(source);
}

size_t readOggBytes(void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto wanted = std::min<size_t>(size * count, static_cast<size_t>(std::numeric_limits<int>::max()));
    const auto got = streamOf(source).read(destination, static_cast<int>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int seekOggBytes(void* source, ogg_int64_t offset, int whence)
{
    auto& input = streamOf(source);
    const auto target = streamSeekTarget(input, static_cast<juce::int64>(offset), whence);
    return target.has_value() && input.setPosition(*target) ? 0 : -1;
}

long tellOggBytes(void* source)
{
    return static_cast<long>(streamOf(source).getPosition());
}

// Samples vorbisfile decodes from the current position to the end. A hole (a lost page) is
// stepped over as the framework's reader steps over it.
std::int64_t countDecodedSamples(OggVorbis_File& file, std::int64_t limit)
{
    std::int64_t counted = 0;
    int bitstream = 0;
    while (counted < limit)
    {
        float** pcm = nullptr;
        const auto got = ov_read_float(&file, &pcm, countingBlockFrames, &bitstream);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        counted += got;
    }
    return std::min(counted, limit);
}

} // namespace

std::optional<DeclaredAndDecodableLength> oggVorbisStreamLength(const juce::File& file)
{
    auto input = platform::openCheckedFileStream(file, maximumAudioFileBytes);
    if (input == nullptr)
        return std::nullopt;

    ov_callbacks callbacks {};
    callbacks.read_func = readOggBytes;
    callbacks.seek_func = seekOggBytes;
    callbacks.close_func = nullptr;
    callbacks.tell_func = tellOggBytes;
    OggVorbis_File vorbis {};
    if (ov_open_callbacks(input.get(), &vorbis, nullptr, 0, callbacks) != 0)
        return std::nullopt;
    const std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> closer(&vorbis, ov_clear);

    const auto declared = static_cast<std::int64_t>(ov_pcm_total(&vorbis, -1));
    if (declared <= 0)
        return std::nullopt;

    // The library places every page by the position the page before it names, so a lie in the
    // last page's would pass a seek to its end: the last page is decoded from where the page
    // before it ends, and must reach the end it names (within a block, the most a page's last
    // packet may be cut to).
    if (ov_pcm_seek_page(&vorbis, declared - 1) == 0)
    {
        const auto lastPageStart = static_cast<std::int64_t>(ov_pcm_tell(&vorbis));
        if (lastPageStart >= 0
            && lastPageStart + countDecodedSamples(vorbis, declared - lastPageStart) + largestVorbisBlockFrames
                   >= declared)
            return DeclaredAndDecodableLength { declared, declared };
    }

    // The end is not there: count what decodes from the start.
    if (ov_raw_seek(&vorbis, 0) != 0)
        return DeclaredAndDecodableLength { declared, 0 };
    return DeclaredAndDecodableLength { declared, countDecodedSamples(vorbis, declared) };
}

} // namespace nolk::audio
