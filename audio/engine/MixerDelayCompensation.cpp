#include "audio/engine/MixerDelayCompensation.h"

namespace nolk::audio
{

namespace
{
template <typename Lines>
auto* lineAt(Lines& lines, int index) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < lines.size() ? &lines[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}
} // namespace

template <typename Visitor>
void MixerDelayCompensation::forEachLine(Visitor&& visit)
{
    for (auto& line : padPdcLines)
        visit(line);
    for (auto& line : groupPdcLines)
        visit(line);
    for (auto& line : trackPdcLines)
        visit(line);
    for (auto& line : trackAlignPdcLines)
        visit(line);
    for (auto& line : sendPdcLines)
        visit(line);
}

MixerDelayCompensation::LinesInUse MixerDelayCompensation::linesInUse(const MixerRoutingSnapshot& routing) noexcept
{
    bool hosted = false;
    const auto visit = [&hosted](const MixerInsertChainSnapshot& chain) {
        const int count = chain.readableCount();
        for (int position = 0; position < count && ! hosted; ++position)
        {
            const auto& insert = chain.inserts[static_cast<std::size_t>(position)];
            hosted = insert.isActive() && insert.externalPlugin != 0;
        }
    };
    forEachInsertChain(routing, visit);
    return hosted ? LinesInUse { true, routing.readableAudioTrackRouteCount() } : LinesInUse {};
}

void MixerDelayCompensation::prepare(int channels, int blockSize, LinesInUse inUse)
{
    // A line not in use gets no memory: the whole set is 266 lines of up to 41,000 frames.
    const auto size = [channels, blockSize](MixerPdcDelayLine& line, bool used) {
        line.prepare(used ? channels : 0, maximumDelaySamples, blockSize);
    };
    for (auto& line : padPdcLines)
        size(line, inUse.delays);
    for (auto& line : groupPdcLines)
        size(line, inUse.delays);
    for (auto& line : sendPdcLines)
        size(line, inUse.delays);
    for (std::size_t track = 0; track < trackPdcLines.size(); ++track)
    {
        const bool used = inUse.delays && static_cast<int>(track) < inUse.tracks;
        size(trackPdcLines[track], used);
        size(trackAlignPdcLines[track], used);
    }
    preparedChannels = channels;
    preparedBlockSize = blockSize;
    prepared = inUse;
}

bool MixerDelayCompensation::covers(int channels, int blockSize, LinesInUse inUse) const noexcept
{
    if (! inUse.delays)
        return true;
    return prepared.delays && preparedChannels == channels && preparedBlockSize == blockSize
           && prepared.tracks >= inUse.tracks;
}

void MixerDelayCompensation::reset() noexcept
{
    forEachLine([](MixerPdcDelayLine& line) { line.reset(); });
}

MixerPdcDelayLine* MixerDelayCompensation::find(Line line, int index) noexcept
{
    switch (line)
    {
        case Line::pad: return lineAt(padPdcLines, index);
        case Line::trackSource: return lineAt(trackPdcLines, index);
        case Line::trackAlignment: return lineAt(trackAlignPdcLines, index);
        case Line::group: return lineAt(groupPdcLines, index);
        case Line::send: return lineAt(sendPdcLines, index);
    }
    return nullptr;
}

const MixerPdcDelayLine* MixerDelayCompensation::find(Line line, int index) const noexcept
{
    return const_cast<MixerDelayCompensation*>(this)->find(line, index);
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
