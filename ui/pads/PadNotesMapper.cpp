/*
 * Derives semitone offsets and note names from a cell's row-flipped position.
 */
#include "ui/pads/PadNotesMapper.h"

#include "ui/pads/PadCellIndex.h"

#include <array>

namespace nolk::ui
{

int chromaticOffsetForPadIndex(std::size_t cell) noexcept
{
    return static_cast<int>(padRowFlip(cell)) - 12;
}

int semitoneOffsetForPadIndex(std::size_t cell, int octave) noexcept
{
    // At octave 4 the 48 cancels, so position 0 is offset 0; its label is C3 because 48 / 12 - 1 =
    // 3.
    return static_cast<int>(padRowFlip(cell)) + 12 * octave - 48;
}

juce::String padNoteName(int note)
{
    static constexpr std::array<const char*, 12> names { "C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B" };
    auto index = note % 12;
    // The remainder keeps the sign of note: -1 % 12 is -1 and becomes 11 (B), a valid index.
    if (index < 0)
        index += 12;
    return juce::String(names[static_cast<std::size_t>(index)]) + juce::String(note / 12 - 1);
}

juce::String noteLabelForPadIndex(std::size_t cell, int octave)
{
    return padNoteName(static_cast<int>(padRowFlip(cell)) + 12 * octave);
}

} // namespace nolk::ui
