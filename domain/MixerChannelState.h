#pragma once

namespace nolk::domain
{

// Mix of a group, an audio track or the master. All zero by default: 0 dB, centre, no sends.
struct MixerChannelState
{
    double levelDecibels { 0.0 }; // -96..12
    double pan { 0.0 };           // -1..1
    double sendALevel { 0.0 };    // 0..1
    double sendBLevel { 0.0 };    // 0..1
    bool muted { false };
    bool soloed { false };

    // The four numeric ranges hold; a NaN fails.
    bool isValid() const noexcept;

    bool operator==(const MixerChannelState&) const = default;
};

} // namespace nolk::domain
