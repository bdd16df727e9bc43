#include "desktop/timeline/TimelineTrackArea.h"

// Where the drags and the release of a live clip gesture go: the edge resize, the fade and gain
// handles, BEND and DRAW. At most one of them is live at a time.
namespace nolk::desktop
{

bool TimelineTrackArea::dragLiveClipGesture(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (resizeDrag.edge != ResizeEdge::none)
        updateResizeDrag(point, event.mods);
    else if (audioFadeDrag.active)
        updateAudioFadeDrag(point.x);
    else if (audioGainDrag.active)
        updateAudioGainDrag(point);
    else if (audioBendDrag.active)
        updateAudioBendDrag(event.position, event.mods);
    else if (midiClipDraw.active)
        updateMidiClipDrawRange(point);
    else
        return false;
    return true;
}

bool TimelineTrackArea::releaseLiveClipGesture(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (resizeDrag.edge != ResizeEdge::none)
        finishResizeDrag(point, event.mods);
    else if (audioFadeDrag.active)
    {
        updateAudioFadeDrag(point.x);
        finishAudioFadeDrag(point);
    }
    else if (audioGainDrag.active)
    {
        updateAudioGainDrag(point);
        finishAudioGainDrag(point);
    }
    else if (audioBendDrag.active)
    {
        // The bend's undo step is taken when its result is applied, not here.
        updateAudioBendDrag(event.position, event.mods);
        commitTimelineAudioBendDrag();
        audioBendDrag = {};
        updateTimelineMouseCursor(point);
        requestFullRepaint();
    }
    else if (midiClipDraw.active)
    {
        updateMidiClipDrawRange(point);
        commitMidiClipDrawDrag();
        updateTimelineMouseCursor(point);
    }
    else
        return false;
    return true;
}

} // namespace nolk::desktop
