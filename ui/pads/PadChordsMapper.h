#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace nolk::ui
{

// One of the 16 chords of CHORDS mode: semitones above the root; entries past the count are 0.
struct PadChordDefinition
{
    juce::String name;      // long name
    juce::String shortName; // the upper-case cell label
    std::array<int, 6> intervals {};
    std::uint64_t intervalCount { 0 };
};

// The chord of a cell in reading order (no row flip): triads on the top row, MAJ7..MADD9 in
// the middle, DIM, AUG, PWR and OCT at the bottom.
PadChordDefinition chordForPadIndex(std::size_t cell);
juce::String chordLabelForPadIndex(std::size_t cell);

} // namespace nolk::ui
