#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

// The sample rates and channel counts of real audio files, with room to spare.
inline constexpr double lowestAudioFileSampleRate = 1000.0;
inline constexpr double highestAudioFileSampleRate = 768000.0;
// More channels than the 64 an import writes (the rest are left out) or the 8 that play.
inline constexpr std::int64_t mostAudioFileChannels = 256;

// Why a file declaring these is refused, as the user reads it; empty when they are sane.
juce::String refusalOfSampleRate(double sampleRate);
juce::String refusalOfChannelCount(std::int64_t channels);
juce::String refusalOfRateAndChannels(double sampleRate, std::int64_t channels);

// A sample width the file's format does not define (0 bits, 40-bit PCM).
juce::String refusalOfSampleWidth(std::int64_t bitsPerSample);
// A sample width or an encoding the format defines that no decoder here reads ("12-bit FLAC",
// "IMA ADPCM in a WAV file").
juce::String refusalOfEncoding(const juce::String& encoding);
// The header contradicts itself or the file ends inside it; `what` says how.
juce::String refusalOfDamagedHeader(const juce::String& what);

} // namespace nolk::audio
