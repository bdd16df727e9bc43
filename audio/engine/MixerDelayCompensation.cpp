/*
 * Decides which delay lines a routing needs, has them built at the prepared bus size and runs them
 * over the strips' audio. linesNeeded marks places in one flat table, prepare fills those places,
 * and deliver makes lines for a later publication. Marking and lookup both go through tableIndex,
 * so they agree on where a line lives. prepare has to come before deliver, because it sets the
 * size that new lines are made with.
 */
#include "audio/engine/MixerDelayCompensation.h"

#include <algorithm>

namespace nolk::audio
{

// Lays the kinds one after another: pads from 0, groups from 128, sends from 136, track sources
// from 138, track alignments from 202. Send 1 lands on 137, while send 2 is outside its kind and
// gives 266 instead of running into the track sources.
std::size_t MixerDelayCompensation::tableIndex(Line line, int index) noexcept
{
    const auto within = [index](std::size_t first, std::size_t size) {
        return index >= 0 && static_cast<std::size_t>(index) < size ? first + static_cast<std::size_t>(index)
                                                                       : lineCount;
    };
    constexpr std::size_t groups = padLineCount;
    constexpr std::size_t sends = groups + groupLineCount;
    constexpr std::size_t trackSources = sends + sendLineCount;
    constexpr std::size_t trackAlignments = trackSources + trackLineCount;
    switch (line)
    {
        case Line::pad: return within(0, padLineCount);
        case Line::group: return within(groups, groupLineCount);
        case Line::send: return within(sends, sendLineCount);
        case Line::trackSource: return within(trackSources, trackLineCount);
        case Line::trackAlignment: return within(trackAlignments, trackLineCount);
    }
    return lineCount;
}

MixerDelayCompensation::Needs MixerDelayCompensation::linesNeeded(const MixerRoutingSnapshot& routing) noexcept
{
    bool hosted = false;
    forEachInsertChain(routing, [&hosted](const MixerInsertChainSnapshot& chain) {
        const int count = chain.readableCount();
        // One active insert with a nonzero externalPlugin settles the question. The flag ends the
        // scan of this chain, and chains visited later stop at their first test.
        for (int position = 0; position < count && ! hosted; ++position)
        {
            const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
            hosted = insert.isActive() && insert.externalPlugin != 0;
        }
    });

    Needs needed;
    if (! hosted)
        return needed;
    for (int pad = 0; pad < static_cast<int>(padLineCount); ++pad)
        needed.set(tableIndex(Line::pad, pad));
    for (int group = 0; group < static_cast<int>(groupLineCount); ++group)
        needed.set(tableIndex(Line::group, group));
    for (int send = 0; send < static_cast<int>(sendLineCount); ++send)
        needed.set(tableIndex(Line::send, send));
    // Two places are marked for each track the routing has: track 3 marks 141 and 205.
    const int tracks = routing.readableAudioTrackRouteCount();
    for (int track = 0; track < tracks; ++track)
    {
        needed.set(tableIndex(Line::trackSource, track));
        needed.set(tableIndex(Line::trackAlignment, track));
    }
    return needed;
}

std::unique_ptr<MixerPdcDelayLine> MixerDelayCompensation::makeLine() const
{
    auto line = std::make_unique<MixerPdcDelayLine>();
    // Sized for the longest delay rather than a current one, since process is given its delay anew
    // on each call.
    line->prepare(preparedChannels, maximumDelaySamples, preparedBlockSize);
    return line;
}

void MixerDelayCompensation::prepare(int channels, int blockSize, const Needs& needed)
{
    preparedChannels = std::max(channels, 0);
    preparedBlockSize = std::max(blockSize, 0);
    const bool sized = preparedChannels > 0 && preparedBlockSize > 0;
    lines.rebuild(sized ? needed : Needs {}, [this](std::size_t) { return makeLine(); });
}

void MixerDelayCompensation::deliver(Delivery& delivery, const Needs& needed, std::uint64_t publication,
                                     std::uint64_t taken)
{
    if (preparedChannels <= 0 || preparedBlockSize <= 0)
    {
        Lines::empty(delivery);
        return;
    }
    lines.deliver(delivery, needed, publication, taken, [this](std::size_t) { return makeLine(); });
}

void MixerDelayCompensation::reset() noexcept
{
    lines.forEachHeld([](MixerPdcDelayLine& line) { line.reset(); });
}

bool MixerDelayCompensation::holdsTail(Line line, int index) const noexcept
{
    const auto* found = find(line, index);
    return found != nullptr && found->holdsTail();
}

bool MixerDelayCompensation::process(Line line, int index, juce::AudioBuffer<float>& buffer, int startSample,
                                     int numSamples, int delay, bool inputActive) noexcept
{
    auto* found = find(line, index);
    return found != nullptr && found->process(buffer, startSample, numSamples, delay, inputActive);
}

} // namespace nolk::audio
