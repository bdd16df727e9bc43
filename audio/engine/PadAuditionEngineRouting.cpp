// The mixer routing as the audio thread takes it at the start of each block. So far it decides
// which pads' voices render; the bus graph that mixes by it joins with the mixer.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool)
{
    // Hosted plug-ins of the routing are prepared here once the plug-in host is attached.
    latestMixerRouting = snapshot;
    mixerRoutingSnapshots.publish(latestMixerRouting);
}

} // namespace nolk::audio
