/*
 * Measures placements in the ticks of the sequence that holds them: each slot's pattern is looked
 * up in the pattern engine, its bars are scaled by the sequence's own bar, and the latest end
 * tells how many bars the sequence needs. A change of the sequence's signature therefore changes
 * the results. Only the slot sort writes to the sequence.
 */
#include "sequencer/SequenceSlotMath.h"

#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/BarGrid.h"

#include <algorithm>
#include <limits>

namespace nolk::sequencer
{

std::int64_t slotLengthTicks(const SequencerPatternEngine& patterns, const Sequence& sequence,
                             const SequencePatternSlot& slot) noexcept
{
    const auto* pattern = patterns.findPattern(slot.patternId);
    if (pattern == nullptr)
        return 0;

    return lengthTicksForBars(pattern->bars, ticksPerBar(sequence));
}

std::int32_t requiredBars(const SequencerPatternEngine& patterns, const Sequence& sequence) noexcept
{
    std::int64_t latestEnd = 0;
    for (const auto& slot : sequence.patternSlots)
    {
        const auto length = slotLengthTicks(patterns, sequence, slot);
        if (length <= 0)
            continue;

        // Saturates for a start written in place through findSequence; the editors and the
        // loader keep starts far below this.
        const auto end = slot.startTick > std::numeric_limits<std::int64_t>::max() - length
                           ? std::numeric_limits<std::int64_t>::max()
                           : slot.startTick + length;
        latestEnd = std::max(latestEnd, end);
    }

    if (latestEnd <= 0)
        return 1;

    const auto bar = ticksPerBar(sequence);
    // Rounds up without adding to latestEnd, which may sit at the integer maximum. With a bar of
    // 3840 ticks, an end of 3840 gives 1 bar and 3841 gives 2.
    const auto bars = latestEnd / bar + (latestEnd % bar != 0 ? 1 : 0);
    return static_cast<std::int32_t>(std::min<std::int64_t>(bars, std::numeric_limits<std::int32_t>::max()));
}

void sortSlots(Sequence& sequence)
{
    std::sort(sequence.patternSlots.begin(), sequence.patternSlots.end(), slotBefore);
}

} // namespace nolk::sequencer
