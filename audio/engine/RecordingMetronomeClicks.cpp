/*
 * Turns the tick range of one block into metronome clicks at sample offsets, keeping no state
 * between blocks. The range includes its start and excludes its end, so where one block ends
 * exactly where the next starts, a click on that boundary sounds once, in the later block.
 */
#include "audio/engine/RecordingMetronomeClicks.h"

#include "audio/engine/SampleRoundingSlack.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr std::int64_t ticksPerBeat = 96;
constexpr std::int64_t sixteenthsPerBeat = 4;
} // namespace

int RecordingMetronomeClicks::clicksPerBeat(std::int32_t division) noexcept
{
    if (division == 16)
        return 4;
    if (division == 8)
        return 2;
    return 1;
}

MetronomeClickKind RecordingMetronomeClicks::kindOfClick(std::int64_t clickIndex, int clicksPerBeat,
                                                         std::int64_t barTicks) noexcept
{
    // Keeps the divisions below from dividing by zero.
    const std::int64_t perBeat = std::max(clicksPerBeat, 1);
    const std::int64_t tick = clickIndex * (ticksPerBeat / perBeat);
    if (barTicks > 0 && tick % barTicks == 0)
        return MetronomeClickKind::bar;

    // Scales the place in the beat to sixteenths. At 2 clicks a beat, index 3 gives 1 * 4 / 2 = 2,
    // an eighth; at 4 a beat, index 5 gives 1, a sixteenth.
    const std::int64_t sixteenth = (clickIndex % perBeat) * sixteenthsPerBeat / perBeat;
    if (sixteenth == 0)
        return MetronomeClickKind::beat;
    if (sixteenth == 2)
        return MetronomeClickKind::eighth;
    return MetronomeClickKind::sixteenth;
}

void RecordingMetronomeClicks::queue(const sequencer::TransportBlockInfo& block,
                                     const SequencerMetronomeSettings& settings, std::int64_t barTicks,
                                     double sampleRate, MetronomeClickVoices& clicks) noexcept
{
    const double ticksPerSample = block.ticksPerSample;
    // The negated comparisons also reject NaN, which a plain "<= 0" would let through.
    if (! block.playing || block.numSamples <= 0 || ! (ticksPerSample > 0.0) || ! std::isfinite(ticksPerSample)
        || ! (block.endTickExact > block.startTickExact))
        return;

    const int perBeat = clicksPerBeat(settings.division);
    const double spacing = static_cast<double>(ticksPerBeat / perBeat);
    // With a spacing of 24 and ticks 100 to 150, the indexes run from 5 up to but not including 7:
    // clicks at 120 and 144.
    const auto firstClick = static_cast<std::int64_t>(std::ceil(block.startTickExact / spacing));
    const auto endClick = static_cast<std::int64_t>(std::ceil(block.endTickExact / spacing));
    for (std::int64_t index = std::max<std::int64_t>(firstClick, 0); index < endClick; ++index)
    {
        const double tick = static_cast<double>(index) * spacing;
        // Checks the tick itself again, in case rounding in the divisions above let in an index
        // outside the block.
        if (tick < block.startTickExact || tick >= block.endTickExact)
            continue;
        // The slack is added before the cast drops the fraction; the clamp keeps the offset inside
        // the block.
        const auto offset = static_cast<int>(std::clamp(
            (tick - block.startTickExact) / ticksPerSample + sampleRoundingSlack, 0.0, block.numSamples - 1.0));
        clicks.trigger(kindOfClick(index, perBeat, barTicks), settings, offset, sampleRate);
    }
}

} // namespace nolk::audio
