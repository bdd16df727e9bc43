#pragma once

#include "audio/engine/MixerInsertChainSnapshot.h"

namespace nolk::audio
{

// One mixer strip as the audio thread sees it.
struct MixerChannelRoute
{
    float gain { 1.0f };       // linear; 0 at -96 dB or lower
    float pan { 0.0f };        // -1 left .. +1 right; the mix clamps it
    float sendALevel { 0.0f }; // 0..1; the mix clamps it
    float sendBLevel { 0.0f };
    bool muted { false };
    bool soloed { false };
    MixerInsertChainSnapshot inserts; // the strip's active inserts in chain order
};

} // namespace nolk::audio
