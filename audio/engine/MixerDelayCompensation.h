#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::audio
{

// Delay compensation of the mixer strips, so that strips whose hosted plug-ins add latency
// reach the master in step with the others. Until plug-ins report latencies no strip is
// delayed: every line passes its audio unchanged and never holds a tail.
class MixerDelayCompensation
{
public:
    enum class Line
    {
        pad,            // after a pad's inserts, before its fader
        trackSource,    // after a track's inserts, before its fader
        trackAlignment, // after a track's fader
        group,          // after a group's fader
        send            // after a send return's inserts
    };

    // While no block renders: lines for buses of this size.
    void prepare(int channels, int blockSize);
    // Audio thread, or while no block renders: every line empty.
    void reset() noexcept;

    // Whether the line still has delayed signal to give out after its strip went quiet.
    bool holdsTail(Line line, int index) const noexcept;
    // Audio thread: delays the range in place. True when delayed signal came out or is
    // still to come, so the strip must be mixed even without new input.
    bool process(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                 bool inputActive) noexcept;
};

} // namespace nolk::audio
