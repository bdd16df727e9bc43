#pragma once

namespace nolk::audio
{

// Absolute sample peaks of one strip, 1.0 = full scale.
struct MixerStereoPeak
{
    float left { 0.0f };
    float right { 0.0f };

    bool operator==(const MixerStereoPeak&) const = default;
};

} // namespace nolk::audio
