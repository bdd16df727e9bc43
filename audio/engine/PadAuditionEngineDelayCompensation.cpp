// Plug-in delay compensation: the latency map of a routing's hosted inserts, the delay each
// strip gets from it, and when the map is rebuilt and the delay lines emptied.
//
// Sources (pads and audio tracks) are delayed to the largest source latency, buses (groups
// and send returns) to the largest bus latency, so every path to the master takes the same
// time; the master chain's latency only adds to the reported total.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
constexpr int maximumLatency = MixerDelayCompensation::maximumDelaySamples;

int clampedLatency(int samples) noexcept
{
    return std::clamp(samples, 0, maximumLatency);
}

template <typename Latencies>
int latencyAt(const Latencies& latencies, std::size_t index) noexcept
{
    return index < latencies.size() ? latencies[index] : 0;
}
} // namespace

int PadAuditionEngine::pluginDelayCompensationSamples() const noexcept
{
    return pluginDelayCompensationTotal.load(std::memory_order_relaxed);
}

void PadAuditionEngine::prepareMixerPdcDelayLines()
{
    mixerDelayCompensation.prepare(mixerBuses.channels(), mixerBuses.blockSize(),
                                   MixerDelayCompensation::linesNeeded(mixerRouting.latest()));
    emptyDelayLineDeliveries();
}

void PadAuditionEngine::resetMixerPdcDelayLines() noexcept
{
    mixerDelayCompensation.reset();
}

int PadAuditionEngine::mixerInsertDescriptorLatencySamples(const MixerInsertProcessorBank& bank,
                                                           const MixerInsertDescriptor& descriptor) const noexcept
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr || ! descriptor.isActive() || descriptor.externalPlugin == 0 || descriptor.processorIndex < 0)
        return 0;
    return clampedLatency(
        host->externalPluginLatencySamples(bank.bankIndex, descriptor.processorIndex, descriptor.effectId));
}

int PadAuditionEngine::mixerInsertChainLatencySamples(const MixerInsertProcessorBank& bank,
                                                      const MixerInsertChainSnapshot& chain) const noexcept
{
    int total = 0;
    const int count = chain.readableCount();
    for (int position = 0; position < count && total < maximumLatency; ++position)
        total = std::min(total + mixerInsertDescriptorLatencySamples(bank, chain.inserts[static_cast<std::size_t>(position)]),
                         maximumLatency);
    return total;
}

void PadAuditionEngine::rebuildMixerLatencyMap(MixerInsertProcessorBank& bank,
                                               const MixerRoutingSnapshot& routing) noexcept
{
    bank.clearLatencyMap();

    for (std::size_t pad = 0; pad < bank.padLatencies.size(); ++pad)
    {
        const auto& padRoute = routing.padRoutes[pad];
        bank.padLatencies[pad] = mixerInsertChainLatencySamples(bank, padRoute.route.inserts);
        if (padRoute.isRouted())
            bank.maxSourceLatency = std::max(bank.maxSourceLatency, bank.padLatencies[pad]);
    }

    const auto trackCount = static_cast<std::size_t>(routing.readableAudioTrackRouteCount());
    for (std::size_t track = 0; track < trackCount; ++track)
    {
        const auto& trackRoute = routing.audioTrackRoutes[track];
        bank.trackLatencies[track] = mixerInsertChainLatencySamples(bank, trackRoute.route.inserts);
        if (! trackRoute.isEmpty())
            bank.maxSourceLatency = std::max(bank.maxSourceLatency, bank.trackLatencies[track]);
    }

    for (std::size_t group = 0; group < bank.groupLatencies.size(); ++group)
    {
        bank.groupLatencies[group] = mixerInsertChainLatencySamples(bank, routing.groupRoutes[group].inserts);
        bank.maxBusLatency = std::max(bank.maxBusLatency, bank.groupLatencies[group]);
    }

    bank.sendLatencies[0] = mixerInsertChainLatencySamples(bank, routing.sendARoute.inserts);
    bank.sendLatencies[1] = mixerInsertChainLatencySamples(bank, routing.sendBRoute.inserts);
    bank.maxBusLatency = std::max({ bank.maxBusLatency, bank.sendLatencies[0], bank.sendLatencies[1] });

    bank.masterLatency = mixerInsertChainLatencySamples(bank, routing.masterRoute.inserts);
    bank.pdcSamples = clampedLatency(bank.masterLatency + bank.maxSourceLatency + bank.maxBusLatency);

    const auto* host = externalPluginInsertProcessor();
    bank.latencyRevision = host != nullptr ? host->externalPluginLatencyRevision() : 0;
    bank.latencyMapValid = true;
    pluginDelayCompensationTotal.store(bank.pdcSamples, std::memory_order_relaxed);
}

// Audio thread, once per block: a host whose reported latencies moved gets the map rebuilt,
// and the lines emptied when the compensation or the revision changed.
void PadAuditionEngine::refreshExternalPluginLatencyMapIfNeeded() noexcept
{
    if (mixerRouting.current() == nullptr || currentInsertBank == nullptr || ! currentInsertBank->prepared)
        return;
    const auto* host = externalPluginInsertProcessor();
    const std::uint64_t revision = host != nullptr ? host->externalPluginLatencyRevision() : 0;
    auto& bank = *currentInsertBank;
    if (bank.latencyMapValid && bank.latencyRevision == revision)
        return;

    const int pdcBefore = bank.pdcSamples;
    const auto revisionBefore = bank.latencyRevision;
    rebuildMixerLatencyMap(bank, *mixerRouting.current());
    if (bank.pdcSamples != pdcBefore || revision != revisionBefore)
    {
        resetMixerPdcDelayLines();
        requestRenderAheadFlush();
    }
}

int PadAuditionEngine::sourcePdcDelaySamples(const MixerInsertProcessorBank& bank, std::size_t index,
                                             bool isAudioTrack) const noexcept
{
    if (! bank.latencyMapValid)
        return 0;
    const int own = isAudioTrack ? latencyAt(bank.trackLatencies, index) : latencyAt(bank.padLatencies, index);
    return clampedLatency(bank.maxSourceLatency - own);
}

int PadAuditionEngine::groupSendPdcDelaySamples(const MixerInsertProcessorBank& bank, std::size_t index,
                                                bool isSend) const noexcept
{
    if (! bank.latencyMapValid)
        return 0;
    const int own = isSend ? latencyAt(bank.sendLatencies, index) : latencyAt(bank.groupLatencies, index);
    return clampedLatency(bank.maxBusLatency - own);
}

// A track joins the mix bus after its fader, past the bus stage, so it waits for the slowest bus.
int PadAuditionEngine::trackAlignmentPdcDelaySamples(const MixerInsertProcessorBank& bank) const noexcept
{
    return clampedLatency(bank.maxBusLatency);
}

} // namespace nolk::audio
