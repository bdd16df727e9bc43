#pragma once

#include "desktop/controller/undo/SequencerUndoSnapshot.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::desktop
{

// One event of a pattern as the step names see it: the event and the pad it belongs to.
struct SequencerEventUndoSnapshot
{
    int globalPadIndex = -1;
    sequencer::PadEvent event;
};

// Names sequencer undo steps from the state before and after: the first difference found in a
// fixed order (sequences, new patterns, deleted patterns, then each pattern) decides the name.
class SequencerUndoStepNames
{
public:
    struct Context
    {
        // Patterns named inside sequences; null: they are named by id.
        const sequencer::SequencerPatternEngine* patternEngine = nullptr;
        // The open gesture's name, which wins over everything.
        juce::String gestureName;
        // "Record" while pad hits are recorded into a pattern; empty otherwise ("Add").
        juce::String eventVerb;
        // The piano roll names notes and lengths where the step grid names steps and keys.
        bool pianoPage = false;
    };

    explicit SequencerUndoStepNames(Context context);

    juce::String sequencerUndoTransactionName(const SequencerPatternUndoSnapshots& beforePatterns,
                                              const SequencerPatternUndoSnapshots& afterPatterns,
                                              const SequencerSequenceUndoSnapshots& beforeSequences,
                                              const SequencerSequenceUndoSnapshots& afterSequences) const;

    juce::String sequencerSequenceUndoTransactionName(const SequencerSequenceUndoSnapshots& before,
                                                      const SequencerSequenceUndoSnapshots& after) const;
    juce::String sequencerSingleSequenceUndoTransactionName(const sequencer::Sequence& before,
                                                            const sequencer::Sequence& after) const;
    juce::String sequencePatternSlotUndoTransactionName(const sequencer::Sequence& before,
                                                        const sequencer::Sequence& after) const;
    juce::String sequencerPatternUndoTransactionName(const sequencer::Pattern& before,
                                                     const sequencer::Pattern& after) const;
    juce::String sequencerPadPhraseProbabilityUndoTransactionName(const sequencer::Pattern& before,
                                                                  const sequencer::Pattern& after) const;
    juce::String sequencerEventUndoTransactionName(const sequencer::Pattern& before,
                                                   const sequencer::Pattern& after) const;

    // The first sequence of `before` with the same bars, tempo, signature and slots.
    static std::optional<sequencer::Sequence> duplicateSourceForSequence(const SequencerSequenceUndoSnapshots& before,
                                                                         const sequencer::Sequence& sequence);
    static std::map<std::uint64_t, SequencerEventUndoSnapshot> sequencerEventSnapshots(const sequencer::Pattern& pattern);

    static juce::String patternDisplayName(const sequencer::Pattern& pattern);
    static juce::String patternTargetLabel(const sequencer::Pattern& pattern);
    static juce::String sequenceDisplayName(const sequencer::Sequence& sequence);
    static juce::String signatureName(int numerator, int denominator);
    static juce::String timingName(sequencer::TimingDivision timing);
    juce::String sequencePatternLabel(std::uint64_t patternId) const;
    juce::String sequencePatternSlotLabel(const sequencer::SequencePatternSlot& slot,
                                          const sequencer::Sequence& sequence) const;
    static juce::String barNumberName(std::int64_t tick, const sequencer::Sequence& sequence);
    // Start tick / grid ticks + 1, at least two digits.
    static juce::String stepNumberName(const sequencer::Pattern& pattern, std::int64_t startTick);
    static juce::String stepTargetLabel(const sequencer::Pattern& pattern, const SequencerEventUndoSnapshot& snapshot);
    static juce::String lengthName(const sequencer::Pattern& pattern, const sequencer::PadEvent& event);
    static juce::String panName(int pan);
    static juce::String noteNameForKey(int key);
    static juce::String sliceName(int slice);
    static juce::String nudgeName(int nudge);
    static juce::String tempoName(double tempoBpm);

private:
    juce::String pageWord() const;

    Context context;
};

} // namespace nolk::desktop
