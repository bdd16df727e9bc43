#pragma once

#include "audio/engine/MixerChannelRoute.h"
#include "domain/ExternalPluginInsertState.h"

#include <cstdint>
#include <string>

namespace nolk::audio
{

// The strip of one timeline track and where its input comes from.
struct MixerAudioTrackRoute
{
    MixerChannelRoute route;
    std::uint64_t trackId { 0 };         // 0 marks an empty route
    std::int32_t inputChannel { -1 };    // first monitored device input channel, -1 none
    std::int32_t inputChannelCount { 2 }; // 1 mono, 2 a stereo pair
    bool inputMonitoring { false };
    std::string instrumentId;            // instrument tracks only
    domain::ExternalPluginInsertState instrumentPlugin; // instrument tracks only

    bool isEmpty() const noexcept { return trackId == 0; }
    // The track hears a device input channel live.
    bool monitorsInput() const noexcept { return ! isEmpty() && inputMonitoring && inputChannel >= 0; }
};

} // namespace nolk::audio
