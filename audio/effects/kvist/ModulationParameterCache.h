#pragma once

namespace nolk::audio::kvist
{

// Last values handed to the framework chorus or phaser. Their setters restart internal
// smoothing, so a value is only handed on when it changed; −1 means nothing was handed yet.
struct ModulationParameterCache
{
    float rate { -1.0f };
    float depth { -1.0f };
    float centreDelayMs { -1.0f };
    float centreFrequencyHz { -1.0f };
    float feedback { -1.0f };
    float mix { -1.0f };
    bool needsUpdate { true };

    void invalidate() noexcept { *this = ModulationParameterCache {}; }
};

} // namespace nolk::audio::kvist
