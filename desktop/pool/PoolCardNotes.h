#pragma once

// The note miniatures of the POOL page's cards: where each event of a pattern, or of the
// patterns a sequence places, is drawn inside the card's note area, one row per pad.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::sequencer
{
struct Pattern;
struct Sequence;
class SequencerPatternEngine;
} // namespace nolk::sequencer

namespace nolk::desktop
{

struct PoolSequenceNote
{
    juce::Rectangle<int> bounds;
    int groupIndex = 0; // the slot's group: the note's colour
};

// Events of zero length are one tick long and events past the pattern's end stop there.
std::vector<juce::Rectangle<int>> poolPatternNoteRectangles(const sequencer::Pattern& pattern,
                                                            juce::Rectangle<int> area);
// Notes starting at or after the sequence's length (sequenceLengthTicks) are left out.
std::vector<PoolSequenceNote> poolSequenceNoteRectangles(const sequencer::SequencerPatternEngine& patterns,
                                                         const sequencer::Sequence& sequence,
                                                         std::int64_t sequenceLengthTicks, juce::Rectangle<int> area);

} // namespace nolk::desktop
