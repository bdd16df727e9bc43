#pragma once

#include "audio/engine/MixerDelayCompensation.h"

#include <cstddef>

namespace juce
{
template <typename>
class AudioBuffer;
}

namespace nolk::audio
{

struct MixerInsertChainSnapshot;

// What the bus graph asks of the inserts while it mixes a block: a strip's chain run in place,
// the compensation delays that keep the strips in step, and the delay lines that hold them.
//
// Rendering thread only; nothing here allocates.
class MixerStripInserts
{
public:
    using Line = MixerDelayCompensation::Line;

    virtual ~MixerStripInserts() = default;

    // Whether inserts run this block at all (a block without a routing runs none).
    virtual bool runsThisBlock() const noexcept = 0;
    // Runs the chain in place, if inserts run this block.
    virtual void processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                              int numSamples) noexcept = 0;
    // The compensation delay of a pad or track source, and of a group or send return.
    virtual int sourceDelay(std::size_t index, bool isAudioTrack) const noexcept = 0;
    virtual int groupSendDelay(std::size_t index, bool isSend) const noexcept = 0;
    // A track joins the mix bus after its fader, past the bus stage, so it waits for the slowest bus.
    virtual int trackAlignmentDelay() const noexcept = 0;
    // Whether the line still holds delayed signal from earlier blocks.
    virtual bool holdsTail(Line line, int index) const noexcept = 0;
    // Delays the range in place by samples; true when delayed signal came out or is still held,
    // so the strip must be mixed even without new input.
    virtual bool delayHoldsSignal(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample,
                                  int numSamples, int samples, bool inputActive) noexcept = 0;
};

} // namespace nolk::audio
