/*
 * Runs the mixer's insert chains in place and works out how long each source and bus must be
 * delayed so that hosted plug-in latency leaves them in step. A routing goes through prepareBank
 * on both sides: on the publishing thread for its slot's bank, where hosted plug-ins may be
 * prepared, and in adopt on the audio thread, where delivered processors take their inserts. With
 * a usable format, both passes end by rebuilding the latency map the delay queries subtract from.
 * beginBlock has to come before processChain and those queries, which do nothing or give 0 without
 * a block bank. The offline pair runs the same chain code on a bank the caller supplies.
 */
#include "audio/engine/MixerInsertStage.h"

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PublishedMixerRouting.h"
#include "domain/InsertEffectType.h"
#include "sequencer/realtime/SequencerTransport.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Channels past the eighth are left as they are: the inserts neither read nor write them.
constexpr int maximumInsertChannels = 8;
constexpr double offlineDefaultTempo = 120.0;
// Tied to what a delay line can hold, so that no delay asked for here is longer than the lines can
// give.
constexpr int maximumInsertLatency = MixerDelayCompensation::maximumDelaySamples;

// Zero, negative and NaN tempos all fail the comparison and become 120; any positive tempo is
// kept.
double offlineTempo(double tempo) noexcept
{
    return tempo > 0.0 ? tempo : offlineDefaultTempo;
}

int clampedInsertLatency(int samples) noexcept
{
    return std::clamp(samples, 0, maximumInsertLatency);
}

// An index past the end reads as no latency, so the strip is then treated like one without hosted
// inserts and gets the full compensation rather than an out-of-bounds read.
template <typename Latencies>
int insertLatencyAt(const Latencies& latencies, std::size_t index) noexcept
{
    return index < latencies.size() ? latencies[index] : 0;
}

// Runs the first 32 inserts of the chain in order, in place, over the first 8 channels of the
// range. A built-in insert whose control sits where it does nothing is skipped once its
// parameters have settled. Returns how many built-in inserts reset themselves because the
// block left them holding a non-finite value.
int runInsertChain(MixerInsertProcessorBank& bank, ExternalPluginInsertProcessor* host, int hostBankIndex,
                   const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                   int numSamples, double tempo) noexcept
{
    if (! bank.prepared || numSamples <= 0 || chain.count <= 0 || buffer.getNumChannels() <= 0)
        return 0;
    if (startSample < 0 || startSample >= buffer.getNumSamples())
        return 0;
    // A range that runs past the end is cut, not refused: start 500 with 64 samples in a buffer of
    // 512 processes 12.
    numSamples = std::min(numSamples, buffer.getNumSamples() - startSample);

    // Refers to the buffer's own memory: no copy, no allocation below 32 channels.
    const int channels = std::min(buffer.getNumChannels(), maximumInsertChannels);
    juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, startSample, numSamples);

    // A silent bus stays silent through every built-in insert whose tails have rung out: those
    // only move their clocks on, exactly as processing the silence would, and cost nothing more.
    bool silent = kvist::dsp::isSilent(view.getArrayOfReadPointers(), channels, numSamples);
    int nonFiniteResets = 0;
    const int count = chain.readableCount();
    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        // The index is checked before it reaches the bank or the host, so a descriptor without a
        // valid one is passed over and the signal goes on to the next insert.
        if (! insert.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(insert.processorIndex))
            continue;
        if (insert.externalPlugin != 0)
        {
            // Without a host the signal passes unchanged, and a silent range stays marked silent
            // for the inserts after it.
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
        // Only the first parameter decides neutrality. A control just moved to its neutral
        // position still runs while the processor glides there, since stopping at once would cut
        // the glide short.
        if (! domain::isNeutralInsertEffectControl(type, insert.params[0]) || processor->isSmoothingActive())
        {
            processor->setTempo(tempo);
            // Both conditions matter: with silent input but a tail still sounding, skipping would
            // cut off an echo or reverb.
            if (silent && processor->isRungOut(numSamples))
            {
                processor->skipSilence(numSamples);
                continue;
            }
            if (! processor->process(view))
                ++nonFiniteResets;
            // The output is not measured again, so it counts as signal for the rest of the chain.
            silent = false;
        }
    }
    return nonFiniteResets;
}

// Falls back from the descriptive name to the plain name to a fixed text, so the error message it
// goes into always names something; names of blanks only count as empty.
juce::String pluginLabel(const domain::ExternalPluginInsertState& plugin)
{
    const auto descriptive = juce::String(plugin.descriptiveName).trim();
    if (descriptive.isNotEmpty())
        return descriptive;
    const auto name = juce::String(plugin.name).trim();
    return name.isNotEmpty() ? name : juce::String("external plugin");
}
} // namespace

// The banks start without processors and no host is set, so until a preparation and a beginBlock
// with a routing the stage passes audio through and reports no delay.
MixerInsertStage::MixerInsertStage(const sequencer::SequencerTransport& tempoSource)
    : transport(tempoSource),
      slotBanks { std::make_unique<MixerInsertProcessorBank>(), std::make_unique<MixerInsertProcessorBank>(),
                  std::make_unique<MixerInsertProcessorBank>() },
      audioSideBank(std::make_unique<MixerInsertProcessorBank>())
{
}

MixerInsertStage::~MixerInsertStage() = default;

// Publishing thread --------------------------------------------------------------------------

void MixerInsertStage::prepareSlotBank(int slot, const MixerRoutingSnapshot& routing, const Format& format,
                                       bool prepareExternal)
{
    // at() throws for a slot outside 0..2; a negative slot turns into a huge index and throws too.
    // The DSP flag is false, which is what keeps processors out of the slot banks.
    prepareBank(*slotBanks.at(static_cast<std::size_t>(slot)), slot, routing, format, false, prepareExternal);
}

// Into a slot the audio thread does not hold. Whatever the slot's previous publication left
// there (skipped, refused or given back) is freed first.
void MixerInsertStage::deliver(PublishedMixerRouting& published, std::uint64_t takenPublication)
{
    // Both calls compare against the publication last taken, so the publication's own number and
    // its routing must be filled in before this runs.
    delayLines.deliver(published.delayLines, MixerDelayCompensation::linesNeeded(published.routing),
                       published.publication, takenPublication);
    audioSideBank->deliverProcessors(published.insertProcessors,
                                     MixerInsertProcessorBank::processorsNeeded(published.routing),
                                     published.publication, takenPublication);
}

// Brings one bank to a routing. prepareDsp covers the built-in processors and prepareExternal the
// hosted plug-ins; the audio thread must pass false for the second, as loading may block.
void MixerInsertStage::prepareBank(MixerInsertProcessorBank& bank, int bankIndex, const MixerRoutingSnapshot& routing,
                                   const Format& format, bool prepareDsp, bool prepareExternal)
{
    if (bankIndex < 0)
        return;
    // Set before any descriptor is prepared, because the host is addressed by this index both when
    // preparing a plug-in and when asked for its latency.
    bank.bankIndex = bankIndex;

    // Without a usable format nothing can run: the map is marked invalid, which makes the source
    // and bus delays read 0, and the reported total drops to 0 with it.
    if (format.channels <= 0 || format.blockSize <= 0)
    {
        if (prepareDsp)
            bank.prepared = false;
        bank.latencyMapValid = false;
        bank.pdcSamples = 0;
        pdcTotal.store(0, std::memory_order_relaxed);
        return;
    }

    // The allocating branch. adopt passes prepareDsp only when the bank already matches the
    // format, so the audio thread never enters it; a new caller on that thread must keep to the
    // same rule.
    if (prepareDsp && ! bank.isPreparedFor(format.sampleRate, format.blockSize, format.channels))
        bank.prepareProcessors(format.sampleRate, format.blockSize, format.channels,
                               MixerInsertProcessorBank::processorsNeeded(routing));

    forEachInsertChain(routing, [&](const MixerInsertChainSnapshot& chain) {
        const int count = chain.readableCount();
        for (int position = 0; position < count; ++position)
            prepareDescriptor(bank, chain.inserts[static_cast<std::size_t>(position)], format, prepareDsp,
                              prepareExternal);
    });

    auto* plugins = currentHost();
    if (prepareExternal && plugins != nullptr)
    {
        const int trackCount = routing.readableAudioTrackRouteCount();
        for (int track = 0; track < trackCount; ++track)
        {
            // Instruments are hosted plug-ins too but sit outside the insert chains, so the walk
            // above does not reach them. A track without an instrument id or a valid plug-in is
            // left out.
            const auto& route = routing.audioTrackRoutes[static_cast<std::size_t>(track)];
            if (! route.instrumentId.empty() && route.instrumentPlugin.isValid())
                plugins->prepareExternalInstrument(route.instrumentId, route.instrumentPlugin, format.sampleRate,
                                                   std::max(1, format.blockSize), std::max(1, format.channels));
        }
    }

    // Last, because the host is asked for the latencies of plug-ins that the steps above may only
    // just have prepared.
    rebuildLatencyMap(bank, routing);
}

void MixerInsertStage::prepareDescriptor(MixerInsertProcessorBank& bank, const MixerInsertDescriptor& descriptor,
                                         const Format& format, bool prepareDsp, bool prepareExternal)
{
    if (! descriptor.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(descriptor.processorIndex))
        return;
    if (descriptor.externalPlugin != 0)
    {
        auto* plugins = currentHost();
        // A plug-in that fails to load is the host's to report; until then it passes the signal.
        if (prepareExternal && plugins != nullptr)
            plugins->prepareExternalPluginInsert(bank.bankIndex, descriptor.processorIndex, descriptor.effectId,
                                                 descriptor.pluginState, descriptor.identityKey, format.sampleRate,
                                                 format.blockSize, format.channels);
        // Returns whether or not the plug-in was prepared: a hosted insert never takes one of the
        // bank's own processors.
        return;
    }
    // An unprepared bank is left alone here, so its inserts get assigned on a later pass, after
    // preparation.
    if (prepareDsp && bank.prepared)
        bank.assignProcessor(descriptor, transport.getTempoBpm());
}

// Latency map --------------------------------------------------------------------------------

int MixerInsertStage::chainLatency(const MixerInsertProcessorBank& bank,
                                   const MixerInsertChainSnapshot& chain) const noexcept
{
    auto* plugins = currentHost();
    int total = 0;
    const int count = chain.readableCount();
    // Only active hosted inserts add latency; built-in ones count as none. Each addend and the
    // running sum are held to the limit, so the sum cannot overflow, and the loop stops once the
    // limit is reached.
    for (int position = 0; position < count && total < maximumInsertLatency; ++position)
    {
        const auto& descriptor = chain.inserts[static_cast<std::size_t>(position)];
        if (plugins == nullptr || ! descriptor.isActive() || descriptor.externalPlugin == 0
            || descriptor.processorIndex < 0)
            continue;
        const int own = clampedInsertLatency(
            plugins->externalPluginLatencySamples(bank.bankIndex, descriptor.processorIndex, descriptor.effectId));
        total = std::min(total + own, maximumInsertLatency);
    }
    return total;
}

void MixerInsertStage::rebuildLatencyMap(MixerInsertProcessorBank& bank, const MixerRoutingSnapshot& routing) noexcept
{
    // The maxima below are gathered with std::max onto the bank's own fields, so they must start
    // from zero or an earlier routing's larger value would stick. Tracks past the readable count
    // also keep the zero set here.
    bank.clearLatencyMap();

    for (std::size_t pad = 0; pad < bank.padLatencies.size(); ++pad)
    {
        const auto& padRoute = routing.padRoutes[pad];
        bank.padLatencies[pad] = chainLatency(bank, padRoute.route.inserts);
        // A pad that is not routed has its latency recorded but does not raise the maximum, as
        // otherwise an unused pad with a slow plug-in would delay all the others.
        if (padRoute.isRouted())
            bank.maxSourceLatency = std::max(bank.maxSourceLatency, bank.padLatencies[pad]);
    }

    const auto trackCount = static_cast<std::size_t>(routing.readableAudioTrackRouteCount());
    for (std::size_t track = 0; track < trackCount; ++track)
    {
        const auto& trackRoute = routing.audioTrackRoutes[track];
        bank.trackLatencies[track] = chainLatency(bank, trackRoute.route.inserts);
        if (! trackRoute.isEmpty())
            bank.maxSourceLatency = std::max(bank.maxSourceLatency, bank.trackLatencies[track]);
    }

    for (std::size_t group = 0; group < bank.groupLatencies.size(); ++group)
    {
        bank.groupLatencies[group] = chainLatency(bank, routing.groupRoutes[group].inserts);
        bank.maxBusLatency = std::max(bank.maxBusLatency, bank.groupLatencies[group]);
    }

    bank.sendLatencies[0] = chainLatency(bank, routing.sendARoute.inserts);
    bank.sendLatencies[1] = chainLatency(bank, routing.sendBRoute.inserts);
    // Sends and groups share one maximum, so a send return is kept in step with the groups as well
    // as with the other send.
    bank.maxBusLatency = std::max({ bank.maxBusLatency, bank.sendLatencies[0], bank.sendLatencies[1] });

    bank.masterLatency = chainLatency(bank, routing.masterRoute.inserts);
    // The three stages follow one another, so their latencies add: a slowest source of 100, a
    // slowest bus of 64 and a master of 10 samples give 174, if the limit allows that much.
    bank.pdcSamples = clampedInsertLatency(bank.masterLatency + bank.maxSourceLatency + bank.maxBusLatency);

    const auto* plugins = currentHost();
    bank.latencyRevision = plugins != nullptr ? plugins->externalPluginLatencyRevision() : 0;
    bank.latencyMapValid = true;
    // Relaxed is enough: readers take this one number by itself and infer nothing from it about
    // other memory.
    pdcTotal.store(bank.pdcSamples, std::memory_order_relaxed);
}

// Audio thread -------------------------------------------------------------------------------

// Processors that keep their insert keep their state, others start from reset; the bank's own
// record of what each processor holds decides, as the slot of the routing applied before may
// be rewritten by the publisher meanwhile. Processors are never prepared for a new format here.
bool MixerInsertStage::adopt(PublishedMixerRouting& published, const Format& format) noexcept
{
    // Deliveries come first, so that the processors a new routing needs are in the bank when
    // prepareBank assigns inserts to them.
    delayLines.adopt(published.delayLines);
    audioSideBank->adoptProcessors(published.insertProcessors);

    auto& bank = *audioSideBank;
    // Both values are read before prepareBank overwrites them in the same bank; they are what
    // tells below whether the compensation moved.
    const int pdcBefore = bank.pdcSamples;
    const auto revisionBefore = bank.latencyRevision;
    // With a format that does not match, the flag is false and no insert is assigned: the latency
    // map still follows the routing, while making processors is left to prepareForGraph.
    const bool processorsReady = bank.isPreparedFor(format.sampleRate, format.blockSize, format.channels);
    prepareBank(bank, 0, published.routing, format, processorsReady, false);
    if (bank.pdcSamples == pdcBefore && bank.latencyRevision == revisionBefore)
        return false;
    // What the lines hold was delayed by the earlier amounts, so it is dropped instead of being
    // played out at the wrong time.
    delayLines.reset();
    return true;
}

void MixerInsertStage::beginBlock(bool withRouting) noexcept
{
    blockBank = withRouting ? audioSideBank.get() : nullptr;
    // With no routing there is nothing to compensate, so the reported total must not keep the last
    // routing's figure.
    if (! withRouting)
        pdcTotal.store(0, std::memory_order_relaxed);
}

bool MixerInsertStage::refreshLatencyMap(const MixerRoutingSnapshot& routing) noexcept
{
    if (blockBank == nullptr || ! blockBank->prepared)
        return false;
    const auto* plugins = currentHost();
    const std::uint64_t revision = plugins != nullptr ? plugins->externalPluginLatencyRevision() : 0;
    auto& bank = *blockBank;
    // The usual way out: a valid map at the host's current revision costs one comparison per call
    // and no walk over the chains.
    if (bank.latencyMapValid && bank.latencyRevision == revision)
        return false;

    const int pdcBefore = bank.pdcSamples;
    const auto revisionBefore = bank.latencyRevision;
    rebuildLatencyMap(bank, routing);
    // A new revision counts as a change even when the total is equal, since latency may have moved
    // between strips: one pad going from 100 to 0 while another goes from 0 to 100 leaves the
    // total as it was.
    if (bank.pdcSamples == pdcBefore && revision == revisionBefore)
        return false;
    delayLines.reset();
    return true;
}

void MixerInsertStage::processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer,
                                    int startSample, int numSamples) noexcept
{
    // The tempo is read for each chain as it runs, and the resets add up until takeNonFiniteResets
    // collects them on this same thread.
    if (blockBank != nullptr)
        nonFiniteResetCount += static_cast<std::uint64_t>(runInsertChain(
            *blockBank, currentHost(), blockBank->bankIndex, chain, buffer, startSample, numSamples,
            transport.getTempoBpm()));
}

int MixerInsertStage::sourceDelay(std::size_t index, bool isAudioTrack) const noexcept
{
    return blockBank != nullptr ? sourceDelay(*blockBank, index, isAudioTrack) : 0;
}

int MixerInsertStage::groupSendDelay(std::size_t index, bool isSend) const noexcept
{
    return blockBank != nullptr ? groupSendDelay(*blockBank, index, isSend) : 0;
}

int MixerInsertStage::trackAlignmentDelay() const noexcept
{
    // The whole bus maximum, which under a valid map is also what groupSendDelay gives a bus
    // without hosted latency of its own.
    return blockBank != nullptr ? clampedInsertLatency(blockBank->maxBusLatency) : 0;
}

int MixerInsertStage::sourceDelay(const MixerInsertProcessorBank& bank, std::size_t index, bool isAudioTrack) noexcept
{
    if (! bank.latencyMapValid)
        return 0;
    const int own =
        isAudioTrack ? insertLatencyAt(bank.trackLatencies, index) : insertLatencyAt(bank.padLatencies, index);
    // With a largest source latency of 100, a pad whose plug-ins take 30 waits 70 and the slowest
    // pad waits 0. An unrouted pad may have more than the maximum; the clamp turns that negative
    // difference into 0.
    return clampedInsertLatency(bank.maxSourceLatency - own);
}

int MixerInsertStage::groupSendDelay(const MixerInsertProcessorBank& bank, std::size_t index, bool isSend) noexcept
{
    if (! bank.latencyMapValid)
        return 0;
    // For sends, index 0 is A and 1 is B. With a bus maximum of 64, a send B that takes 20 is
    // delayed by 44.
    const int own = isSend ? insertLatencyAt(bank.sendLatencies, index) : insertLatencyAt(bank.groupLatencies, index);
    return clampedInsertLatency(bank.maxBusLatency - own);
}

// While no block renders ---------------------------------------------------------------------

void MixerInsertStage::prepareDelayLines(const Format& format, const MixerRoutingSnapshot& latest)
{
    delayLines.prepare(format.channels, format.blockSize, MixerDelayCompensation::linesNeeded(latest));
}

bool MixerInsertStage::prepareForGraph(const SlotRoutings& slotRoutings, const MixerRoutingSnapshot& latest,
                                       const Format& format)
{
    if (auto* plugins = currentHost())
        plugins->resetExternalPluginProcessMetrics();
    // The slots go first because only they prepare hosted plug-ins; the audio bank's map is built
    // after them from what the host then reports, and its total is the one left published. Every
    // routing pointer must be set, as each is dereferenced.
    for (std::size_t slot = 0; slot < slotBanks.size(); ++slot)
        prepareBank(*slotBanks[slot], static_cast<int>(slot), *slotRoutings[slot], format, false, true);
    // Has to be asked before prepareBank, which brings the bank to this format and would make the
    // answer false afterwards.
    const bool remade = ! audioSideBank->isPreparedFor(format.sampleRate, format.blockSize, format.channels);
    prepareBank(*audioSideBank, 0, latest, format, true, false);
    return remade;
}

void MixerInsertStage::release()
{
    if (auto* plugins = currentHost())
        plugins->releaseExternalPluginInserts();
    for (auto& bank : slotBanks)
        bank->prepared = false;
    audioSideBank->forgetProcessors();
    // The audio bank no longer has processors to run, so chains pass through until beginBlock
    // picks a bank again.
    blockBank = nullptr;
}

// Offline ------------------------------------------------------------------------------------

bool MixerInsertStage::prepareOfflineBank(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                          double sampleRate, int blockSize, int channels, double tempo,
                                          juce::String& error) const
{
    auto* plugins = currentHost();
    const int count = chain.readableCount();
    // A first pass that only looks for hosted inserts, so that a missing host is reported before
    // any processor is allocated or plug-in prepared.
    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        if (insert.isActive() && insert.externalPlugin != 0 && plugins == nullptr)
        {
            error = "RESAMPLE needs an external plugin host to print this pad's external plugin inserts.";
            return false;
        }
    }

    // The index -1 tells the host these are the offline instances, apart from those of slots 0 to
    // 2; processOfflineChain must use the same one to reach them.
    bank.bankIndex = -1;
    // Made without asking whether the bank already fits the format, so each print starts from
    // processors that hold nothing and no earlier tail leaks into it.
    bank.prepareProcessors(sampleRate, blockSize, channels, MixerInsertProcessorBank::processorsNeeded(chain));
    const double offlineBpm = offlineTempo(tempo);

    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        if (! insert.isActive() || ! MixerInsertProcessorBank::isProcessorIndex(insert.processorIndex))
            continue;
        if (insert.externalPlugin != 0)
        {
            // The host pointer needs no check: the first pass has refused every chain with an
            // active hosted insert and no host, and the same local pointer is used here.
            if (! plugins->prepareExternalPluginInsert(-1, insert.processorIndex, insert.effectId, insert.pluginState,
                                                       insert.identityKey, sampleRate, blockSize, channels))
            {
                error = "RESAMPLE could not prepare " + pluginLabel(insert.pluginState) + ".";
                // The inserts before this one are already prepared at this point, but the chain is
                // incomplete, so the caller must not run it after false.
                return false;
            }
            continue;
        }
        bank.assignProcessor(insert, offlineBpm);
    }
    return true;
}

void MixerInsertStage::processOfflineChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                           juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                           double tempo) const noexcept
{
    // The count of resets is dropped, because the stage's counter belongs to the audio thread and
    // this runs on another. The tempo gets the same fallback as in preparation, so both agree for
    // the same input.
    runInsertChain(bank, currentHost(), -1, chain, buffer, startSample, numSamples, offlineTempo(tempo));
}

} // namespace nolk::audio
