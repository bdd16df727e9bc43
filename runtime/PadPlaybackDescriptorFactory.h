#pragma once

#include "runtime/PadPlaybackDescriptor.h"

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{

// Turns a sample pad into its playback descriptor. Stateless: build one per call.
class PadPlaybackDescriptorFactory
{
public:
    // 0 built; 1 no source; 2 the sample file is missing; 3 not a playable sample pad (no
    // sample, invalid playback settings, mix state or insert chain, or an invalid reference).
    PadPlaybackDescriptorResult create(const domain::PadTrackModel& pad, const ProjectAssetResolver& resolver) const;
};

} // namespace nolk::runtime
