#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// Steps the song timeline's snap grid through NO, BAR, 1/2 ... 1/32, for the toolbar's grid
// buttons and the two grid shortcuts. Message thread only.
class DesktopSongGridStepper
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        // The toolbar strip, the ruler and the track area draw the new grid.
        std::function<void()> repaintTimeline;
        std::function<void(const juce::String& name)> beginUndoGesture;
        std::function<void(const juce::String& name)> finishUndoGesture;
        std::function<void()> cancelUndoGesture;
    };

    explicit DesktopSongGridStepper(Ports ports);

    // The grid value `step` options away from `current` (0..6), held at both ends; a value
    // outside 0..6 steps as 1/16 (5).
    static int songGridStepTarget(int current, int step);

    // False when the grid stays as it is.
    bool setSongTimelineGridFromUi(int step);
    // The same, as the undo step "Change SONG GRID to " + the new grid's name.
    void setSongTimelineGridFromUiWithUndo(int step);
    // Whether a step this way can change the grid; never for 0.
    bool canStepSongTimelineGrid(int step) const;
    juce::String songTimelineGridLabel() const;

private:
    int currentGrid() const;

    Ports ports;
};

} // namespace nolk::desktop
