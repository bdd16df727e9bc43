/*
 * Hands the stream to the reader of the named container and returns its answer unchanged; no other
 * container is tried.
 */
#include "audio/samples/headers/AudioHeaderFields.h"

#include "audio/samples/headers/ContainerHeaders.h"

namespace nolk::audio
{

AudioHeaderReading readAudioHeader(juce::InputStream& stream, AudioContainer container)
{
    switch (container)
    {
        case AudioContainer::wav:
            return headers::readWavHeader(stream);
        case AudioContainer::aiff:
            return headers::readAiffHeader(stream);
        case AudioContainer::flac:
            return headers::readFlacHeader(stream);
        case AudioContainer::oggVorbis:
            return headers::readOggVorbisHeader(stream);
    }
    // Reached only by a value outside the enumerators, which counts as unrecognised.
    return AudioHeaderReading::notThisContainer();
}

} // namespace nolk::audio
