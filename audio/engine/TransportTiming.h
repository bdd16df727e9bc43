#pragma once

#include "sequencer/realtime/SequencerTransport.h"
#include "sequencer/realtime/TransportBlockInfo.h"

#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// The engine's transport and its clock: the sequencer transport, the time signature, when the
// block being rendered will have been heard (the stamp playheads and the transport's view
// extrapolate from) and the position jumps the rendering side has to answer.
//
// Threads: the transport as SequencerTransport says; the signature is set on the control thread
// and read anywhere; stamps and jumps belong to the rendering thread.
class TransportTiming
{
public:
    sequencer::SequencerTransport& transport() noexcept { return sequencerTransport; }
    const sequencer::SequencerTransport& transport() const noexcept { return sequencerTransport; }

    // Only 3/4, 4/4, 5/4, 6/8 and 7/8; false and no change otherwise.
    bool setSignature(int numerator, int denominator) noexcept;
    int signatureNumerator() const noexcept { return numerator.load(std::memory_order_relaxed); }
    int signatureDenominator() const noexcept { return denominator.load(std::memory_order_relaxed); }
    std::int64_t barTicks() const noexcept;

    // Rendering thread. Stamps the block about to render: heard at nowSeconds plus its length,
    // and extrapolated for three block lengths (at least 80 ms).
    void stampBlock(double nowSeconds, int numSamples, double sampleRate) noexcept;
    // 0 until the first block.
    double playheadReferenceTime() const noexcept { return referenceTime; }
    double playheadHorizon() const noexcept { return horizon; }
    // The transport's view for the message thread, stamped as the block.
    void publishUiSnapshot(const sequencer::TransportBlockInfo& block) noexcept
    {
        sequencerTransport.publishUiSnapshot(block, referenceTime, horizon);
    }
    // True once for each block whose position does not follow from the last one taken.
    bool takePositionJump(const sequencer::TransportBlockInfo& block) noexcept;

private:
    sequencer::SequencerTransport sequencerTransport;
    std::atomic<int> numerator { 4 }; // read by the metronome on the audio thread
    std::atomic<int> denominator { 4 };
    double referenceTime { 0.0 };
    double horizon { 0.0 };
    std::uint64_t lastGeneration { 0 };
};

} // namespace nolk::audio
