/*
 * Keeps the list of sequences and edits their settings and the pattern placements on their group
 * lanes. Sequences are held through shared pointers to const, and an edit first goes through the
 * mutable lookup, which swaps in a private copy when someone else still holds the same object.
 * Edits that can be refused test their conditions before they write, so a refusal leaves the
 * contents as they were. A successful change raises one shared revision counter, while requests
 * that find nothing to do mostly leave it alone. Lengths and group membership come from the
 * pattern engine passed in by the caller.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include "sequencer/SequenceSlotMath.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <map>
#include <optional>

namespace nolk::sequencer
{
namespace
{
juce::String defaultSequenceName(std::uint8_t number)
{
    return "SEQUENCE " + juce::String(static_cast<int>(number));
}

// Tick 0 always passes. With bars of 384 ticks, 768 passes and 400 doesn't. The remainder needs a
// signature whose bar length isn't zero.
bool isOnBarBoundary(std::int64_t tick, const Sequence& sequence) noexcept
{
    return tick % ticksPerBar(sequence) == 0;
}

// Both ends are allowed: tick 0 and maximumSlotStartTick itself.
bool isUsableStartTick(std::int64_t tick) noexcept
{
    return tick >= 0 && tick <= SequencerSequenceEngine::maximumSlotStartTick;
}

// The pattern when it exists and lies in the given group.
const Pattern* patternOfGroup(const SequencerPatternEngine& patterns, std::uint64_t patternId, int groupIndex) noexcept
{
    const auto* pattern = patterns.findPattern(patternId);
    return pattern != nullptr && pattern->groupIndex == groupIndex ? pattern : nullptr;
}

// Whether a group lane is one pattern repeated back to back from tick 0; gives that pattern
// and its length.
bool isFilledLane(const SequencerPatternEngine& patterns, const Sequence& sequence, int groupIndex,
                  std::uint64_t& lanePatternId, std::int64_t& laneLength)
{
    bool first = true;
    std::int64_t expectedStart = 0;
    // Relies on the slots of a group being stored in ascending start order. With a length of 768,
    // starts 0, 768, 1536 pass, while 0, 1536 fails at the second slot because 768 was expected.
    for (const auto& slot : sequence.patternSlots)
    {
        if (slot.groupIndex != groupIndex)
            continue;

        if (first)
        {
            if (slot.startTick != 0 || patternOfGroup(patterns, slot.patternId, groupIndex) == nullptr)
                return false;

            // The outputs are written before the lane is fully checked, so a caller may use them
            // only when the result is true.
            lanePatternId = slot.patternId;
            laneLength = slotLengthTicks(patterns, sequence, slot);
            // A length of zero would leave the expected start where it is, and repeats could not
            // be told from a stack on one tick.
            if (laneLength <= 0)
                return false;

            first = false;
        }
        else if (slot.patternId != lanePatternId || slot.startTick != expectedStart)
        {
            return false;
        }
        expectedStart = slot.startTick + laneLength;
    }
    // Still true when the group had no slot at all, so an empty lane doesn't count as filled.
    return ! first;
}

// The length must be positive or the loop would not end. The last repeat may run past the target:
// length 768 and target 1920 give starts 0, 768 and 1536, the last one ending at 2304. Slots are
// added at the end, so the caller has to sort afterwards.
void appendRepeats(std::vector<SequencePatternSlot>& slots, int groupIndex, std::uint64_t patternId,
                   std::int64_t length, std::int64_t targetLength)
{
    for (std::int64_t start = 0; start < targetLength; start += length)
        slots.push_back({ static_cast<std::uint8_t>(groupIndex), patternId, start });
}
} // namespace

// Sequences ---------------------------------------------------------------------------------

std::uint8_t SequencerSequenceEngine::nextSequenceNumber() const noexcept
{
    // Takes the lowest free number, so numbers of deleted sequences are used again: with 1 and 3
    // present the result is 2. Zero means that all 99 are taken and is never handed out as a
    // number.
    for (int number = 1; number <= 99; ++number)
        if (! hasSequence(static_cast<std::uint8_t>(number)))
            return static_cast<std::uint8_t>(number);

    return 0;
}

std::uint8_t SequencerSequenceEngine::createSequence(const juce::String& name)
{
    const auto number = nextSequenceNumber();
    if (number == 0)
        return 0;

    Sequence sequence;
    sequence.sequenceNumber = number;
    sequence.name = name.isNotEmpty() ? name : defaultSequenceName(number);
    // New sequences go to the end of the list whatever their number, so list order is order of
    // creation, not numeric order.
    sequences.push_back(stored(std::move(sequence)));
    ++revision;
    return number;
}

bool SequencerSequenceEngine::duplicateSequence(std::uint8_t sourceNumber, std::uint8_t& newNumber)
{
    // Set first so that the caller reads 0 after any failure, whether the source is missing or no
    // number is free.
    newNumber = 0;
    const auto* source = findSequence(sourceNumber);
    if (source == nullptr)
        return false;

    newNumber = nextSequenceNumber();
    if (newNumber == 0)
        return false;

    Sequence copy = *source;
    copy.sequenceNumber = newNumber;
    // The duplicate gets the default name for its new number; duplicateSequenceInto instead falls
    // back to the source's name.
    copy.name = defaultSequenceName(newNumber);
    sequences.push_back(stored(std::move(copy)));
    ++revision;
    return true;
}

bool SequencerSequenceEngine::duplicateSequenceInto(std::uint8_t sourceNumber, std::uint8_t targetNumber,
                                                    const juce::String& name)
{
    if (sequences.empty() || sourceNumber == targetNumber)
        return false;

    auto* target = findSequence(targetNumber);
    const auto* source = findSequence(sourceNumber);
    if (target == nullptr || source == nullptr)
        return false;

    Sequence copy = *source;
    // The target keeps its number and its position in the list; its placements, bars, tempo and
    // signature are replaced by the source's.
    copy.sequenceNumber = target->sequenceNumber;
    copy.name = name.isNotEmpty() ? name : source->name;
    sortSlots(copy);
    *target = std::move(copy);
    ++revision;
    return true;
}

// Works only on 2, 4 or 8 bars, giving 4, 8 or 16, and appends a second run of the placements.
// With bars of 384 ticks, two bars are 768 ticks, so a slot at 384 gets a twin at 1152.
bool SequencerSequenceEngine::doubleSequence(std::uint8_t number)
{
    auto* sequence = findSequence(number);
    if (sequence == nullptr || (sequence->bars != 2 && sequence->bars != 4 && sequence->bars != 8))
        return false;

    const auto length = sequence->bars * ticksPerBar(*sequence);
    if (length <= 0)
        return false;

    const auto originalCount = sequence->patternSlots.size();
    // Tests all slots before adding any, so a refusal can't leave half of the copies behind.
    // Subtracting the length from the limit avoids adding to a start tick that might be large.
    for (std::size_t index = 0; index < originalCount; ++index)
        if (sequence->patternSlots[index].startTick > maximumSlotStartTick - length)
            return false;

    // Bounded by the count taken beforehand, since the list grows inside the loop and the new
    // copies must not be copied again. Indices are used because push_back may move the elements.
    for (std::size_t index = 0; index < originalCount; ++index)
    {
        auto copy = sequence->patternSlots[index];
        copy.startTick += length;
        sequence->patternSlots.push_back(copy);
    }
    sequence->bars *= 2;
    sortSlots(*sequence);
    ++revision;
    return true;
}

bool SequencerSequenceEngine::deleteSequence(std::uint8_t number)
{
    // Only this engine's pointer goes away; a sequence that is also held elsewhere stays alive
    // there.
    const auto removed = std::erase_if(sequences, [number](const auto& sequence) { return sequence->sequenceNumber == number; });
    if (removed == 0)
        return false;

    ++revision;
    return true;
}

bool SequencerSequenceEngine::clearSequence(std::uint8_t number)
{
    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    // An existing sequence that is already empty still counts as success, but the revision stays
    // put. The number of bars isn't reduced in either case.
    if (! sequence->patternSlots.empty())
    {
        sequence->patternSlots.clear();
        ++revision;
    }
    return true;
}

void SequencerSequenceEngine::clear()
{
    if (sequences.empty())
        return;

    sequences.clear();
    ++revision;
}

bool SequencerSequenceEngine::hasSequence(std::uint8_t number) const noexcept
{
    return findSequence(number) != nullptr;
}

// The lookup for writing. It may replace a shared sequence with a copy even if the caller then
// changes nothing, which is harmless because the contents are equal. The pointer shouldn't be kept
// beyond the current edit: once the sequence is shared again, the next lookup puts a different
// object in the list.
Sequence* SequencerSequenceEngine::findSequence(std::uint8_t number) noexcept
{
    for (auto& sequence : sequences)
        if (sequence->sequenceNumber == number)
            return &own(sequence);

    return nullptr;
}

// The lookup for reading. It never copies, so what it returns may be the very object that others
// hold.
const Sequence* SequencerSequenceEngine::findSequence(std::uint8_t number) const noexcept
{
    for (const auto& sequence : sequences)
        if (sequence->sequenceNumber == number)
            return sequence.get();

    return nullptr;
}

// Takes the list's pointer by reference because the copy has to replace it there. With two
// holders, the other one keeps the old object untouched and the engine writes to the new one; with
// one holder no copy is made.
Sequence& SequencerSequenceEngine::own(std::shared_ptr<const Sequence>& sequence)
{
    // Kept by someone else (an undo step): this engine goes on with a copy of its own.
    if (sequence.use_count() > 1)
        sequence = std::make_shared<Sequence>(*sequence);
    // Every stored sequence is made as a Sequence, never as a const one.
    return const_cast<Sequence&>(*sequence);
}

// Allocates a non-const Sequence although the pointer type says const. With make_shared<const
// Sequence>, the cast in own would lead to undefined behaviour on the first write.
std::shared_ptr<const Sequence> SequencerSequenceEngine::stored(Sequence sequence)
{
    return std::make_shared<Sequence>(std::move(sequence));
}

int SequencerSequenceEngine::getSequenceCount() const noexcept
{
    return static_cast<int>(sequences.size());
}

std::uint8_t SequencerSequenceEngine::getSequenceNumberAt(int index) const noexcept
{
    // An index outside the list gives 0, which is also the value nextSequenceNumber uses for no
    // sequence.
    if (index < 0 || index >= getSequenceCount())
        return 0;

    return sequences[static_cast<std::size_t>(index)]->sequenceNumber;
}

// Settings ----------------------------------------------------------------------------------

bool SequencerSequenceEngine::setSequenceName(std::uint8_t number, const juce::String& name)
{
    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    sequence->name = name.isNotEmpty() ? name : defaultSequenceName(number);
    ++revision;
    return true;
}

bool SequencerSequenceEngine::setSequenceBars(const SequencerPatternEngine& patterns, std::uint8_t number, int bars)
{
    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    const auto required = requiredBars(patterns, *sequence);
    // Adjusts the request instead of refusing it, so true doesn't mean the exact value was taken.
    // When the placements need 4 bars, asking for 2 gives 4 and asking for 80 gives 64.
    const auto newBars = bars < required ? required : std::min(bars, 64);
    if (newBars != sequence->bars)
    {
        sequence->bars = newBars;
        ++revision;
    }
    return true;
}

bool SequencerSequenceEngine::setSequenceTempo(std::uint8_t number, double tempoBpm)
{
    if (! isValidTempoBpm(tempoBpm))
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    // Written without comparing, so setting the same tempo again still raises the revision; name
    // and signature behave alike, the bar count doesn't.
    sequence->tempoBpm = tempoBpm;
    ++revision;
    return true;
}

bool SequencerSequenceEngine::setSequenceSignature(std::uint8_t number, int numerator, int denominator)
{
    // Tested before the lookup, so an invalid signature never reaches ticksPerBar, on which the
    // bar arithmetic of the placements depends.
    if (! isValidSignature(numerator, denominator))
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    // Placements keep their ticks even where they leave the new bar grid.
    sequence->signatureNumerator = numerator;
    sequence->signatureDenominator = denominator;
    ++revision;
    return true;
}

// Placements --------------------------------------------------------------------------------

bool SequencerSequenceEngine::assignPatternToGroup(const SequencerPatternEngine& patterns, std::uint8_t number,
                                                   int groupIndex, std::uint64_t patternId)
{
    if (! isValidGroupIndex(groupIndex) || patternOfGroup(patterns, patternId, groupIndex) == nullptr)
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    // Only the placement at tick 0 is looked for. If there is one, its pattern is exchanged in
    // place and the group's later placements stay as they are.
    for (auto& slot : sequence->patternSlots)
    {
        if (slot.groupIndex != groupIndex || slot.startTick != 0)
            continue;

        // The wanted pattern is already there: success, but no new revision.
        if (slot.patternId == patternId)
            return true;

        slot.patternId = patternId;
        ++revision;
        return true;
    }

    sequence->patternSlots.push_back({ static_cast<std::uint8_t>(groupIndex), patternId, 0 });
    sortSlots(*sequence);
    ++revision;
    return true;
}

bool SequencerSequenceEngine::addPatternClipToGroup(const SequencerPatternEngine& patterns, std::uint8_t number,
                                                    int groupIndex, std::uint64_t patternId, std::int64_t startTick)
{
    if (! isValidGroupIndex(groupIndex) || ! isUsableStartTick(startTick))
        return false;

    auto* sequence = findSequence(number);
    // New clips must start on a bar line of the current signature, so the same tick can be
    // accepted or refused depending on that signature.
    if (sequence == nullptr || ! isOnBarBoundary(startTick, *sequence))
        return false;

    const SequencePatternSlot newSlot { static_cast<std::uint8_t>(groupIndex), patternId, startTick };
    const auto length = slotLengthTicks(patterns, *sequence, newSlot);
    if (patternOfGroup(patterns, patternId, groupIndex) == nullptr || length <= 0)
        return false;

    for (const auto& slot : sequence->patternSlots)
    {
        if (slot.groupIndex != groupIndex)
            continue;

        const auto otherLength = slotLengthTicks(patterns, *sequence, slot);
        // A placement whose length isn't positive occupies no ticks and therefore doesn't block
        // the new clip. Other groups were skipped above, as lanes may overlap one another freely.
        if (otherLength > 0 && tickRangesIntersect(startTick, length, slot.startTick, otherLength))
            return false;
    }

    sequence->patternSlots.push_back(newSlot);
    sortSlots(*sequence);
    // Must follow the insertion, because requiredBars has to see the new clip. The maximum lets
    // the sequence grow but never shrink.
    sequence->bars = std::max(sequence->bars, requiredBars(patterns, *sequence));
    ++revision;
    return true;
}

bool SequencerSequenceEngine::setPatternLaneToFillSequence(const SequencerPatternEngine& patterns, std::uint8_t number,
                                                           std::uint64_t patternId)
{
    const auto* pattern = patterns.findPattern(patternId);
    auto* sequence = findSequence(number);
    if (pattern == nullptr || sequence == nullptr || ! isValidGroupIndex(pattern->groupIndex))
        return false;

    const auto bar = ticksPerBar(*sequence);
    // The pattern's own group decides the lane; the caller passes none.
    const int patternGroup = pattern->groupIndex;
    const auto patternLength = slotLengthTicks(patterns, *sequence, { pattern->groupIndex, patternId, 0 });
    if (bar <= 0 || patternLength <= 0)
        return false;

    // What is needed to lay out a fully repeated lane again: its pattern and the length of one
    // repeat.
    struct FilledLane
    {
        std::uint64_t patternId;
        std::int64_t length;
    };
    std::map<int, FilledLane> filledLanes; // ascending group order
    // Finds the other groups that already repeat one pattern without gaps, so that they can be
    // extended along with the sequence. The target group is left out because its lane is replaced
    // anyway.
    for (int group = 0; group < groupCount; ++group)
    {
        FilledLane lane {};
        if (group != patternGroup && isFilledLane(patterns, *sequence, group, lane.patternId, lane.length))
            filledLanes.emplace(group, lane);
    }

    // The longer of the new pattern and the present sequence, counted as at least one bar. With
    // two bars of 384 ticks and a pattern of 1536 ticks the target is 1536, and another lane
    // filled with a 384-tick pattern grows to four repeats.
    const auto targetLength = std::max(patternLength, std::max(sequence->bars, 1) * bar);

    // Everything is built in a copy, so the refusal further down leaves the real sequence
    // untouched. Lanes that are neither filled nor the target are carried over slot by slot.
    Sequence rebuilt = *sequence;
    rebuilt.patternSlots.clear();
    for (const auto& slot : sequence->patternSlots)
        if (slot.groupIndex != patternGroup && ! filledLanes.contains(slot.groupIndex))
            rebuilt.patternSlots.push_back(slot);

    for (const auto& [group, lane] : filledLanes)
        appendRepeats(rebuilt.patternSlots, group, lane.patternId, lane.length, targetLength);

    appendRepeats(rebuilt.patternSlots, patternGroup, patternId, patternLength, targetLength);
    // A sequence stretched by a far placement could ask for repeats past the start limit.
    if (std::any_of(rebuilt.patternSlots.begin(), rebuilt.patternSlots.end(),
                    [](const SequencePatternSlot& slot) { return slot.startTick > maximumSlotStartTick; }))
        return false;

    // Needed before the comparison below, which goes slot by slot: the same placements in another
    // order would look like a change.
    sortSlots(rebuilt);

    // Rounds up to whole bars: 1000 ticks at 384 per bar give 2 plus 1, so 3 bars. requiredBars is
    // considered as well, since a last repeat can end beyond the target.
    const auto targetBars = targetLength / bar + (targetLength % bar != 0 ? 1 : 0);
    rebuilt.bars = static_cast<std::int32_t>(std::max<std::int64_t>(requiredBars(patterns, rebuilt), targetBars));

    // Filling a lane that is already filled this way succeeds without a new revision.
    if (rebuilt.bars == sequence->bars && rebuilt.patternSlots == sequence->patternSlots)
        return true;

    *sequence = std::move(rebuilt);
    ++revision;
    return true;
}

bool SequencerSequenceEngine::removePatternClip(std::uint8_t number, int groupIndex, std::uint64_t patternId,
                                                std::int64_t startTick)
{
    // The start isn't tested against the bar grid, so a clip left off the grid by a signature
    // change can still be removed.
    if (startTick < 0 || patternId == 0 || ! isValidGroupIndex(groupIndex))
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    const SequencePatternSlot removedSlot { static_cast<std::uint8_t>(groupIndex), patternId, startTick };
    // Group, pattern and start must all match. The bar count stays as it is, even if the sequence
    // now ends in empty bars.
    if (std::erase(sequence->patternSlots, removedSlot) == 0)
        return false;

    ++revision;
    return true;
}

bool SequencerSequenceEngine::movePatternClip(const SequencerPatternEngine& patterns, std::uint8_t number,
                                              int groupIndex, std::uint64_t patternId, std::int64_t fromStartTick,
                                              std::int64_t toStartTick)
{
    // Only the destination must be within the start limit and on a bar line. The old start just
    // has to match a stored clip, so an off-grid clip can be moved back onto the grid.
    if (fromStartTick < 0 || ! isUsableStartTick(toStartTick) || patternId == 0 || ! isValidGroupIndex(groupIndex))
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr || ! isOnBarBoundary(toStartTick, *sequence)
        || patternOfGroup(patterns, patternId, groupIndex) == nullptr)
        return false;

    auto& slots = sequence->patternSlots;
    const SequencePatternSlot wanted { static_cast<std::uint8_t>(groupIndex), patternId, fromStartTick };
    const auto length = slotLengthTicks(patterns, *sequence, wanted);
    const auto moved = std::find(slots.begin(), slots.end(), wanted);
    if (length <= 0 || moved == slots.end())
        return false;

    // Answered only after the clip has been found, so a move to the same place still fails for a
    // clip that doesn't exist.
    if (fromStartTick == toStartTick)
        return true;

    const auto movedIndex = static_cast<std::size_t>(moved - slots.begin());
    std::optional<std::size_t> displacedIndex;
    // Looks for clips of the same group under the destination. One is allowed and will swap
    // places; a second one refuses the move, as there is only one vacated start to give away.
    for (std::size_t index = 0; index < slots.size(); ++index)
    {
        if (index == movedIndex || slots[index].groupIndex != groupIndex)
            continue;

        const auto otherLength = slotLengthTicks(patterns, *sequence, slots[index]);
        // Without a length it can't be decided whether this clip is in the way, so the move is
        // refused, whereas addPatternClipToGroup ignores such a clip.
        if (otherLength <= 0)
            return false;

        if (tickRangesIntersect(toStartTick, length, slots[index].startTick, otherLength))
        {
            if (displacedIndex.has_value())
                return false;

            displacedIndex = index;
        }
    }

    if (displacedIndex.has_value())
    {
        // The displaced placement takes the moved one's old place: the two swap.
        const auto displacedLength = slotLengthTicks(patterns, *sequence, slots[*displacedIndex]);
        // The displaced clip must also fit at the old start among the group's remaining clips.
        // With A at 0 and B at 1536, both 384 ticks long, moving A to 1536 puts B at 0 unless a
        // third clip covers that place.
        for (std::size_t index = 0; index < slots.size(); ++index)
        {
            if (index == movedIndex || index == *displacedIndex || slots[index].groupIndex != groupIndex)
                continue;

            const auto otherLength = slotLengthTicks(patterns, *sequence, slots[index]);
            if (tickRangesIntersect(fromStartTick, displacedLength, slots[index].startTick, otherLength))
                return false;
        }
        slots[*displacedIndex].startTick = fromStartTick;
    }

    // Both starts have to be written before sorting, because the two indices refer to the unsorted
    // order and may point to other clips afterwards.
    slots[movedIndex].startTick = toStartTick;
    sortSlots(*sequence);
    sequence->bars = std::max(sequence->bars, requiredBars(patterns, *sequence));
    ++revision;
    return true;
}

bool SequencerSequenceEngine::removePatternFromGroup(std::uint8_t number, int groupIndex)
{
    if (! isValidGroupIndex(groupIndex))
        return false;

    auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return false;

    // Clears the whole lane, not just the placement at tick 0. A lane that was already empty gives
    // false, unlike clearSequence, which reports success.
    const auto removed = std::erase_if(sequence->patternSlots,
                                       [groupIndex](const SequencePatternSlot& slot) { return slot.groupIndex == groupIndex; });
    if (removed == 0)
        return false;

    ++revision;
    return true;
}

bool SequencerSequenceEngine::removeReferencesToPattern(std::uint64_t patternId)
{
    if (patternId == 0)
        return false;

    std::size_t removed = 0;
    const auto placesPattern = [patternId](const SequencePatternSlot& slot) { return slot.patternId == patternId; };
    // The search goes through the const pointer first and own is called only on a match, so shared
    // sequences that don't use the pattern aren't copied for nothing.
    for (auto& sequence : sequences)
        if (std::any_of(sequence->patternSlots.begin(), sequence->patternSlots.end(), placesPattern))
            removed += std::erase_if(own(sequence).patternSlots, placesPattern);

    if (removed == 0)
        return false;

    // One step for the whole call, however many sequences and placements were affected.
    ++revision;
    return true;
}

std::uint64_t SequencerSequenceEngine::getPatternForGroup(std::uint8_t number, int groupIndex) const noexcept
{
    if (! isValidGroupIndex(groupIndex))
        return 0;

    const auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return 0;

    // Returns the group's first slot in stored order, wherever it starts; 0 stands for an empty
    // lane, an unknown sequence or an invalid group.
    for (const auto& slot : sequence->patternSlots)
        if (slot.groupIndex == groupIndex)
            return slot.patternId;

    return 0;
}

std::int64_t SequencerSequenceEngine::getSequenceLengthTicks(const SequencerPatternEngine& patterns,
                                                             std::uint8_t number) const noexcept
{
    const auto* sequence = findSequence(number);
    if (sequence == nullptr)
        return 0;

    // The stored bar count can be too small for the placements, for example after a change of
    // signature, so the larger of the two counts is used and the stored one is left alone.
    return std::max(sequence->bars, requiredBars(patterns, *sequence)) * ticksPerBar(*sequence);
}

// Callers can compare two readings to learn whether something was edited in between. A higher
// value doesn't prove different contents, since some setters count even when the value stays the
// same.
std::uint64_t SequencerSequenceEngine::getRevision() const noexcept
{
    return revision;
}

} // namespace nolk::sequencer
