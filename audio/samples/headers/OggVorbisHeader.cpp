/*
 * Takes the channel count and rate from the Vorbis identification packet in the first Ogg page.
 * The length stays unset, because this packet does not state it.
 */
#include "audio/samples/headers/AudioHeaderBounds.h"
#include "audio/samples/headers/ContainerHeaders.h"
#include "audio/samples/headers/HeaderBytes.h"

namespace nolk::audio::headers
{

AudioHeaderReading readOggVorbisHeader(juce::InputStream& stream)
{
    const auto page = bytesAt<27>(stream, 0);
    if (! page.has_value() || ! startsWith(*page, 0, "OggS"))
        return AudioHeaderReading::notThisContainer();

    // The first packet, the identification header, starts after the page's segment table.
    const auto segments = static_cast<std::int64_t>((*page)[26]);
    // The table has one byte per segment, so with one segment the packet starts at byte 28.
    const auto identification = bytesAt<16>(stream, 27 + segments);
    // The Ogg marker already matched, so a short or different packet is refused and not reported
    // as another container.
    if (! identification.has_value() || (*identification)[0] != 1 || ! startsWith(*identification, 1, "vorbis"))
        return AudioHeaderReading::refused(refusalOfEncoding("an Ogg stream that is not Vorbis audio"));
    if (littleEndian(*identification, 7, 4) != 0)
        return AudioHeaderReading::refused(refusalOfEncoding("Vorbis audio of a later version than 0"));

    AudioHeaderFields fields;
    fields.numChannels = static_cast<std::int64_t>((*identification)[11]);
    fields.sampleRate = static_cast<double>(littleEndian(*identification, 12, 4));
    return AudioHeaderReading::read(fields);
}

} // namespace nolk::audio::headers
