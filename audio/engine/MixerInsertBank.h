#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::audio
{

struct MixerInsertChainSnapshot;
struct MixerRoutingSnapshot;

// The format insert processors are prepared for: they run only on buffers of this shape.
struct MixerInsertBankFormat
{
    double sampleRate { 0.0 };
    int blockSize { 0 };
    int channels { 0 };

    bool operator==(const MixerInsertBankFormat&) const = default;
};

// The processors that run the mixer's insert chains on the audio thread.
//
// Preparing may allocate and take long, so it happens only off the audio thread, when the
// engine prepares its processing graph; the audio thread only brings prepared processors to a
// new routing (retyping, resetting and setting parameters, never allocating) and runs them.
// A bank not prepared for the engine's current format is not used: its inserts pass the
// signal unprocessed until the next preparation.
class MixerInsertBank
{
public:
    virtual ~MixerInsertBank() = default;

    // Off the audio thread, while no block renders: prepares every processor for the format
    // and brings it to the routing.
    virtual void prepare(const MixerInsertBankFormat& format, const MixerRoutingSnapshot& routing) = 0;
    // Off the audio thread, while no block renders (device stop): processors unprepared,
    // nothing kept of what they held.
    virtual void release() = 0;
    virtual bool isPreparedFor(const MixerInsertBankFormat& format) const noexcept = 0;

    // Audio thread, when a newly published routing is taken. Processors that keep their
    // insert keep their state and glide to its new parameters; the others start from reset.
    virtual void applyRouting(const MixerRoutingSnapshot& routing) noexcept = 0;
    // Audio thread: runs the chain in place over numSamples samples from startSample.
    virtual void processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer,
                              int startSample, int numSamples) noexcept = 0;
};

} // namespace nolk::audio
