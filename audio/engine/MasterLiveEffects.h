#pragma once

#include "audio/effects/live/LiveFxProcessor.h"

namespace juce
{
template <typename>
class AudioBuffer;
}

namespace nolk::sequencer
{
struct TransportBlockInfo;
}

namespace nolk::audio
{

// The master live effects after the mix: the rack the audio thread runs and the controls the
// user set, kept twice (in the rack, where the audio thread reads them, and in a copy that reads
// are answered from, since preparing the rack or stopping the device changes what it holds).
//
// Threads: the setters and reads on the message thread; prepare and reapplyControls while no
// block renders; process on the rendering thread.
class MasterLiveEffects
{
public:
    // Slots outside 0..7 are ignored, values clamped to 0..1, types that name no effect stored
    // as none.
    void setType(int slot, live::LiveEffectType type);
    void setValue(int slot, float x, float y);
    void setActive(int slot, bool active);
    void setDryWet(float dryWet);
    // Every slot off at X = Y = 0.5; types and dry/wet stay.
    void reset();
    live::LiveEffectsSnapshot controls() const;

    // Sizes the rack, which gives it its default slots, and puts the user's controls back.
    void prepare(double sampleRate, int blockSize, int channels);
    // Brings the rack back to the user's controls; the slots that are on get their memory now.
    void reapplyControls();

    bool isIdle() const noexcept { return rack.isIdle(); }
    // Runs the rack over the block, synced to the transport while it plays.
    void process(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                 const sequencer::TransportBlockInfo& block, double sampleRate);

    const live::LiveFxProcessor& processor() const noexcept { return rack; }
    // Rendering thread: what the rack met of non-finite samples since the last take.
    live::LiveFxProcessor::NonFiniteCounts takeNonFiniteCounts() noexcept { return rack.takeNonFiniteCounts(); }

private:
    live::LiveFxProcessor rack;
    live::LiveEffectsSnapshot userControls; // message thread
};

} // namespace nolk::audio
