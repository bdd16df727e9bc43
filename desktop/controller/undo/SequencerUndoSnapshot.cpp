/*
 * Collects the patterns and sequences of the sequencer engines into maps ordered by id or number,
 * and compares such maps. The maps hold shared pointers to the engines' own objects, so the
 * comparisons test for the same object first and look at content only when the pointers differ.
 */
#include "desktop/controller/undo/SequencerUndoSnapshot.h"

#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

SequencerPatternUndoSnapshots currentSequencerPatternUndoSnapshots(const sequencer::SequencerPatternEngine& engine)
{
    SequencerPatternUndoSnapshots snapshots;
    for (const auto& pattern : engine.sharedPatterns())
        snapshots.insert_or_assign(pattern->patternId, pattern);
    return snapshots;
}

SequencerSequenceUndoSnapshots currentSequencerSequenceUndoSnapshots(const sequencer::SequencerSequenceEngine& engine)
{
    SequencerSequenceUndoSnapshots snapshots;
    for (const auto& sequence : engine.sharedSequences())
        snapshots.insert_or_assign(sequence->sequenceNumber, sequence);
    return snapshots;
}

SequencerUndoState currentSequencerUndoState(runtime::SessionSequencerEngine& engine)
{
    return sequencerUndoStateWithText(engine, engine.saveSequencerStateText());
}

SequencerUndoState sequencerUndoStateWithText(runtime::SessionSequencerEngine& engine, domain::SharedText json)
{
    // The value is left null, so a step built from this state loads the text unless a value is
    // filled in afterwards.
    return { std::move(json), nullptr, currentSequencerPatternUndoSnapshots(engine.sequencerPatternEngine()),
             currentSequencerSequenceUndoSnapshots(engine.sequencerSequenceEngine()) };
}

bool sequencerPatternUndoSnapshotsEqual(const SequencerPatternUndoSnapshots& a, const SequencerPatternUndoSnapshots& b)
{
    // Both maps are sorted by id, so walking them side by side pairs equal ids. Passing both end
    // iterators makes maps of different size unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& left, const auto& right) {
        return left.first == right.first && (left.second == right.second || *left.second == *right.second);
    });
}

bool sequencerTemposEqual(double a, double b)
{
    // This equality does not chain: 120.0000 equals 120.0008 and that equals 120.0016, yet the
    // first and last differ. Compare with a fixed starting value, not step by step.
    return std::abs(a - b) <= 0.001;
}

bool sequencerSequencesEqual(const sequencer::Sequence& a, const sequencer::Sequence& b)
{
    // The fields are listed by hand because the tempo needs its tolerance, so a field added to
    // Sequence counts as a change only once it is listed here.
    return a.sequenceNumber == b.sequenceNumber && a.name == b.name && a.bars == b.bars
           && sequencerTemposEqual(a.tempoBpm, b.tempoBpm) && a.signatureNumerator == b.signatureNumerator
           && a.signatureDenominator == b.signatureDenominator && a.patternSlots == b.patternSlots;
}

bool sequencerSequenceUndoSnapshotsEqual(const SequencerSequenceUndoSnapshots& a,
                                         const SequencerSequenceUndoSnapshots& b)
{
    // With equal sizes, finding each number of a in b proves that both hold the same numbers.
    if (a.size() != b.size())
        return false;
    for (const auto& [number, sequence] : a)
    {
        const auto other = b.find(number);
        if (other == b.end() || (sequence != other->second && !sequencerSequencesEqual(*sequence, *other->second)))
            return false;
    }
    return true;
}

} // namespace nolk::desktop
