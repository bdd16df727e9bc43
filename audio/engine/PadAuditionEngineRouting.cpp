// The mixer routing as the facade publishes and takes it (MixerRoutingHandover), with the
// insert stage's part in each publication.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins)
{
    mixerRouting.publish(snapshot, [&](int slot, PublishedMixerRouting& published) {
        // Hosted plug-in inserts and instrument-track plug-ins are prepared here, on the calling
        // thread, before the audio thread can see them; this slot's bank also rebuilds its
        // latency map. Then the delay lines and processors the audio side may lack go along.
        mixerInserts.prepareSlotBank(slot, mixerRouting.latest(), mixerGraph.format(deviceFormat.sampleRate()),
                                     prepareExternalPlugins);
        mixerInserts.deliver(published, mixerRouting.takenPublication());
    });
}

int PadAuditionEngine::chooseWritableMixerRoutingSnapshot() const noexcept
{
    return mixerRouting.chooseWritableSlot();
}

bool PadAuditionEngine::mixerRoutingSnapshotNeedsAudioInput(const MixerRoutingSnapshot& routing) noexcept
{
    return MixerRoutingHandover::needsAudioInput(routing);
}

} // namespace nolk::audio
