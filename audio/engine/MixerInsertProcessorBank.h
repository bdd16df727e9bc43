#pragma once

#include "audio/effects/kvist/KvistEffectProcessor.h"
#include "audio/engine/RoutingResourceTable.h"

#include <array>
#include <cstdint>

namespace nolk::audio
{

struct MixerInsertChainSnapshot;
struct MixerInsertDescriptor;
struct MixerRoutingSnapshot;

// The processors that run a routing's built-in inserts, indexed by the inserts'
// processorIndex (0..31), with what each one holds, and the latency map of the routing's hosted
// plug-in inserts. Only the indices a routing's built-in inserts use have a processor, with only
// the memory its effect type needs (a delay's seconds of history, a reverb's lines): a change
// of type that needs other memory brings a new processor with the next publication. A processor that keeps the same insert (same identity key and type)
// keeps its running state across routing changes; one that gets another insert starts from
// reset.
//
// The engine owns one bank per routing slot (for preparing hosted plug-ins and their latency
// map on the publishing thread; these never have processors), one whose processors the audio
// thread runs (they come and go with the routing publications: see RoutingResourceTable), and
// the pad resample render owns an offline one.
struct MixerInsertProcessorBank
{
    static constexpr int processorCount = 32;
    static constexpr bool isProcessorIndex(int index) noexcept { return index >= 0 && index < processorCount; }
    static constexpr std::uint8_t resetProcessorType = 2; // what a processor holding nothing is set to

    using Processors = RoutingResourceTable<kvist::KvistEffectProcessor, processorCount>;
    using ProcessorDelivery = Processors::Delivery;
    // The indices a routing's built-in inserts use, and the memory each one's effect type needs.
    struct ProcessorNeeds
    {
        Processors::Needs indices;
        Processors::Kinds memory {};
    };

    Processors processors;
    std::array<std::uint64_t, processorCount> processorIdentity {}; // the key last applied; 0 none
    std::array<std::uint8_t, processorCount> processorType {};      // the type last applied

    // Latency map, samples.
    std::array<std::int32_t, 128> padLatencies {};
    std::array<std::int32_t, 8> groupLatencies {};
    std::array<std::int32_t, 64> trackLatencies {};
    std::array<std::int32_t, 2> sendLatencies {}; // A, B

    double preparedSampleRate { 0.0 };
    std::int32_t preparedBlockSize { 0 };
    std::int32_t preparedChannels { 0 };
    std::int32_t bankIndex { 0 }; // what the plug-in host is told: slot 0..2, 0 for the audio bank, -1 offline

    std::int32_t masterLatency { 0 };
    std::int32_t maxSourceLatency { 0 };
    std::int32_t maxBusLatency { 0 };
    std::int32_t pdcSamples { 0 };
    std::uint64_t latencyRevision { 0 }; // the host's revision when the map was built
    bool latencyMapValid { false };
    bool prepared { false };

    MixerInsertProcessorBank();

    // The processor indices the built-in inserts of a routing or of one chain use.
    static ProcessorNeeds processorsNeeded(const MixerRoutingSnapshot& routing) noexcept;
    static ProcessorNeeds processorsNeeded(const MixerInsertChainSnapshot& chain) noexcept;

    // The processor at the index, when it has one.
    kvist::KvistEffectProcessor* processor(int index) const noexcept;

    // Whether the bank was prepared for exactly this format (the rate within one unit of
    // relative double precision).
    bool isPreparedFor(double sampleRate, int blockSize, int channels) const noexcept;
    // While no block renders: a processor for each needed index, prepared for the format with
    // the memory its insert's effect type needs, each holding nothing. Allocates.
    void prepareProcessors(double sampleRate, int blockSize, int channels, const ProcessorNeeds& needed);
    // Publishing thread: the processors the publication's routing needs that the audio side may
    // lack, prepared for the bank's format; nothing while the bank is not prepared.
    void deliverProcessors(ProcessorDelivery& delivery, const ProcessorNeeds& needed, std::uint64_t publication,
                           std::uint64_t taken);
    // Audio thread, once per publication taken: a processor that came or went holds nothing.
    void adoptProcessors(ProcessorDelivery& delivery) noexcept;
    // While no block renders: no processors, and the format is forgotten, so the next
    // preparation prepares again.
    void forgetProcessors();
    void clearProcessorIdentities() noexcept;
    // Brings the descriptor's processor to its insert: a processor that holds the same insert
    // keeps its state (and is reset only when its type changed), any other starts from reset.
    // Never allocates once the processor is prepared.
    void assignProcessor(const MixerInsertDescriptor& descriptor, double tempo) noexcept;
    // Pushes the five parameters of a built-in insert to its processor, which glides to them.
    void applyParameters(const MixerInsertDescriptor& descriptor) noexcept;
    // The latency map all zero and not valid.
    void clearLatencyMap() noexcept;

private:
    std::unique_ptr<kvist::KvistEffectProcessor> makeProcessor(std::uint8_t memory) const;
    void forgetProcessorIdentity(std::size_t index) noexcept;
};

} // namespace nolk::audio
