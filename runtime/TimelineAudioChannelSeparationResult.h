#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

// The outcome of splitting a stereo clip into two mono tracks. The ids already obtained stay
// set after a failure, since what was made before it stays in the project.
struct TimelineAudioChannelSeparationResult
{
    bool ok { false };
    std::uint64_t leftTrackId { 0 };
    std::uint64_t leftLaneId { 0 };
    std::uint64_t leftClipId { 0 };
    std::uint64_t rightTrackId { 0 };
    std::uint64_t rightLaneId { 0 };
    std::uint64_t rightClipId { 0 };
    juce::String message;
};

} // namespace nolk::runtime
