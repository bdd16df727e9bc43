/*
 * Presents one container kind to the framework and picks its decoder. The AudioContainer given at
 * construction fixes the name and extensions, and later queries and open choose by the same stored
 * value.
 */
#include "audio/samples/ContainerAudioFormat.h"

#include "audio/samples/OggVorbisAudioFormatReader.h"
#include "audio/samples/SndfileAudioFormatReader.h"

namespace nolk::audio
{

namespace
{

// largestFrameCountFileCanHold compares a reader's format name with the same WAV and AIFF strings,
// so a change here must be made there too.
const char* nameOf(AudioContainer container)
{
    switch (container)
    {
        case AudioContainer::wav:
            return "WAV file";
        case AudioContainer::aiff:
            return "AIFF file";
        case AudioContainer::flac:
            return "FLAC file";
        case AudioContainer::oggVorbis:
            return "Ogg-Vorbis file";
    }
    return "";
}

juce::StringArray extensionsOf(AudioContainer container)
{
    switch (container)
    {
        case AudioContainer::wav:
            return { ".wav", ".bwf" };
        case AudioContainer::aiff:
            return { ".aiff", ".aif" };
        case AudioContainer::flac:
            return { ".flac" };
        case AudioContainer::oggVorbis:
            return { ".ogg" };
    }
    return {};
}

} // namespace

// The base class is built before decodedContainer is set, so the helpers are free functions that
// take the parameter.
ContainerAudioFormat::ContainerAudioFormat(AudioContainer container)
    : DecodingAudioFormat(nameOf(container), extensionsOf(container)), decodedContainer(container)
{
}

juce::Array<int> ContainerAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
}

juce::Array<int> ContainerAudioFormat::getPossibleBitDepths()
{
    switch (decodedContainer)
    {
        case AudioContainer::wav:
        case AudioContainer::aiff:
            return { 8, 16, 24, 32 };
        case AudioContainer::flac:
            return { 8, 16, 24 };
        case AudioContainer::oggVorbis:
            // Vorbis has no stored sample depth; 32 matches decoding to float.
            return { 32 };
    }
    return {};
}

bool ContainerAudioFormat::isCompressed()
{
    return decodedContainer == AudioContainer::flac || decodedContainer == AudioContainer::oggVorbis;
}

AudioFileOpening ContainerAudioFormat::open(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    // Both readers receive the stream and the delete flag unchanged, so who frees the stream after
    // a failed opening is settled there.
    if (decodedContainer == AudioContainer::oggVorbis)
        return OggVorbisAudioFormatReader::open(stream, deleteStreamIfOpeningFails, getFormatName());
    return SndfileAudioFormatReader::open(stream, deleteStreamIfOpeningFails, decodedContainer, getFormatName());
}

} // namespace nolk::audio
