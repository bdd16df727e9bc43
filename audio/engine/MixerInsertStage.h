#pragma once

#include "audio/engine/AudioProcessingFormat.h"
#include "audio/engine/MixerDelayCompensation.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/MixerStripInserts.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace juce
{
template <typename>
class AudioBuffer;
class String;
}

namespace nolk::sequencer
{
class SequencerTransport;
}

namespace nolk::audio
{

class ExternalPluginInsertProcessor;
class MixerInsertStageTestAccess;
struct PublishedMixerRouting;

// The mixer's insert chains and their plug-in delay compensation: one bank per routing slot
// (for the hosted plug-ins and latency map of that slot, on the publishing thread), the bank
// whose processors the audio thread brings to each new routing and runs, the hosted plug-ins
// behind the host interface, and the delay lines that keep strips in step when those add
// latency.
//
// Sources (pads and audio tracks) are delayed to the largest source latency, buses (groups
// and send returns) to the largest bus latency, so every path to the master takes the same
// time; the master chain's latency only adds to the reported total.
//
// Threads: the host is set on the message thread while no block renders; preparing external
// inserts may block and is never done on the audio thread, nor is preparing processors for a
// new format. Everything under "Audio thread" runs on the rendering thread.
class MixerInsertStage final : public MixerStripInserts
{
public:
    // The routing each of the handover's three slots holds.
    using SlotRoutings = std::array<const MixerRoutingSnapshot*, 3>;

    // The buses' format the banks are prepared for.
    using Format = AudioProcessingFormat;

    // Chains run at the transport's tempo, read as each runs.
    explicit MixerInsertStage(const sequencer::SequencerTransport& tempoSource);
    ~MixerInsertStage() override;

    MixerInsertStage(const MixerInsertStage&) = delete;
    MixerInsertStage& operator=(const MixerInsertStage&) = delete;

    // Not owned. Without one, hosted inserts pass the signal unchanged and report no latency.
    void setHost(ExternalPluginInsertProcessor* processor) noexcept
    {
        host.store(processor, std::memory_order_release);
    }
    ExternalPluginInsertProcessor* currentHost() const noexcept { return host.load(std::memory_order_acquire); }
    // Any thread: the latency the hosted plug-ins add in total, master chain included.
    int delayCompensationSamples() const noexcept { return pdcTotal.load(std::memory_order_relaxed); }

    // Publishing thread --------------------------------------------------------------------
    // The slot's bank takes the routing's hosted plug-ins (prepared with prepareExternal) and
    // rebuilds its latency map.
    void prepareSlotBank(int slot, const MixerRoutingSnapshot& routing, const Format& format, bool prepareExternal);
    // Fills the publication with the delay lines and processors the audio side may lack.
    void deliver(PublishedMixerRouting& published, std::uint64_t takenPublication);

    // Audio thread ------------------------------------------------------------------------
    // Once per publication taken: takes in what it brought, and brings the audio bank to the
    // routing. True when the compensation changed (the lines are emptied then).
    bool adopt(PublishedMixerRouting& published, const Format& format) noexcept;
    // A block with a routing runs the audio bank; a block without one runs nothing.
    void beginBlock(bool withRouting) noexcept;
    void endBlock() noexcept { blockBank = nullptr; }
    bool runsThisBlock() const noexcept override { return blockBank != nullptr; }
    // A host whose reported latencies moved gets the map rebuilt. True when the compensation or
    // the revision changed (the lines are emptied then).
    bool refreshLatencyMap(const MixerRoutingSnapshot& routing) noexcept;
    // Runs the chain in place through this block's bank, if there is one.
    void processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                      int numSamples) noexcept override;
    // How many built-in inserts reset themselves after a non-finite block since the last take.
    std::uint64_t takeNonFiniteResets() noexcept { return std::exchange(nonFiniteResetCount, 0); }
    // The compensation delays of this block's bank (0 without one or without a valid map).
    int sourceDelay(std::size_t index, bool isAudioTrack) const noexcept override;
    int groupSendDelay(std::size_t index, bool isSend) const noexcept override;
    int trackAlignmentDelay() const noexcept override;
    static int sourceDelay(const MixerInsertProcessorBank& bank, std::size_t index, bool isAudioTrack) noexcept;
    static int groupSendDelay(const MixerInsertProcessorBank& bank, std::size_t index, bool isSend) noexcept;
    // The delay lines (see MixerDelayCompensation).
    bool holdsTail(Line line, int index) const noexcept override { return delayLines.holdsTail(line, index); }
    bool delayHoldsSignal(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                          int samples, bool inputActive) noexcept override
    {
        return delayLines.process(line, index, buffer, startSample, numSamples, samples, inputActive);
    }
    void resetDelayLines() noexcept { delayLines.reset(); }

    // While no block renders ------------------------------------------------------------------
    // The lines the latest routing needs, for the format. They are made anew: what the routing
    // slots carry of delay lines is void then.
    void prepareDelayLines(const Format& format, const MixerRoutingSnapshot& latest);
    // Every bank for the format: the slots' banks with their routings' hosted plug-ins, the
    // audio bank's processors for the latest routing. True when the audio bank's processors were
    // made anew: what the routing slots carry of processors is void then.
    bool prepareForGraph(const SlotRoutings& slotRoutings, const MixerRoutingSnapshot& latest, const Format& format);
    // The hosted inserts released and every bank unprepared: what the routing slots carry of
    // processors is void.
    void release();

    // Offline (the pad resample's thread): a bank for one chain, and the chain run through it.
    // Preparation fails with a message for the user when a hosted insert cannot be printed.
    bool prepareOfflineBank(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain, double sampleRate,
                            int blockSize, int channels, double tempo, juce::String& error) const;
    void processOfflineChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                             juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                             double tempo) const noexcept;

    // The lines that hold signal from earlier blocks.
    std::size_t delayLinesWithMemory() const noexcept { return delayLines.lineCountWithMemory(); }

private:
    friend class MixerInsertStageTestAccess;

    void prepareBank(MixerInsertProcessorBank& bank, int bankIndex, const MixerRoutingSnapshot& routing,
                     const Format& format, bool prepareDsp, bool prepareExternal);
    void prepareDescriptor(MixerInsertProcessorBank& bank, const MixerInsertDescriptor& descriptor,
                           const Format& format, bool prepareDsp, bool prepareExternal);
    void rebuildLatencyMap(MixerInsertProcessorBank& bank, const MixerRoutingSnapshot& routing) noexcept;
    int chainLatency(const MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain) const noexcept;

    const sequencer::SequencerTransport& transport;
    std::array<std::unique_ptr<MixerInsertProcessorBank>, 3> slotBanks;
    std::unique_ptr<MixerInsertProcessorBank> audioSideBank;
    MixerInsertProcessorBank* blockBank { nullptr }; // this block's, audio thread
    std::atomic<ExternalPluginInsertProcessor*> host { nullptr };
    std::atomic<std::int32_t> pdcTotal { 0 }; // of the map built last
    std::uint64_t nonFiniteResetCount { 0 };  // audio thread
    MixerDelayCompensation delayLines;
};

} // namespace nolk::audio
