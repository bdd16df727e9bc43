/*
 * Counts quarter-note beats in ticks while the transport waits, and queues a metronome click on
 * the sample where each beat falls. start() sets the length and the target, advance() then moves
 * elapsedTicks on block by block, and the block that reaches the total hands back the target tick
 * and resets the state through cancel().
 */
#include "audio/engine/SequencerCountIn.h"

#include "audio/engine/SampleRoundingSlack.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

std::int64_t SequencerCountIn::start(std::int64_t targetTick, int beats) noexcept
{
    running = true;
    elapsedTicks = 0.0;
    playFromTick = std::max<std::int64_t>(targetTick, 0);
    lengthBeats = std::clamp(beats, minimumBeats, maximumBeats);
    lastClickedBeat = -1;
    return lengthBeats * ticksPerBeat;
}

void SequencerCountIn::cancel() noexcept
{
    running = false;
    elapsedTicks = 0.0;
    playFromTick = 0;
    lastClickedBeat = -1;
}

SequencerCountIn::BlockResult SequencerCountIn::advance(int numSamples, double ticksPerSample,
                                                        const ClickContext& context,
                                                        MetronomeClickVoices& clicks) noexcept
{
    const double total = static_cast<double>(lengthBeats * ticksPerBeat);
    if (! running)
        return { false, 0, 0 };
    if (numSamples <= 0 || ! (context.sampleRate > 0.0) || ! (ticksPerSample > 0.0) || ! std::isfinite(ticksPerSample))
        return { false, 0, static_cast<std::int64_t>(std::max(0.0, std::ceil(total - elapsedTicks))) };

    const double blockStart = elapsedTicks;
    const double blockEnd = blockStart + numSamples * ticksPerSample;
    const std::int64_t barTicks = context.barTicks > 0 ? context.barTicks : 384;

    for (int beat = lastClickedBeat + 1; beat < lengthBeats; ++beat)
    {
        const std::int64_t beatTick = beat * ticksPerBeat;
        if (blockStart > static_cast<double>(beatTick))
            continue;
        // A beat on the block's first tick belongs to this block, one on its end to the next, so
        // no beat clicks twice.
        if (static_cast<double>(beatTick) >= blockEnd)
            break;
        if (context.clicksEnabled)
        {
            // With 0.01 ticks per sample and 6 ticks to go, the click lands on sample 600; the
            // slack keeps a quotient just below 600 from being truncated to 599.
            const auto offset = static_cast<int>(std::clamp(
                (static_cast<double>(beatTick) - blockStart) / ticksPerSample + sampleRoundingSlack, 0.0,
                numSamples - 1.0));
            const auto kind = beatTick % barTicks == 0 ? MetronomeClickKind::bar : MetronomeClickKind::beat;
            clicks.trigger(kind, context.settings, offset, context.sampleRate);
        }
        lastClickedBeat = beat;
    }

    if (blockEnd >= total)
    {
        // Saved first, because cancel() sets playFromTick to 0.
        const std::int64_t target = playFromTick;
        cancel();
        return { true, target, 0 };
    }

    elapsedTicks = blockEnd;
    return { false, 0, static_cast<std::int64_t>(std::max(0.0, std::ceil(total - blockEnd))) };
}

} // namespace nolk::audio
