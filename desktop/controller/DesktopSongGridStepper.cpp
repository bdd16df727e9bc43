/*
 * Moves the arrangement's song grid by a number of options and tells the session and the views
 * when it really changed. The grid value lives in the arrangement alone and is read afresh for
 * each call, so nothing here can go stale. The undo variant wraps the plain setter in a gesture,
 * which is finished or cancelled by the setter's result.
 */
#include "desktop/controller/DesktopSongGridStepper.h"

#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/SongTimelineGrid.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr int coarsestGrid = 0; // NO
constexpr int finestGrid = 6;   // 1/32
constexpr int steppedAsSixteenth = 5;
} // namespace

DesktopSongGridStepper::DesktopSongGridStepper(Ports portsToUse) : ports(std::move(portsToUse))
{
}

int DesktopSongGridStepper::songGridStepTarget(int current, int step)
{
    // From 6 a step of +1 gives 7, which is clamped back to 6. An unknown value such as 9 counts
    // as 5, so -1 leads to 4.
    const int from = current < coarsestGrid || current > finestGrid ? steppedAsSixteenth : current;
    return std::clamp(from + step, coarsestGrid, finestGrid);
}

int DesktopSongGridStepper::currentGrid() const
{
    return static_cast<int>(ports.sequencer.sequencerArrangement().songTimelineGrid());
}

bool DesktopSongGridStepper::setSongTimelineGridFromUi(int step)
{
    const int current = currentGrid();
    const int target = songGridStepTarget(current, step);
    // The dirty mark and the repaint below are reached just when the arrangement took a different
    // value.
    if (target == current
        || !ports.sequencer.sequencerArrangement().setSongTimelineGrid(static_cast<sequencer::SongTimelineGrid>(target)))
        return false;
    ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
    if (ports.repaintTimeline)
        ports.repaintTimeline();
    return true;
}

void DesktopSongGridStepper::setSongTimelineGridFromUiWithUndo(int step)
{
    const int target = songGridStepTarget(currentGrid(), step);
    // Leaving before the gesture opens keeps a step at either end out of the undo history.
    if (target == currentGrid())
        return;
    const auto name = juce::String("Change SONG GRID to ")
                      + sequencer::songTimelineGridName(static_cast<sequencer::SongTimelineGrid>(target));
    ports.beginUndoGesture(name);
    // The setter works out the target again from the current grid, so the step's name fits as long
    // as opening the gesture leaves the grid alone.
    if (setSongTimelineGridFromUi(step))
        ports.finishUndoGesture(name);
    else
        ports.cancelUndoGesture();
}

bool DesktopSongGridStepper::canStepSongTimelineGrid(int step) const
{
    if (step == 0)
        return false;
    const int current = currentGrid();
    return step < 0 ? current != coarsestGrid : current != finestGrid;
}

juce::String DesktopSongGridStepper::songTimelineGridLabel() const
{
    return sequencer::songTimelineGridName(static_cast<sequencer::SongTimelineGrid>(currentGrid()));
}

} // namespace nolk::desktop
