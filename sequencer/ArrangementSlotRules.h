#pragma once

#include "sequencer/PadPhrase.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>
#include <cstdint>

namespace nolk::sequencer::arrangement
{

// Which pattern material becomes pad clips: shared by the block creators and the syncs.

// A phrase that can become a clip: it has events and a real pad.
inline bool isPlayablePhrase(const PadPhrase& phrase) noexcept
{
    return ! phrase.events.empty() && isValidGlobalPadIndex(phrase.globalPadIndex);
}

inline bool hasPlayablePhrase(const Pattern& pattern) noexcept
{
    return std::any_of(pattern.padPhrases.begin(), pattern.padPhrases.end(), isPlayablePhrase);
}

// The pattern a sequence slot plays when it can play at all: the pattern exists, has a length
// and still belongs to the slot's group. Null otherwise.
inline const Pattern* usableSlotPattern(const SequencerPatternEngine& patterns, const SequencePatternSlot& slot) noexcept
{
    const auto* pattern = patterns.findPattern(slot.patternId);
    if (pattern == nullptr || slot.startTick < 0 || pattern->groupIndex != slot.groupIndex
        || patterns.getPatternLengthTicks(slot.patternId) <= 0)
        return nullptr;

    return pattern;
}

// A slot's clip lasts the pattern's bars in the sequence's bar, cut at the block's end.
inline std::int64_t slotClipLength(const Pattern& pattern, const Sequence& sequence, const SequencePatternSlot& slot,
                                   std::int64_t blockLengthTicks) noexcept
{
    return std::min(blockLengthTicks - slot.startTick, lengthTicksForBars(pattern.bars, ticksPerBar(sequence)));
}

} // namespace nolk::sequencer::arrangement
