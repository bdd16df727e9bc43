#pragma once

namespace nolk::audio
{

// One mixer strip as the audio thread sees it. The insert chain joins it with the mixer.
struct MixerChannelRoute
{
    float gain { 1.0f };      // linear
    float pan { 0.0f };       // -1 left .. +1 right; the mix clamps it
    float sendALevel { 0.0f }; // 0..1; the mix clamps it
    float sendBLevel { 0.0f };
    bool muted { false };
    bool soloed { false };
};

} // namespace nolk::audio
