// Sequencer commands on sequences and the pattern clips placed in them.

#include "runtime/ProjectSession.h"

#include "runtime/NameLengthLimit.h"
#include "runtime/SequencerDefaultNames.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

namespace nolk::runtime
{

namespace
{
// Creates, copies, renames and resizes sequences, and places, moves and removes the pattern clips
// inside them. A command first has the sequence engine make the change and returns false, with
// nothing selected or marked, if that is refused. After success it normally selects the sequence
// and then marks the sequencer state dirty; renaming leaves the selection alone. Commands that
// alter clips, bars or a sequence's whole content ask for a pattern resync with the mark, while
// creating, duplicating and renaming do not.
constexpr int defaultSequenceBars = 2;
constexpr double defaultSequenceTempoBpm = 120.0;

bool isUsableSequenceNumber(std::uint8_t number)
{
    // Both ends count: 1 and 99 pass, 0 and 100 do not.
    return number >= 1 && number <= 99;
}
} // namespace

bool ProjectSession::createSequencerSequence(SessionSequencerEngine& engine, juce::String name,
                                             std::uint8_t& outNumber, bool preservePlayingSong)
{
    // The trimmed name is measured, so spaces around it do not count towards the limit. Callers
    // get number 0 along with the false.
    if (isTooLongAName(name.trim()))
    {
        outNumber = 0;
        return false;
    }
    const auto number = engine.sequencerSequenceEngine().createSequence(name.trim());
    if (! isUsableSequenceNumber(number))
    {
        outNumber = 0;
        return false;
    }
    outNumber = number;

    // Only when the caller asks for it and a playing song has to be preserved does the new
    // sequence stay unselected. It is marked dirty in either case.
    if (! (preservePlayingSong && shouldPreservePlayingSongPlaybackTarget(engine)))
        selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::duplicateSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number,
                                                std::uint8_t& outNumber)
{
    auto& sequences = engine.sequencerSequenceEngine();
    if (! sequences.hasSequence(number))
    {
        outNumber = 0;
        return false;
    }

    // An untouched sequence is filled before a new number is taken.
    std::uint8_t destination = 0;
    // Takes the first blank sequence other than the source; without that exclusion a blank source
    // could be chosen as its own destination. With sequences 1, 2 and 3, source 1 and only 3
    // blank, the destination is 3. It stays 0 when none is found.
    for (int i = 0; i < sequences.getSequenceCount() && destination == 0; ++i)
    {
        const auto candidate = sequences.getSequenceNumberAt(i);
        if (candidate != number && isBlankDefaultSequence(sequences, candidate))
            destination = candidate;
    }

    // Both branches name the copy after its own number, not after the source. In the second one
    // the number is known only once duplicateSequence has filled it in, so the name has to follow.
    if (destination != 0)
    {
        if (! sequences.duplicateSequenceInto(number, destination, defaultSequenceName(destination)))
            return false;
    }
    else
    {
        if (! sequences.duplicateSequence(number, destination))
            return false;
        sequences.setSequenceName(destination, defaultSequenceName(destination));
    }

    outNumber = destination;
    selectSequencerSequence(engine, destination);
    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::renameSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number, juce::String name)
{
    name = name.trim();
    if (isTooLongAName(name))
        return false;
    // A name of nothing but spaces is empty after the trim and brings back the default name for
    // this number.
    if (name.isEmpty())
        name = defaultSequenceName(number);
    if (! engine.sequencerSequenceEngine().setSequenceName(number, name))
        return false;
    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

bool ProjectSession::doubleSequencerSequence(SessionSequencerEngine& engine, std::uint8_t number)
{
    if (! engine.sequencerSequenceEngine().doubleSequence(number))
        return false;
    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::assignSequencerPatternToSequence(SessionSequencerEngine& engine, std::uint8_t number,
                                                      std::uint64_t patternId, std::optional<std::int64_t> startTick)
{
    const auto& patterns = engine.sequencerPatternEngine();
    const auto* pattern = patterns.findPattern(patternId);
    // The pattern has to exist because its own group decides which lane the clip goes into.
    if (pattern == nullptr)
        return false;

    auto& sequences = engine.sequencerSequenceEngine();
    // A given start tick, 0 included, places one clip there. Leaving the tick out asks the engine
    // to fill the sequence with the pattern instead, so 0 and no value are different requests.
    const bool placed = startTick.has_value()
                          ? sequences.addPatternClipToGroup(patterns, number, pattern->groupIndex, patternId, *startTick)
                          : sequences.setPatternLaneToFillSequence(patterns, number, patternId);
    if (! placed)
        return false;

    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::removeSequencerPatternClipFromSequence(SessionSequencerEngine& engine, std::uint8_t number,
                                                            int groupIndex, std::uint64_t patternId,
                                                            std::int64_t startTick)
{
    // A clip has no id here: sequence, group, pattern and start tick together name it, so the
    // caller must pass the tick at which it now starts.
    if (! engine.sequencerSequenceEngine().removePatternClip(number, groupIndex, patternId, startTick))
        return false;
    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::moveSequencerPatternClipInSequence(SessionSequencerEngine& engine, std::uint8_t number,
                                                        int groupIndex, std::uint64_t patternId, std::int64_t fromTick,
                                                        std::int64_t toTick)
{
    // The clip is found by its old start tick, and the pattern engine goes along as well, unlike
    // in the removal above.
    if (! engine.sequencerSequenceEngine().movePatternClip(engine.sequencerPatternEngine(), number, groupIndex,
                                                           patternId, fromTick, toTick))
        return false;
    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::setSequencerSequenceBars(SessionSequencerEngine& engine, std::uint8_t number, int bars)
{
    // The bar count is not checked here; the sequence engine's answer decides whether it is
    // accepted.
    if (! engine.sequencerSequenceEngine().setSequenceBars(engine.sequencerPatternEngine(), number, bars))
        return false;
    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

bool ProjectSession::clearSequencerSequenceToDefaults(SessionSequencerEngine& engine, std::uint8_t number)
{
    // Leaves an accepted sequence with its default name, 2 bars, 120 BPM and a 4/4 signature. The
    // steps are joined with &&, so the first refusal stops those after it, and clearing comes
    // before the new bar count is set.
    auto& sequences = engine.sequencerSequenceEngine();
    // Steps already done stay in the engine when a later one is refused; the next mark stores them.
    const bool cleared = sequences.clearSequence(number)
                      && sequences.setSequenceName(number, defaultSequenceName(number))
                      && sequences.setSequenceBars(engine.sequencerPatternEngine(), number, defaultSequenceBars)
                      && sequences.setSequenceTempo(number, defaultSequenceTempoBpm)
                      && sequences.setSequenceSignature(number, 4, 4);
    if (! cleared)
        return false;
    // Reached only when all five steps were accepted.
    selectSequencerSequence(engine, number);
    markSequencerStateDirty(engine, withPatternResync);
    return true;
}

} // namespace nolk::runtime
