/*
 * Finds the item under the pointer, sequence blocks before other arrangement items, and brackets
 * its playback between the start and stop callbacks.
 */
#include "desktop/timeline/gestures/TimelineListenGesture.h"

namespace nolk::desktop
{

bool TimelineListenGesture::begin(TimelineTrackArea& area, juce::Point<float> position)
{
    if (area.getAuditionEngine() == nullptr)
        return false;
    const auto point = position.roundToInt();
    auto item = area.sequenceBlockAt(point);
    if (!item)
        item = area.arrangementItemAt(point);
    if (!item)
        return false;
    const auto request = area.listenRequestForItem(*item, position.x);
    if (!request)
        return false;
    // Made live only once a request exists, so stop() isn't reached for a press that began
    // nothing.
    becomeLive(std::make_unique<TimelineListenGesture>(area));
    if (area.onListenStart)
        area.onListenStart(*request);
    return true;
}

void TimelineListenGesture::stop()
{
    end();
    if (area.onListenStop)
        area.onListenStop();
}

} // namespace nolk::desktop
