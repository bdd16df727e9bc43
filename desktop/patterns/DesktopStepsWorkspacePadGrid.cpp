#include "desktop/patterns/DesktopStepsWorkspace.h"

// What the embedded pad grid contributes to a new step: its mode, and in NOTES, CHORDS,
// LEVELS and SLICES the cell or slice it last played.

namespace nolk::desktop
{

StepPadGridChoice DesktopStepsWorkspace::padGridChoice() const
{
    StepPadGridChoice choice;
    choice.mode = static_cast<StepPadGridChoice::Mode>(static_cast<int>(padsWorkspace.padMode()));
    choice.chordsOctaveOffset = padsWorkspace.currentChordsOctave();
    return choice;
}

} // namespace nolk::desktop
