#include "audio/engine/MixerInsertProcessorBank.h"

#include "audio/engine/MixerInsertDescriptor.h"

#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{
bool validProcessorIndex(int index) noexcept
{
    return index >= 0 && index < MixerInsertProcessorBank::processorCount;
}
} // namespace

MixerInsertProcessorBank::MixerInsertProcessorBank()
{
    processorType.fill(resetProcessorType);
}

bool MixerInsertProcessorBank::isPreparedFor(double sampleRate, int blockSize, int channels) const noexcept
{
    if (! prepared || preparedBlockSize != blockSize || preparedChannels != channels)
        return false;
    const double scale = std::max(std::abs(sampleRate), std::abs(preparedSampleRate));
    return preparedSampleRate == sampleRate
           || std::abs(preparedSampleRate - sampleRate) <= scale * std::numeric_limits<double>::epsilon();
}

void MixerInsertProcessorBank::prepareProcessors(double sampleRate, int blockSize, int channels)
{
    for (auto& processor : processors)
    {
        processor.prepare(sampleRate, blockSize, channels);
        // Any processor may become a delay later, on the audio thread, where it must not allocate.
        processor.ensureDelayHistoryCapacity(processor.getDelayHistoryLength());
    }
    clearProcessorIdentities();
    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;
    preparedChannels = channels;
    prepared = true;
}

void MixerInsertProcessorBank::forgetProcessors() noexcept
{
    clearProcessorIdentities();
    preparedSampleRate = 0.0;
    preparedBlockSize = 0;
    preparedChannels = 0;
    prepared = false;
}

void MixerInsertProcessorBank::clearProcessorIdentities() noexcept
{
    processorIdentity.fill(0);
    processorType.fill(resetProcessorType);
}

void MixerInsertProcessorBank::assignProcessor(const MixerInsertDescriptor& descriptor, double tempo) noexcept
{
    if (! validProcessorIndex(descriptor.processorIndex))
        return;
    const auto index = static_cast<std::size_t>(descriptor.processorIndex);
    auto& processor = processors[index];
    const auto type = static_cast<domain::InsertEffectType>(descriptor.effectType);
    const bool sameInsert = processorIdentity[index] == descriptor.identityKey;
    processor.setType(type);
    if (! sameInsert || processorType[index] != descriptor.effectType)
        processor.resetState();
    processorIdentity[index] = descriptor.identityKey;
    processorType[index] = descriptor.effectType;
    for (int parameter = 0; parameter < MixerInsertDescriptor::paramCount; ++parameter)
        processor.setParam(parameter, descriptor.params[static_cast<std::size_t>(parameter)]);
    processor.setTempo(tempo);
    processor.primeDelayHistory(); // already sized by prepareProcessors: allocates nothing here
}

void MixerInsertProcessorBank::applyParameters(const MixerInsertDescriptor& descriptor) noexcept
{
    if (! prepared || ! descriptor.isActive() || descriptor.externalPlugin != 0
        || ! validProcessorIndex(descriptor.processorIndex))
        return;
    auto& processor = processors[static_cast<std::size_t>(descriptor.processorIndex)];
    for (int parameter = 0; parameter < MixerInsertDescriptor::paramCount; ++parameter)
        processor.setParam(parameter, descriptor.params[static_cast<std::size_t>(parameter)]);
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
    latencyMapValid = false;
}

} // namespace nolk::audio
