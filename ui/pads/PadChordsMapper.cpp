/*
 * Looks up chords in a fixed table by cell number; both functions clamp the number first, so 5
 * gives Minor 7 and 16 or more gives Octave.
 */
#include "ui/pads/PadChordsMapper.h"

#include "ui/pads/PadCellIndex.h"

namespace nolk::ui
{

namespace
{

struct ChordRow
{
    const char* name;
    const char* shortName;
    // Unnamed trailing entries become 0, which is also the root's own interval, so only count
    // tells where a chord ends: { 0, 4, 7 } with a count of 3.
    std::array<int, 6> intervals;
    std::uint64_t count;
};

// The position in the table is the cell number, so reordering rows moves chords on the grid.
constexpr std::array<ChordRow, padGridCellCount> chordTable { {
    { "Major", "MAJ", { 0, 4, 7 }, 3 },
    { "Minor", "MIN", { 0, 3, 7 }, 3 },
    { "Sus2", "SUS2", { 0, 2, 7 }, 3 },
    { "Sus4", "SUS4", { 0, 5, 7 }, 3 },
    { "Major 7", "MAJ7", { 0, 4, 7, 11 }, 4 },
    { "Minor 7", "MIN7", { 0, 3, 7, 10 }, 4 },
    { "Dominant 7", "DOM7", { 0, 4, 7, 10 }, 4 },
    { "Minor 9", "MIN9", { 0, 3, 7, 10, 14 }, 5 },
    { "Major 9", "MAJ9", { 0, 4, 7, 11, 14 }, 5 },
    { "Minor 6", "MIN6", { 0, 3, 7, 9 }, 4 },
    { "Add9", "ADD9", { 0, 4, 7, 14 }, 4 },
    { "Minor Add9", "MADD9", { 0, 3, 7, 14 }, 4 },
    { "Diminished", "DIM", { 0, 3, 6 }, 3 },
    { "Augmented", "AUG", { 0, 4, 8 }, 3 },
    { "Power", "PWR", { 0, 7, 12 }, 3 },
    { "Octave", "OCT", { 0, 12 }, 2 },
} };

} // namespace

PadChordDefinition chordForPadIndex(std::size_t cell)
{
    const auto& row = chordTable[clampedPadCell(cell)];
    return { row.name, row.shortName, row.intervals, row.count };
}

juce::String chordLabelForPadIndex(std::size_t cell)
{
    return chordTable[clampedPadCell(cell)].shortName;
}

} // namespace nolk::ui
