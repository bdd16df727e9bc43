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

void MixerDelayCompensation::prepare(int channels, int blockSize)
{
    forEachLine([channels, blockSize](MixerPdcDelayLine& line) { line.prepare(channels, maximumDelaySamples, blockSize); });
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
