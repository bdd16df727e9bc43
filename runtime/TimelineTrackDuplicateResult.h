#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::runtime
{

// The outcome of copying a timeline track. After a failure the id lists may still name lanes
// and clips that the restore took away again.
struct TimelineTrackDuplicateResult
{
    bool ok { false };
    juce::String message;
    std::uint64_t sourceTrackId { 0 };
    std::uint64_t newTrackId { 0 };
    bool isInstrumentTrack { false };
    std::vector<std::uint64_t> newAudioLaneIds;
    std::vector<std::uint64_t> newAudioClipIds;
    std::vector<std::uint64_t> newMidiClipIds;
    std::string sharedInstanceId; // of the instrument both tracks play; empty without one
};

} // namespace nolk::runtime
