#pragma once

#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/MixerInsertChainSnapshot.h"
#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/PadResampleLiveEffects.h"

#include <cstdint>

namespace nolk::audio
{

// One sample pad to print offline as it sounds, with its inserts and the live effects.
struct PadResampleRenderRequest
{
    // The longest result held in memory by default: 2^26 stereo frames of floats (512 MiB),
    // over 25 minutes at 44.1 kHz.
    static constexpr std::int64_t defaultMaximumOutputFrames = std::int64_t { 1 } << 26;

    PadAuditionRequest auditionRequest;
    MixerChannelRoute route;
    MixerInsertChainSnapshot insertChain;
    PadResampleLiveEffects liveEffects;
    std::int32_t globalPadIndex { -1 }; // must be 0..127
    double sampleRate { 44100.0 };      // limited to 8000..384000
    std::int32_t blockSize { 512 };     // limited to 64..8192
    double tempoBpm { 120.0 };
    bool transportPlaying { false };
    // A render that would need more frames (region plus tail) fails instead of allocating.
    std::int64_t maximumOutputFrames { defaultMaximumOutputFrames };
};

} // namespace nolk::audio
