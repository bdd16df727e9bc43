#pragma once

// Shift pressed on an item: a drag of a few pixels with Shift still held takes the audio clip,
// or the whole selection as a bounce, out of the area; a release without one toggles the item's
// selection. Letting go of Shift first, or a drag-out that cannot start, gives up both, and the
// press stays claimed until its release, so that a Shift drag never turns into a move.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

namespace nolk::desktop
{

class TimelineAudioExportDragGesture final : public TimelineTrackAreaGesture
{
public:
    static void begin(TimelineTrackArea& area, const SelectedTimelineItem& item);

    TimelineAudioExportDragGesture(TimelineTrackArea& area, const SelectedTimelineItem& item);

    void drag(const juce::MouseEvent& event) override;
    void release(const juce::MouseEvent& event) override;
    void cancel() override { end(); }

private:
    SelectedTimelineItem item;
    // The drag-out started or was given up: the release toggles nothing.
    bool settled = false;
};

} // namespace nolk::desktop
