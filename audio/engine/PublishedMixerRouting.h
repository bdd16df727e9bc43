#pragma once

#include "audio/engine/MixerDelayCompensation.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/MixerRoutingSnapshot.h"

#include <cstdint>

namespace nolk::audio
{

// A published routing with the number of its publication, by which the audio thread knows
// whether the routing it takes is the one it already applied, and the delay lines and insert
// processors it brings the audio side (see RoutingResourceTable).
struct PublishedMixerRouting
{
    MixerRoutingSnapshot routing;
    std::uint64_t publication { 0 };
    MixerDelayCompensation::Delivery delayLines;
    MixerInsertProcessorBank::ProcessorDelivery insertProcessors;
};

} // namespace nolk::audio
