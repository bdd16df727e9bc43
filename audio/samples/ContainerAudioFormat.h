#pragma once

#include "audio/samples/DecodingAudioFormat.h"
#include "audio/samples/headers/AudioHeaderFields.h"

namespace nolk::audio
{

// One of the registry's WAV, AIFF, FLAC and Ogg Vorbis formats, under the extensions and names the
// framework's own formats have. After a checked header reader of our own has read the header,
// libsndfile decodes WAV, AIFF and FLAC (SndfileAudioFormatReader), libvorbisfile Ogg Vorbis
// (OggVorbisAudioFormatReader).
class ContainerAudioFormat final : public DecodingAudioFormat
{
public:
    explicit ContainerAudioFormat(AudioContainer container);

    AudioContainer container() const noexcept { return decodedContainer; }

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool isCompressed() override;

    AudioFileOpening open(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

private:
    AudioContainer decodedContainer;
};

} // namespace nolk::audio
