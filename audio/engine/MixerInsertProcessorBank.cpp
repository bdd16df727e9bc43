/*
 * Keeps the built-in insert processors by index and decides when one may carry its state on to a
 * new routing. A routing is first scanned for the indices and memory it needs; processors are then
 * made in the prepared format, either rebuilt in place or put in a delivery that is adopted later.
 * Assigning a descriptor afterwards compares its key and type with those recorded for that index,
 * and resets the processor if either differs. Whatever replaces a processor must therefore also
 * clear its record.
 */
#include "audio/engine/MixerInsertProcessorBank.h"

#include "audio/engine/MixerInsertDescriptor.h"
#include "audio/engine/MixerRoutingSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{
// Adds to the needs gathered so far, so one set can collect every chain of a routing. If two
// inserts shared an index, the later one's memory need would stand.
void addBuiltInInserts(MixerInsertProcessorBank::ProcessorNeeds& needed, const MixerInsertChainSnapshot& chain) noexcept
{
    const int count = chain.readableCount();
    for (int position = 0; position < count; ++position)
    {
        const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
        // The index is tested before it is cast: the default of -1 would otherwise become a huge
        // array position. Hosted plug-ins get no processor here.
        if (insert.isActive() && insert.externalPlugin == 0 && MixerInsertProcessorBank::isProcessorIndex(insert.processorIndex))
        {
            const auto index = static_cast<std::size_t>(insert.processorIndex);
            needed.indices.set(index);
            needed.memory[index] = static_cast<std::uint8_t>(kvist::KvistEffectProcessor::memoryNeededBy(
                static_cast<domain::InsertEffectType>(insert.effectType)));
        }
    }
}
} // namespace

MixerInsertProcessorBank::MixerInsertProcessorBank()
{
    processorType.fill(resetProcessorType);
}

MixerInsertProcessorBank::ProcessorNeeds MixerInsertProcessorBank::processorsNeeded(
    const MixerRoutingSnapshot& routing) noexcept
{
    ProcessorNeeds needed;
    forEachInsertChain(routing, [&needed](const MixerInsertChainSnapshot& chain) { addBuiltInInserts(needed, chain); });
    return needed;
}

MixerInsertProcessorBank::ProcessorNeeds MixerInsertProcessorBank::processorsNeeded(
    const MixerInsertChainSnapshot& chain) noexcept
{
    ProcessorNeeds needed;
    addBuiltInInserts(needed, chain);
    return needed;
}

kvist::KvistEffectProcessor* MixerInsertProcessorBank::processor(int index) const noexcept
{
    // An index out of range, such as the default -1, gives null, which callers must test for.
    return isProcessorIndex(index) ? processors.get(static_cast<std::size_t>(index)) : nullptr;
}

bool MixerInsertProcessorBank::isPreparedFor(double sampleRate, int blockSize, int channels) const noexcept
{
    if (! prepared || preparedBlockSize != blockSize || preparedChannels != channels)
        return false;
    // Block size and channels must match exactly, but the rate may differ by one epsilon relative
    // to the larger rate: at 48000 that is about 1e-11, enough for rounding but not for a real
    // rate change.
    const double scale = std::max(std::abs(sampleRate), std::abs(preparedSampleRate));
    return preparedSampleRate == sampleRate
           || std::abs(preparedSampleRate - sampleRate) <= scale * std::numeric_limits<double>::epsilon();
}

std::unique_ptr<kvist::KvistEffectProcessor> MixerInsertProcessorBank::makeProcessor(std::uint8_t memory) const
{
    auto made = std::make_unique<kvist::KvistEffectProcessor>();
    // Uses the stored format, so the prepared fields must be set before this is called.
    made->prepare(preparedSampleRate, preparedBlockSize, preparedChannels, static_cast<kvist::KvistEffectMemory>(memory));
    return made;
}

void MixerInsertProcessorBank::prepareProcessors(double sampleRate, int blockSize, int channels,
                                                 const ProcessorNeeds& needed)
{
    // The format is stored before the rebuild because makeProcessor reads it while the processors
    // are being made.
    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;
    preparedChannels = channels;
    prepared = true;
    processors.rebuild(needed.indices, needed.memory,
                       [this, &needed](std::size_t index) { return makeProcessor(needed.memory[index]); });
    clearProcessorIdentities();
}

void MixerInsertProcessorBank::deliverProcessors(ProcessorDelivery& delivery, const ProcessorNeeds& needed,
                                                 std::uint64_t publication, std::uint64_t taken)
{
    // Without a prepared format there is nothing valid to make processors for, so the delivery is
    // emptied rather than left with earlier contents.
    if (! prepared)
    {
        Processors::empty(delivery);
        return;
    }
    processors.deliver(delivery, needed.indices, needed.memory, publication, taken,
                       [this, &needed](std::size_t index) { return makeProcessor(needed.memory[index]); });
}

void MixerInsertProcessorBank::adoptProcessors(ProcessorDelivery& delivery) noexcept
{
    const auto changed = processors.adopt(delivery);
    // A changed index no longer holds the processor its record describes. Forgetting the record
    // makes the next assignment reset the newcomer, even when the insert itself is the same.
    for (std::size_t index = 0; index < changed.size(); ++index)
        if (changed[index])
            forgetProcessorIdentity(index);
}

void MixerInsertProcessorBank::forgetProcessors()
{
    // Nothing is needed, so the rebuild gets an empty index set and a maker that yields null.
    processors.rebuild({}, [](std::size_t) { return std::unique_ptr<kvist::KvistEffectProcessor> {}; });
    clearProcessorIdentities();
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    preparedChannels = 0;
    prepared = false;
}

void MixerInsertProcessorBank::clearProcessorIdentities() noexcept
{
    // Keys from mixerInsertIdentityKey are never 0, so a cleared record matches none of them.
    processorIdentity.fill(0);
    processorType.fill(resetProcessorType);
}

void MixerInsertProcessorBank::forgetProcessorIdentity(std::size_t index) noexcept
{
    processorIdentity[index] = 0;
    processorType[index] = resetProcessorType;
}

void MixerInsertProcessorBank::assignProcessor(const MixerInsertDescriptor& descriptor, double tempo) noexcept
{
    auto* assigned = processor(descriptor.processorIndex);
    if (assigned == nullptr)
        return;
    const auto index = static_cast<std::size_t>(descriptor.processorIndex);
    const auto type = static_cast<domain::InsertEffectType>(descriptor.effectType);
    // Compared before the record is overwritten below. A processor recorded with key 7 keeps its
    // state when key 7 returns with the same type; key 8, or key 7 with another type, resets it.
    const bool sameInsert = processorIdentity[index] == descriptor.identityKey;
    assigned->setType(type);
    if (! sameInsert || processorType[index] != descriptor.effectType)
        assigned->resetState();
    processorIdentity[index] = descriptor.identityKey;
    processorType[index] = descriptor.effectType;
    for (int parameter = 0; parameter < MixerInsertDescriptor::paramCount; ++parameter)
        assigned->setParam(parameter, descriptor.params[static_cast<std::size_t>(parameter)]);
    assigned->setTempo(tempo);
    assigned->primeDelayHistory(); // already sized when the processor was made: allocates nothing here
}

void MixerInsertProcessorBank::applyParameters(const MixerInsertDescriptor& descriptor) noexcept
{
    // Sends parameter values only: type, tempo, state and the recorded identity stay as the last
    // assignment left them, so the insert must already have been assigned to this processor.
    if (! prepared || ! descriptor.isActive() || descriptor.externalPlugin != 0)
        return;
    auto* target = processor(descriptor.processorIndex);
    if (target == nullptr)
        return;
    for (int parameter = 0; parameter < MixerInsertDescriptor::paramCount; ++parameter)
        target->setParam(parameter, descriptor.params[static_cast<std::size_t>(parameter)]);
}

void MixerInsertProcessorBank::clearLatencyMap() noexcept
{
    padLatencies.fill(0);
    groupLatencies.fill(0);
    trackLatencies.fill(0);
    sendLatencies.fill(0);
    masterLatency = 0;
    maxSourceLatency = 0;
    maxBusLatency = 0;
    pdcSamples = 0;
    // The flag goes down with the values, so these zeros can be told from a valid map whose
    // latencies happen to be zero.
    latencyMapValid = false;
}

} // namespace nolk::audio
