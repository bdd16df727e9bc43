/*
 * Derives the text of a sequencer undo step by searching the before and after snapshots for the
 * first difference. Sequences are searched ahead of patterns, and within each kind created items
 * come first, then deleted, then changed ones. A changed item goes to a more detailed method,
 * which tests its fields in a fixed order and ends at slots or events. The first match returns, so
 * the order of the tests decides the name when an edit changed several things. Apart from the
 * snapshots, the context supplies the page, a ready-made name or verb, and an engine for looking
 * up pattern names.
 */
#include "desktop/controller/undo/SequencerUndoStepNames.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "platform/UnicodeText.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/BarGrid.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
using sequencer::Pattern;
using sequencer::Sequence;
using sequencer::SequencePatternSlot;

// Phrases without events add nothing, so a pattern that still has its phrases but lost the events
// counts as 0 and is named as cleared.
std::size_t eventCount(const Pattern& pattern)
{
    std::size_t count = 0;
    for (const auto& phrase : pattern.padPhrases)
        count += phrase.events.size();
    return count;
}

bool hasSlot(const Sequence& sequence, int groupIndex, std::uint64_t patternId, std::int64_t startTick)
{
    return std::any_of(sequence.patternSlots.begin(), sequence.patternSlots.end(), [&](const SequencePatternSlot& s) {
        return s.groupIndex == groupIndex && s.patternId == patternId && s.startTick == startTick;
    });
}

// Slots are matched by group, pattern and start tick alone.
bool hasIdenticalSlot(const Sequence& sequence, const SequencePatternSlot& slot)
{
    return hasSlot(sequence, slot.groupIndex, slot.patternId, slot.startTick);
}

juce::String change(const juce::String& field, const juce::String& before, const juce::String& after,
                    const juce::String& target)
{
    return "Change " + field + " " + before + " to " + after + " for " + target;
}

std::int64_t gridTicksOf(const Pattern& pattern)
{
    return sequencer::patternMetrics(pattern).gridTicks;
}
} // namespace

SequencerUndoStepNames::SequencerUndoStepNames(Context contextToUse) : context(std::move(contextToUse)) {}

juce::String SequencerUndoStepNames::pageWord() const
{
    return context.pianoPage ? "PIANO" : "STEPS";
}

juce::String SequencerUndoStepNames::sequencerUndoTransactionName(
    const SequencerPatternUndoSnapshots& beforePatterns, const SequencerPatternUndoSnapshots& afterPatterns,
    const SequencerSequenceUndoSnapshots& beforeSequences, const SequencerSequenceUndoSnapshots& afterSequences) const
{
    // A name supplied with the gesture wins, and the snapshots are not compared at all.
    if (context.gestureName.isNotEmpty())
        return context.gestureName;
    // An edit that touches sequences and patterns is named after the sequence. The tolerant
    // comparison keeps a tempo shift of 0.001 BPM or less from claiming the name.
    if (!sequencerSequenceUndoSnapshotsEqual(beforeSequences, afterSequences))
        return sequencerSequenceUndoTransactionName(beforeSequences, afterSequences);
    for (const auto& [id, pattern] : afterPatterns)
        if (beforePatterns.count(id) == 0)
            return "Create " + patternTargetLabel(*pattern);
    // Any pattern in the after map would have returned above, so both maps are empty here.
    if (beforePatterns.empty())
        return "Change " + pageWord();
    for (const auto& [id, pattern] : beforePatterns)
        if (afterPatterns.count(id) == 0)
            return "Delete " + patternTargetLabel(*pattern);
    // at() finds each id because the loop above has returned for a missing one. That loop has to
    // stay ahead of this one.
    for (const auto& [id, pattern] : beforePatterns)
        if (const auto& after = afterPatterns.at(id); pattern != after && !(*pattern == *after))
            return sequencerPatternUndoTransactionName(*pattern, *after);
    // Reached when no pattern or sequence differs, so only the page is named.
    return "Change " + pageWord();
}

juce::String SequencerUndoStepNames::sequencerSequenceUndoTransactionName(
    const SequencerSequenceUndoSnapshots& before, const SequencerSequenceUndoSnapshots& after) const
{
    for (const auto& [number, sequence] : after)
    {
        if (before.count(number) != 0)
            continue;
        // Only sequences from before the edit are offered as the source, so the new sequence
        // cannot match itself.
        if (const auto source = duplicateSourceForSequence(before, *sequence))
            return "Duplicate " + sequenceDisplayName(*source) + " to " + sequenceDisplayName(*sequence);
        return "Create " + sequenceDisplayName(*sequence);
    }
    if (before.empty())
        return "Change SEQUENCE";
    for (const auto& [number, sequence] : before)
        if (after.count(number) == 0)
            return "Delete " + sequenceDisplayName(*sequence);
    // As with patterns, the deletion loop above guarantees that at() finds the number.
    for (const auto& [number, sequence] : before)
        if (const auto& changed = after.at(number);
            sequence != changed && !sequencerSequencesEqual(*sequence, *changed))
            return sequencerSingleSequenceUndoTransactionName(*sequence, *changed);
    return "Change SEQUENCE";
}

std::optional<Sequence> SequencerUndoStepNames::duplicateSourceForSequence(const SequencerSequenceUndoSnapshots& before,
                                                                           const Sequence& sequence)
{
    // Name and number are left out of the match, as a copy has its own number and may have its own
    // name. When several sequences match, the lowest number is reported because the map is sorted.
    for (const auto& [number, candidate] : before)
        if (candidate->bars == sequence.bars && sequencerTemposEqual(candidate->tempoBpm, sequence.tempoBpm)
            && candidate->signatureNumerator == sequence.signatureNumerator
            && candidate->signatureDenominator == sequence.signatureDenominator
            && candidate->patternSlots == sequence.patternSlots)
            return *candidate;
    return std::nullopt;
}

juce::String SequencerUndoStepNames::sequencerSingleSequenceUndoTransactionName(const Sequence& before,
                                                                                const Sequence& after) const
{
    const auto name = sequenceDisplayName(after);
    // Tested ahead of the bar count, so emptying a sequence reads as a clear even if its length
    // changed too.
    if (!before.patternSlots.empty() && after.patternSlots.empty())
        return "Clear " + name;
    // Going from 4 to 8 bars with 3 slots needs at least 6 slots afterwards to count as doubling;
    // with fewer it is reported as a BARS change. A sequence without slots passes, since 0 >= 0.
    if (before.bars > 0 && after.bars == before.bars * 2
        && after.patternSlots.size() >= before.patternSlots.size() * 2)
        return "Double " + name;
    if (before.name != after.name)
        return "Rename " + sequenceDisplayName(before) + " to " + name;
    if (before.bars != after.bars)
        return change("BARS", juce::String(before.bars), juce::String(after.bars), name);
    if (!sequencerTemposEqual(before.tempoBpm, after.tempoBpm))
        return change("TEMPO", tempoName(before.tempoBpm), tempoName(after.tempoBpm), name);
    if (before.signatureNumerator != after.signatureNumerator
        || before.signatureDenominator != after.signatureDenominator)
        return change("SIGNATURE", signatureName(before.signatureNumerator, before.signatureDenominator),
                      signatureName(after.signatureNumerator, after.signatureDenominator), name);
    return sequencePatternSlotUndoTransactionName(before, after);
}

juce::String SequencerUndoStepNames::sequencePatternSlotUndoTransactionName(const Sequence& before,
                                                                            const Sequence& after) const
{
    const auto& beforeSlots = before.patternSlots;
    const auto& afterSlots = after.patternSlots;
    // The two hasSlot tests pick the slot that really moved. With one pattern at bars 1 and 3, and
    // the second moved to bar 5, pairing bar 1 with bar 5 fails because bar 1 is still occupied
    // afterwards. Bar 3 with bar 5 passes: bar 5 was free before and bar 3 is free now.
    if (!beforeSlots.empty() && beforeSlots.size() == afterSlots.size())
        for (const auto& from : beforeSlots)
            for (const auto& to : afterSlots)
                if (to.groupIndex == from.groupIndex && to.patternId == from.patternId && to.startTick != from.startTick
                    && !hasSlot(before, to.groupIndex, to.patternId, to.startTick)
                    && !hasSlot(after, from.groupIndex, from.patternId, from.startTick))
                    return "Move " + sequencePatternSlotLabel(from, after) + " to BAR "
                           + barNumberName(to.startTick, after) + " in " + sequenceDisplayName(after);

    if (!afterSlots.empty())
    {
        // Additions are looked for before removals, so swapping one pattern for another in the
        // same place is named by the pattern that came in.
        for (const auto& slot : afterSlots)
            if (beforeSlots.empty() || !hasIdenticalSlot(before, slot))
                return "Add " + sequencePatternSlotLabel(slot, after) + " to " + sequenceDisplayName(after);
        for (const auto& slot : beforeSlots)
            if (!hasIdenticalSlot(after, slot))
                return "Remove " + sequencePatternSlotLabel(slot, before) + " from " + sequenceDisplayName(before);
    }
    else if (!beforeSlots.empty())
    {
        return "Remove " + sequencePatternSlotLabel(beforeSlots.front(), before) + " from "
               + sequenceDisplayName(before);
    }
    // Reached when each slot has its match on the other side, or when there are no slots at all.
    return "Change " + sequenceDisplayName(after);
}

juce::String SequencerUndoStepNames::sequencerPatternUndoTransactionName(const Pattern& before,
                                                                         const Pattern& after) const
{
    const auto label = patternTargetLabel(after);
    const auto beforeEvents = eventCount(before);
    const auto afterEvents = eventCount(after);
    // Tested first, so losing the last event is named as a clear whatever other fields changed
    // with it.
    if (beforeEvents > 0 && afterEvents == 0)
        return "Clear " + label;
    // Only these four lengths can count as doubled, and only if no events were lost overall. 2 to
    // 4 bars with 5 events kept is a doubling; 3 to 6 bars, or 2 to 4 with events down from 5 to
    // 3, falls through to the BARS change below.
    if ((before.bars == 1 || before.bars == 2 || before.bars == 4 || before.bars == 8) && after.bars == before.bars * 2
        && afterEvents >= beforeEvents)
        return "Double " + label;
    if (before.name != after.name)
        return "Rename " + patternTargetLabel(before) + " to " + patternDisplayName(after);
    if (before.bars != after.bars)
        return change("BARS", juce::String(before.bars), juce::String(after.bars), label);
    if (before.signatureNumerator != after.signatureNumerator
        || before.signatureDenominator != after.signatureDenominator)
        return change("SIGNATURE", signatureName(before.signatureNumerator, before.signatureDenominator),
                      signatureName(after.signatureNumerator, after.signatureDenominator), label);
    if (before.timing != after.timing)
        return change("TIMING", timingName(before.timing), timingName(after.timing), label);
    if (before.swingPercent != after.swingPercent)
        return change("SWING", juce::String(before.swingPercent), juce::String(after.swingPercent), label);
    if (before.humanizePercent != after.humanizePercent)
        return change("HUMANIZE", juce::String(before.humanizePercent), juce::String(after.humanizePercent), label);
    if (before.probabilityPercent != after.probabilityPercent)
        return change("PROBABILITY", juce::String(before.probabilityPercent), juce::String(after.probabilityPercent),
                      label);
    // An empty string means that no pad's probability differs, and the search goes on to the
    // events.
    if (auto name = sequencerPadPhraseProbabilityUndoTransactionName(before, after); name.isNotEmpty())
        return name;
    return sequencerEventUndoTransactionName(before, after);
}

juce::String SequencerUndoStepNames::sequencerPadPhraseProbabilityUndoTransactionName(const Pattern& before,
                                                                                      const Pattern& after) const
{
    const auto probabilities = [](const Pattern& pattern) {
        std::map<int, int> byPad;
        // If two phrases share a pad, the later one supplies the value.
        for (const auto& phrase : pattern.padPhrases)
            byPad[phrase.globalPadIndex] = phrase.probabilityPercent;
        return byPad;
    };
    const auto from = probabilities(before);
    const auto to = probabilities(after);
    // A pad without a phrase counts as 0, so gaining a phrase at 50 reads as 0 to 50, while
    // gaining one at 0 is no change here.
    const auto valueOr0 = [](const std::map<int, int>& values, int pad) {
        const auto found = values.find(pad);
        return found != values.end() ? found->second : 0;
    };
    const auto named = [](int pad, int beforeValue, int afterValue) {
        return change("PAD PROP", juce::String(beforeValue), juce::String(afterValue), sequencerPadTargetLabel(pad));
    };
    // This loop covers the pads known before the edit, including those whose phrase has gone.
    for (const auto& [pad, value] : from)
        if (const int other = valueOr0(to, pad); other != value)
            return named(pad, value, other);
    // Pads present on both sides are equal by now, so only pads new in the after pattern can
    // differ. The arguments are swapped because value is now the later one.
    for (const auto& [pad, value] : to)
        if (const int other = valueOr0(from, pad); other != value)
            return named(pad, other, value);
    return {};
}

juce::String SequencerUndoStepNames::sequencerEventUndoTransactionName(const Pattern& before,
                                                                       const Pattern& after) const
{
    const auto verb = context.eventVerb.isNotEmpty() ? context.eventVerb : juce::String("Add");
    const juce::String noun = context.pianoPage ? "note" : "step";
    const auto beforeEvents = sequencerEventSnapshots(before);
    const auto afterEvents = sequencerEventSnapshots(after);

    // An event is new when its id is new, wherever it sits. If an edit replaces an event with one
    // of another id, the addition is named and the removal is not.
    for (const auto& [id, added] : afterEvents)
        if (beforeEvents.count(id) == 0)
            return verb + " " + noun + " " + stepNumberName(after, added.event.startTick) + " for "
                   + sequencerPadTargetLabel(added.globalPadIndex);
    // The step number is taken from the before pattern, the one that held the event and whose grid
    // fits its tick.
    for (const auto& [id, removed] : beforeEvents)
        if (afterEvents.count(id) == 0)
            return "Remove " + noun + " " + stepNumberName(before, removed.event.startTick) + " from "
                   + sequencerPadTargetLabel(removed.globalPadIndex);

    for (const auto& [id, b] : beforeEvents)
    {
        // The loop above returned for an id missing afterwards, so at() always finds one here.
        const auto& a = afterEvents.at(id);
        const auto& from = b.event;
        const auto& to = a.event;
        const auto stepLabel = stepTargetLabel(after, a);
        const auto padLabel = sequencerPadTargetLabel(a.globalPadIndex);
        if (verb == "Record")
            return "Record " + noun + " " + stepNumberName(after, to.startTick) + " for " + padLabel;
        if (b.globalPadIndex != a.globalPadIndex)
            return "Move " + noun + " " + stepNumberName(before, from.startTick) + " to " + padLabel;
        // On the piano page length is tested ahead of position, so a note whose start and length
        // both changed reads as a LENGTH change. On the steps page the same edit reads as a move,
        // and length is only tested further down.
        if (context.pianoPage && from.lengthTicks != to.lengthTicks)
            return change("LENGTH", lengthName(before, from), lengthName(after, to), stepLabel);
        if (from.startTick != to.startTick)
            return "Move " + noun + " " + stepNumberName(before, from.startTick) + " to "
                   + stepNumberName(after, to.startTick) + " for " + padLabel;
        if (from.nudgePercent != to.nudgePercent)
            return change("NUDGE", nudgeName(from.nudgePercent), nudgeName(to.nudgePercent), stepLabel);
        if (from.lengthTicks != to.lengthTicks)
            return change("LENGTH", lengthName(before, from), lengthName(after, to), stepLabel);
        if (from.panPercent != to.panPercent)
            return change("PAN", panName(from.panPercent), panName(to.panPercent), stepLabel);
        // A new key is shown as a moved note on the piano page and as a KEY change with both note
        // names on the steps page.
        if (from.key != to.key)
        {
            if (context.pianoPage)
                return "Move " + noun + " " + stepNumberName(before, from.startTick) + " for " + padLabel;
            return change("KEY", noteNameForKey(from.key), noteNameForKey(to.key), stepLabel);
        }
        if (from.velocity != to.velocity)
            return change("VELOCITY", juce::String(from.velocity), juce::String(to.velocity), stepLabel);
        if (from.sliceNumber != to.sliceNumber)
            return change("SLICE", sliceName(from.sliceNumber), sliceName(to.sliceNumber), stepLabel);
    }
    // Reached when the events match in each field tested above, so the pattern as a whole is
    // named.
    return "Change " + pageWord() + " for " + patternTargetLabel(after);
}

std::map<std::uint64_t, SequencerEventUndoSnapshot> SequencerUndoStepNames::sequencerEventSnapshots(
    const Pattern& pattern)
{
    std::map<std::uint64_t, SequencerEventUndoSnapshot> snapshots;
    // Keying by event id lets an event that went to another pad's phrase still meet its earlier
    // self. The pad index is stored beside the event so that such a move shows up as a difference.
    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            snapshots.insert_or_assign(event.eventId, SequencerEventUndoSnapshot { phrase.globalPadIndex, event });
    return snapshots;
}

juce::String SequencerUndoStepNames::patternDisplayName(const Pattern& pattern)
{
    // Trimming first makes a name of nothing but spaces count as empty, and the id is shown
    // instead, as in PATTERN 7.
    const auto name = platform::upperCaseText(pattern.name.trim());
    return name.isNotEmpty() ? name : "PATTERN " + juce::String(pattern.patternId);
}

juce::String SequencerUndoStepNames::patternTargetLabel(const Pattern& pattern)
{
    return patternDisplayName(pattern) + " for " + sequencerGroupTargetLabel(pattern.groupIndex);
}

juce::String SequencerUndoStepNames::sequenceDisplayName(const Sequence& sequence)
{
    const auto name = platform::upperCaseText(sequence.name.trim());
    return name.isNotEmpty() ? name : "SEQUENCE " + juce::String(sequence.sequenceNumber);
}

juce::String SequencerUndoStepNames::signatureName(int numerator, int denominator)
{
    return juce::String(numerator) + "/" + juce::String(denominator);
}

juce::String SequencerUndoStepNames::timingName(sequencer::TimingDivision timing)
{
    return platform::upperCaseText(juce::String(sequencer::timingDivisionName(timing)));
}

juce::String SequencerUndoStepNames::sequencePatternLabel(std::uint64_t patternId) const
{
    // The name comes from the engine as it is now, not from the snapshots. Without an engine, or
    // when it no longer has the pattern, the id stands in.
    if (context.patternEngine != nullptr)
        if (const auto* pattern = context.patternEngine->findPattern(patternId))
            return patternDisplayName(*pattern);
    return "PATTERN " + juce::String(patternId);
}

juce::String SequencerUndoStepNames::sequencePatternSlotLabel(const SequencePatternSlot& slot,
                                                              const Sequence& sequence) const
{
    return sequencePatternLabel(slot.patternId) + " " + sequencerGroupTargetLabel(slot.groupIndex) + " BAR "
           + barNumberName(slot.startTick, sequence);
}

juce::String SequencerUndoStepNames::barNumberName(std::int64_t tick, const Sequence& sequence)
{
    // The index counts from zero and the label from one, so index 2 is shown as bar 3.
    return twoDigitNumber(sequencer::barIndexForTick(tick, sequencer::ticksPerBar(sequence)) + 1);
}

juce::String SequencerUndoStepNames::stepNumberName(const Pattern& pattern, std::int64_t startTick)
{
    const auto grid = gridTicksOf(pattern);
    // Whole-number division places any tick within a step on that step: with a grid of 240, ticks
    // 960 and 1000 both give 4 + 1 = 5. A grid below 1 yields step 1 and avoids dividing by zero.
    return twoDigitNumber(grid < 1 ? 1 : startTick / grid + 1);
}

juce::String SequencerUndoStepNames::stepTargetLabel(const Pattern& pattern, const SequencerEventUndoSnapshot& snapshot)
{
    return sequencerPadTargetLabel(snapshot.globalPadIndex) + " STEP "
           + stepNumberName(pattern, snapshot.event.startTick);
}

juce::String SequencerUndoStepNames::lengthName(const Pattern& pattern, const sequencer::PadEvent& event)
{
    const auto grid = gridTicksOf(pattern);
    // With no usable grid the raw tick count is shown, without the x that marks a number of steps.
    if (grid <= 0)
        return juce::String(event.lengthTicks);
    // The length is rounded to whole steps and never shown as less than one. On a grid of 240, 360
    // ticks are 1.5 steps and read 2x, while 60 ticks round to 0 and are raised to 1x.
    const auto steps = std::llround(static_cast<double>(event.lengthTicks) / static_cast<double>(grid));
    return juce::String(std::max<long long>(steps, 1)) + "x";
}

juce::String SequencerUndoStepNames::panName(int pan)
{
    // The sign turns into a letter, so -30 reads L30 and 30 reads R30.
    if (pan == 0)
        return "C";
    return pan < 0 ? "L" + juce::String(-pan) : "R" + juce::String(pan);
}

juce::String SequencerUndoStepNames::noteNameForKey(int key)
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Clamping keeps the remainder a valid index into the twelve names. Octaves start at -2: key 0
    // is C-2, key 60 is C3 (60 / 12 - 2) and key 127 is G8.
    const int clamped = std::clamp(key, 0, 127);
    return juce::String(names[clamped % 12]) + juce::String(clamped / 12 - 2);
}

juce::String SequencerUndoStepNames::sliceName(int slice)
{
    // Zero and negative numbers stand for no slice and show as dashes.
    return slice <= 0 ? juce::String("--") : juce::String(slice);
}

juce::String SequencerUndoStepNames::nudgeName(int nudge)
{
    // Only positive values need a sign added; a negative number brings its own and 0 stays bare.
    return nudge >= 1 ? "+" + juce::String(nudge) : juce::String(nudge);
}

juce::String SequencerUndoStepNames::tempoName(double tempoBpm)
{
    // One decimal is always written, so 128 reads 128.0.
    return juce::String(tempoBpm, 1);
}

} // namespace nolk::desktop
