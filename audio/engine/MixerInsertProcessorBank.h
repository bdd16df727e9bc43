#pragma once

#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <array>
#include <cstdint>

namespace nolk::audio
{

struct MixerInsertDescriptor;

// The 32 processors that run a routing's built-in inserts, indexed by the inserts'
// processorIndex, with what each one holds, and the latency map of the routing's hosted
// plug-in inserts. A processor that keeps the same insert (same identity key and type) keeps
// its running state across routing changes; one that gets another insert starts from reset.
//
// The engine owns one bank per routing slot (for preparing hosted plug-ins and their latency
// map on the publishing thread; their processors are never prepared), one whose processors the
// audio thread runs, and the pad resample render owns an offline one.
struct MixerInsertProcessorBank
{
    static constexpr int processorCount = 32;
    static constexpr std::uint8_t resetProcessorType = 2; // what a processor holding nothing is set to

    std::array<kvist::KvistEffectProcessor, processorCount> processors;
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

    // Whether the processors were prepared for exactly this format (the rate within one unit
    // of relative double precision).
    bool isPreparedFor(double sampleRate, int blockSize, int channels) const noexcept;
    // Prepares every processor for the format, with the memory every delay type needs, so
    // that later type changes never allocate; every processor then holds nothing. Allocates.
    void prepareProcessors(double sampleRate, int blockSize, int channels);
    // Every processor holds nothing any more and the format is forgotten, so the next
    // preparation prepares them again.
    void forgetProcessors() noexcept;
    void clearProcessorIdentities() noexcept;
    // Brings the descriptor's processor to its insert: a processor that holds the same insert
    // keeps its state (and is reset only when its type changed), any other starts from reset.
    // Never allocates once the processors are prepared.
    void assignProcessor(const MixerInsertDescriptor& descriptor, double tempo) noexcept;
    // Pushes the five parameters of a built-in insert to its processor, which glides to them.
    void applyParameters(const MixerInsertDescriptor& descriptor) noexcept;
    // The latency map all zero and not valid.
    void clearLatencyMap() noexcept;
};

} // namespace nolk::audio
