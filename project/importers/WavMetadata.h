#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace nolk::project
{

// What the header of a WAV file says about its audio.
struct WavMetadata
{
    double sampleRate { 0.0 };
    std::uint16_t numChannels { 0 };
    std::uint64_t lengthInSamples { 0 }; // frames
    double durationSeconds { 0.0 };

    bool operator==(const WavMetadata&) const = default;
};

// Reads the "fmt " and "data" chunks of a RIFF/WAVE file held in memory. A chunk that runs
// past the end of the bytes ends the walk, so a cut-short "data" chunk gives 0 frames. Empty
// when the bytes are no WAV file or name no channels, rate or sample size. Allocates nothing.
std::optional<WavMetadata> parseWavMetadata(std::string_view bytes) noexcept;
std::optional<WavMetadata> parseWavMetadata(const juce::MemoryBlock& bytes) noexcept;

} // namespace nolk::project
