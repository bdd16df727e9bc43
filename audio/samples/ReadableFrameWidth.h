#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace nolk::audio
{

// JUCE's PCM readers copy through a fixed 5760-byte buffer one whole frame at a time;
// a frame wider than that never advances and the read spins forever. No real file
// comes near it (64 channels of 64-bit samples are 512 bytes), so such a header is
// refused as undecodable.
inline constexpr juce::int64 widestReadableFrameBytes = 5760;

inline bool hasReadableFrameWidth(const juce::AudioFormatReader& reader)
{
    const auto bytesPerSample = juce::jmax(1, (int) ((reader.bitsPerSample + 7) / 8));
    return (juce::int64) reader.numChannels * bytesPerSample <= widestReadableFrameBytes;
}

} // namespace nolk::audio
