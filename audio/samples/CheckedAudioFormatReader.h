#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace nolk::audio
{

// A reader of the registry's own decoders. Its lengthInSamples is what the file really decodes to,
// found when it opened, and lowered should a read fail part way (the read then returns false with
// the rest silent, and a read of the frames before the new length gives them); what the header
// declared stays beside it, so that an import can tell a file cut short.
class CheckedAudioFormatReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    // At least lengthInSamples: more when the header announces audio the file does not hold.
    std::int64_t declaredLengthInSamples() const noexcept { return declaredLength; }

protected:
    std::int64_t declaredLength { 0 };
};

} // namespace nolk::audio
