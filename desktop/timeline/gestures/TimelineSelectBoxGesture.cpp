/*
 * Selects timeline items with a dragged box. begin stores the selection to keep, follow moves the
 * box's far corner and repaints the overlays, and release follows once more before finish turns
 * the box into a selection.
 */
#include "desktop/timeline/gestures/TimelineSelectBoxGesture.h"

#include "desktop/timeline/TimelineSelectionItems.h"

namespace nolk::desktop
{

void TimelineSelectBoxGesture::begin(TimelineTrackArea& area, juce::Point<int> position, bool additive)
{
    // Copied before the gesture goes live; a plain press keeps nothing and clears the selection
    // instead.
    std::vector<SelectedTimelineItem> kept;
    if (additive)
        kept = area.getSelectedTimelineItems();
    becomeLive(std::make_unique<TimelineSelectBoxGesture>(area, position, additive, std::move(kept)));
    if (!additive)
        area.clearTimelineSelection();
}

TimelineSelectBoxGesture::TimelineSelectBoxGesture(TimelineTrackArea& areaToEdit, juce::Point<int> position,
                                                   bool addsToSelection, std::vector<SelectedTimelineItem> base)
    : TimelineTrackAreaGesture(areaToEdit),
      state { position, position },
      additive(addsToSelection),
      baseSelection(std::move(base))
{
}

void TimelineSelectBoxGesture::follow(juce::Point<int> position)
{
    state.end = position;
    repaintOverlays();
}

void TimelineSelectBoxGesture::finish()
{
    const auto found = area.timelineItemsIntersecting(state.box());
    std::vector<SelectedTimelineItem> result;
    if (additive)
    {
        result = baseSelection;
        // Items already kept are not added twice: A and B kept with B and C found gives A, B, C.
        for (const auto& item : found)
            if (!containsTimelineItem(result, item))
                result.push_back(item);
    }
    else
        result = found;
    // The box stops being live before the selection changes, so whatever redraws on that change no
    // longer finds it.
    end();
    area.setTimelineSelection(result);
    repaintAll();
    repaintOverlays();
}

void TimelineSelectBoxGesture::release(const juce::MouseEvent& event)
{
    follow(event.getPosition());
    finish();
}

void TimelineSelectBoxGesture::cancel()
{
    // The selection is left as it stands; one cleared at the press is not restored.
    end();
    repaintOverlays();
}

} // namespace nolk::desktop
