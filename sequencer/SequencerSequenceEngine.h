#pragma once

#include "sequencer/ContentIdentity.h"
#include "sequencer/Sequence.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::sequencer
{

class SequencerPatternEngine;

// The numbered sequences of a project (1..99). Stores pattern ids only: operations that need a
// pattern's group or length are handed the pattern engine and look it up then. Every
// operation checks all inputs first; a false or 0 result means nothing changed. Used on one
// thread at a time.
class SequencerSequenceEngine
{
public:
    // Placements start no later than this (about 43,000 bars of 4/4). It keeps every end tick
    // and bar count far from overflow and a filled lane to a bounded number of placements.
    static constexpr std::int64_t maximumSlotStartTick = std::int64_t { 1 } << 24;

    std::uint8_t createSequence(const juce::String& name);
    std::uint8_t nextSequenceNumber() const noexcept;
    bool duplicateSequence(std::uint8_t sourceNumber, std::uint8_t& newNumber);
    bool duplicateSequenceInto(std::uint8_t sourceNumber, std::uint8_t targetNumber, const juce::String& name);
    bool doubleSequence(std::uint8_t number);
    bool deleteSequence(std::uint8_t number);
    bool clearSequence(std::uint8_t number);
    void clear();

    bool hasSequence(std::uint8_t number) const noexcept;
    // The sequence to change: a sequence someone else keeps (`sharedSequences`) is copied first,
    // so what they keep never changes. Valid for the change at hand.
    Sequence* findSequence(std::uint8_t number) noexcept;
    const Sequence* findSequence(std::uint8_t number) const noexcept;
    // The sequences as immutable values, in stored order, to keep: an edit changes a copy of
    // a kept sequence, so the same object is always the same content.
    const std::vector<std::shared_ptr<const Sequence>>& sharedSequences() const noexcept { return sequences; }
    int getSequenceCount() const noexcept;
    std::uint8_t getSequenceNumberAt(int index) const noexcept;

    bool setSequenceName(std::uint8_t number, const juce::String& name);
    bool setSequenceBars(const SequencerPatternEngine& patterns, std::uint8_t number, int bars);
    bool setSequenceTempo(std::uint8_t number, double tempoBpm);
    bool setSequenceSignature(std::uint8_t number, int numerator, int denominator);

    bool assignPatternToGroup(const SequencerPatternEngine& patterns, std::uint8_t number, int groupIndex,
                              std::uint64_t patternId);
    bool addPatternClipToGroup(const SequencerPatternEngine& patterns, std::uint8_t number, int groupIndex,
                               std::uint64_t patternId, std::int64_t startTick);
    bool setPatternLaneToFillSequence(const SequencerPatternEngine& patterns, std::uint8_t number, std::uint64_t patternId);
    bool removePatternClip(std::uint8_t number, int groupIndex, std::uint64_t patternId, std::int64_t startTick);
    bool movePatternClip(const SequencerPatternEngine& patterns, std::uint8_t number, int groupIndex,
                         std::uint64_t patternId, std::int64_t fromStartTick, std::int64_t toStartTick);
    bool removePatternFromGroup(std::uint8_t number, int groupIndex);
    bool removeReferencesToPattern(std::uint64_t patternId);
    std::uint64_t getPatternForGroup(std::uint8_t number, int groupIndex) const noexcept;

    // The larger of the stored bars and the bars the placements need, in ticks; 0 when missing.
    std::int64_t getSequenceLengthTicks(const SequencerPatternEngine& patterns, std::uint8_t number) const noexcept;

    std::uint64_t getRevision() const noexcept;
    // Identity and revision: equal stamps mean equal content.
    ContentStamp contentStamp() const noexcept { return { identity.value(), revision }; }

    juce::var saveToVar() const;
    // The pattern engine must be loaded first: placements are checked against it.
    bool loadFromVar(const juce::var& value, const SequencerPatternEngine& patterns);
    // Kept sequences (`sharedSequences`) put back, as a load of the text written from them
    // would: checked and their bars raised against the patterns, which must be put back first.
    void restoreSharedSequences(const std::vector<std::shared_ptr<const Sequence>>& kept,
                                const SequencerPatternEngine& patterns);

private:
    static Sequence& own(std::shared_ptr<const Sequence>& sequence);
    static std::shared_ptr<const Sequence> stored(Sequence sequence);

    std::vector<std::shared_ptr<const Sequence>> sequences;
    std::uint64_t revision { 0 };
    ContentIdentity identity;
};

} // namespace nolk::sequencer
