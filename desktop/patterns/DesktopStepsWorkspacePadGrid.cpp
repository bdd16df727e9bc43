#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "ui/pads/PadChordsMapper.h"
#include "ui/pads/PadLevelsMapper.h"
#include "ui/pads/PadNotesMapper.h"

#include <algorithm>

// What the embedded pad grid contributes to a new step: its mode, and in NOTES, CHORDS,
// LEVELS and SLICES the cell or slice it last played.

namespace nolk::desktop
{

StepPadGridChoice DesktopStepsWorkspace::padGridChoice() const
{
    StepPadGridChoice choice;
    choice.mode = static_cast<StepPadGridChoice::Mode>(static_cast<int>(padsWorkspace.padMode()));
    choice.chordsOctaveOffset = padsWorkspace.getChordsOctaveOffset();
    const auto& grid = padsWorkspace.getPadGrid();
    if (const auto cell = grid.getActiveNotesPadIndex())
        choice.noteSemitoneOffset = ui::semitoneOffsetForPadIndex(*cell, grid.notesOctaveForCells());
    if (const auto cell = grid.getActiveChordsPadIndex())
    {
        const auto chord = ui::chordForPadIndex(*cell);
        const auto count = std::min<std::size_t>(chord.intervalCount, chord.intervals.size());
        choice.chordIntervals = std::vector<int>(chord.intervals.begin(), chord.intervals.begin() + count);
    }
    if (const auto cell = grid.getActiveLevelsPadIndex())
        choice.levelVelocity = ui::velocityForPadIndex(*cell);
    choice.lastSlice = padsWorkspace.getActiveChopSlice();
    return choice;
}

} // namespace nolk::desktop
