/*
 * Turns the engine's sequences into a juce::var tree and builds them again, either from such a
 * tree or from kept shared objects. Loading takes each entry in two stages, settings first and
 * placements second, because a placement's length is worked out with its sequence at hand. Both
 * ways in use the same placement test and the same bar rule, so a restore ends with what a load
 * would give. The pattern engine must already hold its patterns, or the placements that need them
 * are dropped. Each successful replacement raises the revision once.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include "sequencer/SequenceSlotMath.h"
#include "sequencer/SequencerJsonReaders.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <optional>

// The "SequenceEngine" object of the sequencer state.

namespace nolk::sequencer
{
namespace
{
namespace sequenceKey
{
const juce::Identifier sequences { "sequences" };
const juce::Identifier sequenceNumber { "sequenceNumber" };
const juce::Identifier name { "name" };
const juce::Identifier bars { "bars" };
const juce::Identifier tempoBpm { "tempoBpm" };
const juce::Identifier signatureNumerator { "signatureNumerator" };
const juce::Identifier signatureDenominator { "signatureDenominator" };
const juce::Identifier patternSlots { "patternSlots" };
const juce::Identifier groupIndex { "groupIndex" };
const juce::Identifier patternId { "patternId" };
const juce::Identifier startTick { "startTick" };
} // namespace sequenceKey

juce::var slotToVar(const SequencePatternSlot& slot)
{
    // The object is reference counted: the var returned below takes hold of it, so nothing here
    // deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty(sequenceKey::groupIndex, static_cast<int>(slot.groupIndex));
    object->setProperty(sequenceKey::patternId, jsonIdValue(slot.patternId));
    object->setProperty(sequenceKey::startTick, jsonTickValue(slot.startTick));
    return juce::var(object);
}

juce::var sequenceToVar(const Sequence& sequence)
{
    juce::Array<juce::var> slots;
    slots.ensureStorageAllocated(static_cast<int>(sequence.patternSlots.size()));
    for (const auto& slot : sequence.patternSlots)
        slots.add(slotToVar(slot));

    auto* object = new juce::DynamicObject();
    object->setProperty(sequenceKey::sequenceNumber, static_cast<int>(sequence.sequenceNumber));
    object->setProperty(sequenceKey::name, sequence.name);
    object->setProperty(sequenceKey::bars, sequence.bars);
    object->setProperty(sequenceKey::tempoBpm, sequence.tempoBpm);
    object->setProperty(sequenceKey::signatureNumerator, sequence.signatureNumerator);
    object->setProperty(sequenceKey::signatureDenominator, sequence.signatureDenominator);
    object->setProperty(sequenceKey::patternSlots, std::move(slots));
    return juce::var(object);
}

// The sequence's own settings, or nothing when the entry is to be skipped.
std::optional<Sequence> readSequenceSettings(const juce::var& object)
{
    // The number falls back to 0, which lies outside 1..99, while the other fallbacks are usable
    // settings: 2 bars, 120 BPM and 4/4.
    const int number = readJsonInt32(jsonMember(object, sequenceKey::sequenceNumber), 0);
    const int bars = readJsonInt32(jsonMember(object, sequenceKey::bars), 2);
    const double tempo = readJsonReal(jsonMember(object, sequenceKey::tempoBpm), 120.0);
    const int numerator = readJsonInt32(jsonMember(object, sequenceKey::signatureNumerator), 4);
    const int denominator = readJsonInt32(jsonMember(object, sequenceKey::signatureDenominator), 4);

    // A bad number, tempo or signature costs the whole entry, while bars are only clamped further
    // down: 0 becomes 1 and 100 becomes 64. The number is tested as an int, before the narrowing
    // cast, which would turn 257 into 1.
    if (! isValidSequenceNumber(number) || ! isValidTempoBpm(tempo) || ! isValidSignature(numerator, denominator))
        return std::nullopt;

    Sequence sequence;
    sequence.sequenceNumber = static_cast<std::uint8_t>(number);
    sequence.name = readJsonText(jsonMember(object, sequenceKey::name));
    sequence.bars = std::clamp(bars, 1, 64);
    sequence.tempoBpm = tempo;
    sequence.signatureNumerator = numerator;
    sequence.signatureDenominator = denominator;
    return sequence;
}

// A placement is kept when its pattern exists in its group and it starts in the usable range.
bool placementLoads(const SequencerPatternEngine& patterns, const Sequence& sequence, const SequencePatternSlot& slot)
{
    // Restored placements meet these range tests for the first time here; those from readSlot have
    // passed them already.
    if (! isValidGroupIndex(slot.groupIndex) || slot.startTick < 0
        || slot.startTick > SequencerSequenceEngine::maximumSlotStartTick)
        return false;
    const auto* pattern = patterns.findPattern(slot.patternId);
    // The null test comes first because the group is read through the pointer. The length test
    // gets the sequence too, so its settings must be filled in before any placement is tested.
    return pattern != nullptr && slotLengthTicks(patterns, sequence, slot) > 0 && pattern->groupIndex == slot.groupIndex;
}


// Placements off the bar grid or overlapping another are kept too: the editors produce both
// (a signature change keeps ticks, a pattern that grows lengthens its placements), and they
// play live, so dropping them here would lose them on undo or reopen.
std::optional<SequencePatternSlot> readSlot(const juce::var& object, const SequencerPatternEngine& patterns,
                                            const Sequence& sequence)
{
    const int group = readJsonInt32(jsonMember(object, sequenceKey::groupIndex), 255);
    const auto id = readJsonId(jsonMember(object, sequenceKey::patternId));
    const auto start = readJsonTick(jsonMember(object, sequenceKey::startTick), 0);
    // The group is checked while still an int, since the cast below would wrap 256 to 0. The tick
    // may be absent, so it is tested before it is read.
    if (! isValidGroupIndex(group) || ! start.has_value() || *start < 0
        || *start > SequencerSequenceEngine::maximumSlotStartTick)
        return std::nullopt;

    const SequencePatternSlot slot { static_cast<std::uint8_t>(group), id, *start };
    if (! placementLoads(patterns, sequence, slot))
        return std::nullopt;

    return slot;
}

// The stored bars a read gives: as written, within 1..64, and never shorter than the
// placements need (a pattern lengthened while placed in another sequence than the active one
// leaves the stored bars short).
std::int32_t barsAsRead(const SequencerPatternEngine& patterns, const Sequence& sequence)
{
    // The clamp applies to the stored bars alone, so the result may pass 64. Stored 2 with
    // placements needing 5 gives 5; stored 100 with placements needing 70 becomes 64, then 70.
    return std::max(std::clamp(sequence.bars, 1, 64), requiredBars(patterns, sequence));
}

} // namespace

juce::var SequencerSequenceEngine::saveToVar() const
{
    juce::Array<juce::var> sequenceArray;
    sequenceArray.ensureStorageAllocated(static_cast<int>(sequences.size()));
    for (const auto& sequence : sequences)
        sequenceArray.add(sequenceToVar(*sequence));

    auto* object = new juce::DynamicObject();
    object->setProperty(sequenceKey::sequences, std::move(sequenceArray));
    return juce::var(object);
}

// Fails only when the value is no object, and then leaves the engine as it was. An object without
// a sequence array is a valid empty project: it clears the engine and returns true.
bool SequencerSequenceEngine::loadFromVar(const juce::var& value, const SequencerPatternEngine& patterns)
{
    if (! isJsonObject(value))
        return false;

    // Entries are built as plain values, which can still be changed, and become shared constant
    // objects only once finished.
    std::vector<Sequence> loaded;
    if (const auto* elements = jsonArrayMember(value, sequenceKey::sequences))
    {
        for (const auto& element : *elements)
        {
            if (! isJsonObject(element))
                continue;

            auto sequence = readSequenceSettings(element);
            if (! sequence.has_value())
                continue;

            const auto number = sequence->sequenceNumber;
            // The first usable entry with a number wins. The test follows the settings check, so a
            // rejected entry does not claim its number: after a broken entry 3, a later good entry
            // 3 is still taken.
            if (std::any_of(loaded.begin(), loaded.end(), [number](const Sequence& other) { return other.sequenceNumber == number; }))
                continue;

            if (const auto* slotElements = jsonArrayMember(element, sequenceKey::patternSlots))
                for (const auto& slotObject : *slotElements)
                    if (isJsonObject(slotObject))
                        if (auto slot = readSlot(slotObject, patterns, *sequence))
                            sequence->patternSlots.push_back(*slot);

            // Sorted order is a rule of the stored placements that restoreSharedSequences relies
            // on. Bars come after the placements are in, since they may have to grow for them.
            sortSlots(*sequence);
            sequence->bars = barsAsRead(patterns, *sequence);
            loaded.push_back(std::move(*sequence));
        }
    }

    sequences.clear();
    for (auto& sequence : loaded)
        sequences.push_back(stored(std::move(sequence)));
    // Raised rather than reset, so a content stamp taken before the load does not match the new
    // content.
    ++revision;
    return true;
}

void SequencerSequenceEngine::restoreSharedSequences(const std::vector<std::shared_ptr<const Sequence>>& kept,
                                                     const SequencerPatternEngine& patterns)
{
    // A kept sequence is shared as it is unless a read would change it; the placements are
    // kept sorted by every edit, as a read leaves them.
    sequences.clear();
    // `kept` must be a separate list, not this engine's own, which has just been cleared.
    sequences.reserve(kept.size());
    for (const auto& sequence : kept)
    {
        const auto loads = [&](const SequencePatternSlot& slot) { return placementLoads(patterns, *sequence, slot); };
        // Both tests must pass for the object itself to be shared. One whose bars are 70 because
        // its placements need 70 passes, since the bar rule gives 70 again.
        if (std::all_of(sequence->patternSlots.begin(), sequence->patternSlots.end(), loads)
            && sequence->bars == barsAsRead(patterns, *sequence))
        {
            sequences.push_back(sequence);
            continue;
        }
        auto copy = *sequence;
        // Erasing keeps the remaining order, so no new sort is needed. Bars are worked out
        // afterwards: if the placement that needed 70 bars is dropped, the stored 70 is clamped to
        // 64. The kept object stays unchanged, as only the copy is edited.
        std::erase_if(copy.patternSlots, [&](const SequencePatternSlot& slot) { return ! loads(slot); });
        copy.bars = barsAsRead(patterns, copy);
        sequences.push_back(stored(std::move(copy)));
    }
    ++revision;
}

} // namespace nolk::sequencer
