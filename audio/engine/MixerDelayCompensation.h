#pragma once

#include "audio/engine/MixerPdcDelayLine.h"
#include "audio/engine/MixerRoutingSnapshot.h"

#include <array>

namespace nolk::audio
{

// The delay lines that keep the mixer's strips in step when hosted plug-ins add latency: one
// per pad, group and send return and two per audio track (its source stage, and its alignment
// with the bus stage after its fader). The delay each line runs with comes from the latency
// map of the block's insert bank; a line asked for no delay passes its audio unchanged.
class MixerDelayCompensation
{
public:
    static constexpr int maximumDelaySamples = 32768;

    enum class Line
    {
        pad,            // after a pad's inserts, before its fader
        trackSource,    // after a track's inserts, before its fader
        trackAlignment, // after a track's fader
        group,          // after a group's fader
        send            // after a send return's inserts
    };

    // The lines that need memory. Only hosted plug-ins add latency, so a mix without them
    // needs none; with them every pad, group and send-return line and the lines of the
    // routing's audio tracks do.
    struct LinesInUse
    {
        bool delays { false };
        int tracks { 0 }; // the first n audio-track lines

        bool operator==(const LinesInUse&) const = default;
    };
    static LinesInUse linesInUse(const MixerRoutingSnapshot& routing) noexcept;

    // While no block renders: the lines in use sized for buses of this size (the others hold
    // no memory and pass their audio undelayed), all empty.
    void prepare(int channels, int blockSize, LinesInUse inUse);
    // Whether the lines are prepared for these buses with at least these lines in use.
    bool covers(int channels, int blockSize, LinesInUse inUse) const noexcept;
    // Audio thread, or while no block renders: every line empty.
    void reset() noexcept;

    // Whether the line still has delayed signal to give out after its strip went quiet.
    bool holdsTail(Line line, int index) const noexcept;
    // Audio thread: delays the range in place. True when delayed signal came out or is
    // still to come, so the strip must be mixed even without new input.
    bool process(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delay,
                 bool inputActive) noexcept;

private:
    MixerPdcDelayLine* find(Line line, int index) noexcept;
    const MixerPdcDelayLine* find(Line line, int index) const noexcept;

    template <typename Visitor>
    void forEachLine(Visitor&& visit);

    int preparedChannels { 0 };
    int preparedBlockSize { 0 };
    LinesInUse prepared;
    std::array<MixerPdcDelayLine, 128> padPdcLines;
    std::array<MixerPdcDelayLine, 8> groupPdcLines;
    std::array<MixerPdcDelayLine, 64> trackPdcLines;
    std::array<MixerPdcDelayLine, 64> trackAlignPdcLines;
    std::array<MixerPdcDelayLine, 2> sendPdcLines;
};

} // namespace nolk::audio
