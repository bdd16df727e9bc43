#pragma once

#include "audio/engine/PadAuditionRequest.h"
#include "runtime/PadPlaybackDescriptor.h"

namespace nolk::runtime
{

// The engine request that plays a sample pad as its descriptor says: file, region, cues,
// pitch, envelope, loop, voices, character, trigger mode and mute group, at full velocity, at
// the pad's own key, with no chord and trigger id 0. The pad's mix is not part of it; it
// reaches the engine through the routing.
audio::PadAuditionRequest padAuditionRequestFromDescriptor(const PadPlaybackDescriptor& descriptor);

} // namespace nolk::runtime
