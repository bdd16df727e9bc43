#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace nolk::ui
{

// NOTES mode: the cells rise chromatically from the bottom-left cell. The label C3 always names
// offset 0, the pad's own pitch.

// Row flip of the cell - 12: -12..3.
int chromaticOffsetForPadIndex(std::size_t cell) noexcept;
// Row flip of the cell + 12 x octave - 48.
int semitoneOffsetForPadIndex(std::size_t cell, int octave) noexcept;
// Sharp note name of n = row flip + 12 x octave, followed by n / 12 - 1 ("C3", "D#4").
juce::String noteLabelForPadIndex(std::size_t cell, int octave);
// The same naming for a MIDI note number (60 gives C4).
juce::String padNoteName(int note);

} // namespace nolk::ui
