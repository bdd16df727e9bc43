#pragma once

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/MixerStereoPeak.h"

#include <array>
#include <cstdint>

namespace nolk::audio
{

// The peak of one audio-track route; trackId 0 marks an empty entry.
struct MixerAudioTrackMeter
{
    std::uint64_t trackId { 0 };
    MixerStereoPeak peak;

    bool operator==(const MixerAudioTrackMeter&) const = default;
};

// The largest absolute sample of every strip over one block (1.0 = full scale). No hold or
// decay: how the peaks are shown is the display's business.
struct MixerMeterSnapshot
{
    std::array<MixerStereoPeak, MixerRoutingSnapshot::padRouteCount> pads {};
    std::array<MixerStereoPeak, MixerRoutingSnapshot::groupRouteCount> groups {};
    std::array<MixerAudioTrackMeter, MixerRoutingSnapshot::audioTrackRouteCapacity> audioTracks {};
    MixerStereoPeak sendA;
    MixerStereoPeak sendB;
    MixerStereoPeak master; // the output after the safety stage
    std::int32_t audioTrackCount { 0 };

    bool operator==(const MixerMeterSnapshot&) const = default;
};

} // namespace nolk::audio
