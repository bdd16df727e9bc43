#pragma once

#include <cstdint>

namespace nolk::audio
{

// Where the audio thread is in one clip during one loop pass.
struct TimelineAudioClipState
{
    std::uint64_t audioClipId { 0 };
    std::int32_t entry { -1 }; // where the clip was in the snapshot last block, a hint only
    std::uint64_t audioTrackId { 0 };
    std::int64_t pass { 0 };
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 0 };
    std::int64_t sourceStartSample { 0 };
    std::int64_t sourceLengthSamples { 0 };
    double position { 0.0 };    // next source position to read, forward direction
    double endPosition { 0.0 }; // where this pass of the clip ends
    bool reverse { false };
    bool active { false };
};

} // namespace nolk::audio
