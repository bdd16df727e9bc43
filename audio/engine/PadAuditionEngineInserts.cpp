// Insert chains: the banks of built-in processors, how each is brought to a routing on the
// various threads, how a chain runs in place on the audio thread, the hosted plug-ins behind
// the host interface, and the offline bank of the pad resample.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/InsertEffectType.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
constexpr int maximumInsertChannels = 8;
constexpr double offlineDefaultTempo = 120.0;

double offlineTempo(double tempo) noexcept
{
    return tempo > 0.0 ? tempo : offlineDefaultTempo;
}

// Runs the first 32 inserts of the chain in order, in place, over the first 8 channels of the
// range. A built-in insert whose control sits where it does nothing is skipped once its
// parameters have settled.
void runInsertChain(MixerInsertProcessorBank& bank, ExternalPluginInsertProcessor* host, int hostBankIndex,
                    const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                    int numSamples, double tempo) noexcept
{
    if (! bank.prepared || numSamples <= 0 || chain.count <= 0 || buffer.getNumChannels() <= 0)
        return;
    if (startSample < 0 || startSample >= buffer.getNumSamples())
        return;
    numSamples = std::min(numSamples, buffer.getNumSamples() - startSample);

    // Refers to the buffer's own memory: no copy, no allocation below 32 channels.
    const int channels = std::min(buffer.getNumChannels(), maximumInsertChannels);
    juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, startSample, numSamples);

    // A silent bus stays silent through every built-in insert whose tails have rung out: those
    // only move their clocks on, exactly as processing the silence would, and cost nothing more.
    bool silent = kvist::dsp::isSilent(view.getArrayOfReadPointers(), channels, numSamples);
    const int count = chain.readableCount();
    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        if (! insert.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(insert.processorIndex))
            continue;
        if (insert.externalPlugin != 0)
        {
            if (host != nullptr)
            {
                host->processExternalPluginInsert(hostBankIndex, insert.processorIndex, insert.effectId, view);
                silent = false; // a plug-in may sound on silence
            }
            continue;
        }
        auto* processor = bank.processor(insert.processorIndex);
        if (processor == nullptr)
            continue; // not made yet: the insert passes its input through
        const auto type = static_cast<domain::InsertEffectType>(insert.effectType);
        if (! domain::isNeutralInsertEffectControl(type, insert.params[0]) || processor->isSmoothingActive())
        {
            processor->setTempo(tempo);
            if (silent && processor->isRungOut(numSamples))
            {
                processor->skipSilence(numSamples);
                continue;
            }
            processor->process(view);
            silent = false;
        }
    }
}

juce::String pluginLabel(const domain::ExternalPluginInsertState& plugin)
{
    const auto descriptive = juce::String(plugin.descriptiveName).trim();
    if (descriptive.isNotEmpty())
        return descriptive;
    const auto name = juce::String(plugin.name).trim();
    return name.isNotEmpty() ? name : juce::String("external plugin");
}
} // namespace

void PadAuditionEngine::setExternalPluginInsertProcessor(ExternalPluginInsertProcessor* processor) noexcept
{
    externalPluginProcessor.store(processor, std::memory_order_release);
}

ExternalPluginInsertProcessor* PadAuditionEngine::externalPluginInsertProcessor() const noexcept
{
    return externalPluginProcessor.load(std::memory_order_acquire);
}

void PadAuditionEngine::recordExternalPluginInsertLockSkip() noexcept
{
    health.countInsertLockSkip();
}

void PadAuditionEngine::prepareMixerInsertProcessorBank(MixerInsertProcessorBank& bank, int bankIndex,
                                                        const MixerRoutingSnapshot& routing, bool prepareDsp,
                                                        bool prepareExternal)
{
    if (bankIndex < 0)
        return;
    bank.bankIndex = bankIndex;

    const int channels = mixerBuses.channels();
    const int blockSize = mixerBuses.blockSize();
    if (channels <= 0 || blockSize <= 0)
    {
        if (prepareDsp)
            bank.prepared = false;
        bank.latencyMapValid = false;
        bank.pdcSamples = 0;
        pluginDelayCompensationTotal.store(0, std::memory_order_relaxed);
        return;
    }

    if (prepareDsp && ! bank.isPreparedFor(sampleRate, blockSize, channels))
        bank.prepareProcessors(sampleRate, blockSize, channels, MixerInsertProcessorBank::processorsNeeded(routing));

    forEachInsertChain(routing, [&](const MixerInsertChainSnapshot& chain) {
        prepareMixerInsertChain(bank, chain, prepareDsp, prepareExternal);
    });

    auto* host = externalPluginInsertProcessor();
    if (prepareExternal && host != nullptr)
    {
        const int trackCount = routing.readableAudioTrackRouteCount();
        for (int track = 0; track < trackCount; ++track)
        {
            const auto& route = routing.audioTrackRoutes[static_cast<std::size_t>(track)];
            if (! route.instrumentId.empty() && route.instrumentPlugin.isValid())
                host->prepareExternalInstrument(route.instrumentId, route.instrumentPlugin, sampleRate,
                                                std::max(1, blockSize), std::max(1, channels));
        }
    }

    rebuildMixerLatencyMap(bank, routing);
}

void PadAuditionEngine::prepareMixerInsertChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                                bool prepareDsp, bool prepareExternal)
{
    const int count = chain.readableCount();
    for (int position = 0; position < count; ++position)
        prepareMixerInsertProcessor(bank, chain.inserts[static_cast<std::size_t>(position)], prepareDsp,
                                    prepareExternal);
}

void PadAuditionEngine::prepareMixerInsertProcessor(MixerInsertProcessorBank& bank,
                                                    const MixerInsertDescriptor& descriptor, bool prepareDsp,
                                                    bool prepareExternal)
{
    if (! descriptor.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(descriptor.processorIndex))
        return;
    if (descriptor.externalPlugin != 0)
    {
        auto* host = externalPluginInsertProcessor();
        // A plug-in that fails to load is the host's to report; until then it passes the signal.
        if (prepareExternal && host != nullptr)
            host->prepareExternalPluginInsert(bank.bankIndex, descriptor.processorIndex, descriptor.effectId,
                                              descriptor.pluginState, descriptor.identityKey, sampleRate,
                                              mixerBuses.blockSize(), mixerBuses.channels());
        return;
    }
    if (prepareDsp && bank.prepared)
        bank.assignProcessor(descriptor, transportTiming.transport().getTempoBpm());
}

void PadAuditionEngine::processInsertChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer,
                                           int startSample, int numSamples) noexcept
{
    if (currentInsertBank != nullptr)
        processInsertChain(*currentInsertBank, chain, buffer, startSample, numSamples);
}

void PadAuditionEngine::processInsertChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                           juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    runInsertChain(bank, externalPluginInsertProcessor(), bank.bankIndex, chain, buffer, startSample, numSamples,
                   transportTiming.transport().getTempoBpm());
}

// Audio thread, when a routing it has not applied yet arrives. Processors that keep their
// insert keep their state, others start from reset; the bank's own record of what each
// processor holds decides, as the slot of the routing applied before may be rewritten by the
// publisher meanwhile. Processors are never prepared for a new format here.
void PadAuditionEngine::bringAudioInsertBankToRouting(const MixerRoutingSnapshot& routing) noexcept
{
    auto& bank = *audioInsertBank;
    const int pdcBefore = bank.pdcSamples;
    const auto revisionBefore = bank.latencyRevision;
    const bool processorsReady = bank.isPreparedFor(sampleRate, mixerBuses.blockSize(), mixerBuses.channels());
    prepareMixerInsertProcessorBank(bank, 0, routing, processorsReady, false);
    if (bank.pdcSamples != pdcBefore || bank.latencyRevision != revisionBefore)
    {
        resetMixerPdcDelayLines();
        requestRenderAheadFlush();
    }
}

void PadAuditionEngine::prepareInsertBanksForProcessingGraph()
{
    if (auto* host = externalPluginInsertProcessor())
        host->resetExternalPluginProcessMetrics();
    for (std::size_t slot = 0; slot < mixerInsertBanks.size(); ++slot)
        prepareMixerInsertProcessorBank(*mixerInsertBanks[slot], static_cast<int>(slot),
                                        mixerRouting.slot(static_cast<int>(slot)).routing, false, true);
    const bool remade = ! audioInsertBank->isPreparedFor(sampleRate, mixerBuses.blockSize(), mixerBuses.channels());
    prepareMixerInsertProcessorBank(*audioInsertBank, 0, mixerRouting.latest(), true, false);
    if (remade)
        emptyInsertProcessorDeliveries();
    mixerRouting.forgetApplied(); // the next block brings the audio bank to the routing it takes
}

void PadAuditionEngine::releaseInsertBanks()
{
    if (auto* host = externalPluginInsertProcessor())
        host->releaseExternalPluginInserts();
    for (auto& bank : mixerInsertBanks)
        bank->prepared = false;
    audioInsertBank->forgetProcessors();
    emptyInsertProcessorDeliveries();
    mixerRouting.forgetApplied();
    currentInsertBank = nullptr;
}

bool PadAuditionEngine::prepareOfflineInsertProcessorBank(MixerInsertProcessorBank& bank,
                                                          const MixerInsertChainSnapshot& chain, double rate,
                                                          int blockSize, int channels, double tempo,
                                                          juce::String& error) const
{
    auto* host = externalPluginInsertProcessor();
    const int count = chain.readableCount();
    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        if (insert.isActive() && insert.externalPlugin != 0 && host == nullptr)
        {
            error = "RESAMPLE needs an external plugin host to print this pad's external plugin inserts.";
            return false;
        }
    }

    bank.bankIndex = -1;
    bank.prepareProcessors(rate, blockSize, channels, MixerInsertProcessorBank::processorsNeeded(chain));
    const double offlineBpm = offlineTempo(tempo);

    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        if (! insert.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(insert.processorIndex))
            continue;
        if (insert.externalPlugin != 0)
        {
            if (! host->prepareExternalPluginInsert(-1, insert.processorIndex, insert.effectId, insert.pluginState,
                                                    insert.identityKey, rate, blockSize, channels))
            {
                error = "RESAMPLE could not prepare " + pluginLabel(insert.pluginState) + ".";
                return false;
            }
            continue;
        }
        bank.assignProcessor(insert, offlineBpm);
    }
    return true;
}

void PadAuditionEngine::processOfflineInsertChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                                  juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                                  double tempo) const noexcept
{
    runInsertChain(bank, externalPluginInsertProcessor(), -1, chain, buffer, startSample, numSamples,
                   offlineTempo(tempo));
}

} // namespace nolk::audio
