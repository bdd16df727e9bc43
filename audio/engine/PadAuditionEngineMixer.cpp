// The mixer as the facade gives it; the bus graph lives in MixerGraph, the inserts and their
// delay compensation in MixerInsertStage.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::prepareMixerBuses(int numChannels, int numSamples)
{
    blockPipeline.prepareBuses(numChannels, numSamples);
}

MixerMeterSnapshot PadAuditionEngine::currentMixerMeters() const noexcept
{
    return mixerGraph.meters();
}

} // namespace nolk::audio
