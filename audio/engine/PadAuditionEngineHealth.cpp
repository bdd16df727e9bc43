// The health snapshot: the counters with what the scheduler, the render-ahead FIFO and the
// plug-in host add to them.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

static_assert(RenderAheadFifo::capacity == AudioEngineHealthSnapshot::renderAheadFifoCapacity);

AudioEngineHealthSnapshot PadAuditionEngine::getAudioEngineHealthSnapshot() const
{
    AudioEngineHealth::Sources sources;
    sources.schedulerOverflows = getSequencerSchedulerOverflowCount();
    sources.renderAheadFifoFrames = renderAhead.readyFrames();
    sources.renderAheadProcessBlockSize = renderAhead.getProcessBlockSize();
    sources.externalPlugins = externalPluginInsertProcessor();
    return health.snapshot(sources);
}

std::uint64_t PadAuditionEngine::getSequencerSchedulerOverflowCount() const noexcept
{
    return sequencerPlayback.scheduler().getOverflowCount();
}

void PadAuditionEngine::resetAudioPerformanceDiagnostics()
{
    health.resetPerformance(externalPluginInsertProcessor());
}

} // namespace nolk::audio
