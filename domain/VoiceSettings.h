#pragma once

#include <cstdint>
#include <optional>

namespace nolk::domain
{

enum class VoiceAllocationMode : std::uint32_t
{
    polyphonic = 0,
    monophonic = 1,
};

enum class AudioChannelMode : std::uint32_t
{
    stereo = 0,
    monoLeft = 1,
    monoRight = 2,
    mono = 3,
};

// How a sample pad allocates voices and which channels of the sample it plays.
struct VoiceSettings
{
    VoiceAllocationMode allocationMode { VoiceAllocationMode::polyphonic };
    std::int32_t maxVoices { 1 };
    std::optional<std::int32_t> chokeGroup;
    AudioChannelMode channelMode { AudioChannelMode::stereo };

    // maxVoices 1..64 and, when present, a choke group 1..16.
    bool isValid() const noexcept;

    bool operator==(const VoiceSettings&) const = default;
};

} // namespace nolk::domain
