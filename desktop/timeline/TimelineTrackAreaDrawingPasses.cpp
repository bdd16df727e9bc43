#include "desktop/timeline/TimelineTrackArea.h"

// The passes of later features: the drops. Until they arrive they draw
// nothing, take no drop and report no change.
namespace nolk::desktop
{

bool TimelineTrackArea::isInterestedInDragSource(const SourceDetails&)
{
    return false;
}

void TimelineTrackArea::itemDragMove(const SourceDetails&) {}
void TimelineTrackArea::itemDragExit(const SourceDetails&) {}
void TimelineTrackArea::itemDropped(const SourceDetails&) {}

bool TimelineTrackArea::isInterestedInFileDrag(const juce::StringArray&)
{
    return false;
}

void TimelineTrackArea::fileDragMove(const juce::StringArray&, int, int) {}
void TimelineTrackArea::fileDragExit(const juce::StringArray&) {}
void TimelineTrackArea::filesDropped(const juce::StringArray&, int, int) {}

} // namespace nolk::desktop
