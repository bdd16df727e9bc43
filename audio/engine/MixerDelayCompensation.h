#pragma once

#include "audio/engine/MixerPdcDelayLine.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/RoutingResourceTable.h"

#include <cstddef>
#include <cstdint>

namespace nolk::audio
{

// The delay lines that keep the mixer's strips in step when hosted plug-ins add latency: one
// per pad, group and send return and two per audio track (its source stage, and its alignment
// with the bus stage after its fader). The delay each line runs with comes from the latency
// map of the block's insert bank; a line asked for no delay, or one without memory, passes its
// audio unchanged.
//
// Only hosted plug-ins add latency, so only a routing with one needs lines: then every pad,
// group and send-return line and the lines of the routing's audio tracks. The lines a new
// routing needs are made by its publisher and travel with the publication (see
// RoutingResourceTable); the lines of a routing without hosted plug-ins go back with it.
class MixerDelayCompensation
{
public:
    static constexpr int maximumDelaySamples = 32768;
    static constexpr std::size_t padLineCount = 128;
    static constexpr std::size_t groupLineCount = 8;
    static constexpr std::size_t sendLineCount = 2;
    static constexpr std::size_t trackLineCount = 64; // of each of the two track stages
    static constexpr std::size_t lineCount = padLineCount + groupLineCount + sendLineCount + 2 * trackLineCount;

    using Lines = RoutingResourceTable<MixerPdcDelayLine, lineCount>;
    using Delivery = Lines::Delivery;
    using Needs = Lines::Needs;

    enum class Line
    {
        pad,            // after a pad's inserts, before its fader
        trackSource,    // after a track's inserts, before its fader
        trackAlignment, // after a track's fader
        group,          // after a group's fader
        send            // after a send return's inserts
    };

    // The lines the routing needs.
    static Needs linesNeeded(const MixerRoutingSnapshot& routing) noexcept;

    // While no block renders: exactly the lines the routing needs, sized for buses of this size
    // and empty; with no channels or samples, none.
    void prepare(int channels, int blockSize, const Needs& needed);
    // Publishing thread: fills the publication's delivery with the lines it needs that the
    // audio side may lack (nothing while the lines are prepared for no buses).
    void deliver(Delivery& delivery, const Needs& needed, std::uint64_t publication, std::uint64_t taken);
    // Audio thread, once per publication taken.
    void adopt(Delivery& delivery) noexcept { lines.adopt(delivery); }

    // Audio thread, or while no block renders: every line empty.
    void reset() noexcept;
    // Whether the line has memory.
    bool hasLine(Line line, int index) const noexcept { return find(line, index) != nullptr; }
    std::size_t lineCountWithMemory() const noexcept { return lines.heldCount(); }

    // Whether the line still has delayed signal to give out after its strip went quiet.
    bool holdsTail(Line line, int index) const noexcept;
    // Audio thread: delays the range in place. True when delayed signal came out or is
    // still to come, so the strip must be mixed even without new input.
    bool process(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delay,
                 bool inputActive) noexcept;

    // The line's place in the table; lineCount for an index outside its kind.
    static std::size_t tableIndex(Line line, int index) noexcept;

private:
    MixerPdcDelayLine* find(Line line, int index) const noexcept { return lines.get(tableIndex(line, index)); }
    std::unique_ptr<MixerPdcDelayLine> makeLine() const;

    int preparedChannels { 0 };
    int preparedBlockSize { 0 };
    Lines lines;
};

} // namespace nolk::audio
