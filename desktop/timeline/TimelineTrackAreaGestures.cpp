#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"
#include "desktop/timeline/gestures/TimelineListenGesture.h"
#include "desktop/timeline/gestures/TimelineMidiClipDrawGesture.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "desktop/timeline/gestures/TimelineRowResizeGesture.h"
#include "desktop/timeline/gestures/TimelineSelectBoxGesture.h"

// The area's one live gesture: starting, ending and cancelling it, and the calls of the area's
// interface that begin a gesture or reach the live one.
namespace nolk::desktop
{

void TimelineTrackArea::startGesture(std::unique_ptr<TimelineTrackAreaGesture> next)
{
    cancelGesture();
    gesture = std::move(next);
}

void TimelineTrackArea::endGesture(const TimelineTrackAreaGesture& ended)
{
    if (gesture.get() == &ended)
        endedGestures.push_back(std::move(gesture));
}

void TimelineTrackArea::cancelGesture()
{
    if (gesture != nullptr)
        gesture->cancel();
    // A cancel always ends it.
    if (gesture != nullptr)
        endedGestures.push_back(std::move(gesture));
}

std::optional<juce::MouseCursor::StandardCursorType> TimelineTrackArea::liveGestureCursor() const noexcept
{
    return gesture != nullptr ? gesture->cursor() : std::nullopt;
}

TimelineGestureActivity TimelineTrackArea::liveGestureActivity() const noexcept
{
    return gesture != nullptr ? gesture->activity() : TimelineGestureActivity::none;
}

bool TimelineTrackArea::beginMoveDrag(const SelectedTimelineItem& grabbed, juce::Point<int> pressPosition)
{
    return TimelineMoveGesture::begin(*this, grabbed, pressPosition);
}

void TimelineTrackArea::updateMoveDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (auto* move = liveGesture<TimelineMoveGesture>())
        move->follow(position, modifiers);
}

bool TimelineTrackArea::isMoveDragActive() const noexcept
{
    return liveGesture<TimelineMoveGesture>() != nullptr;
}

std::int64_t TimelineTrackArea::moveDragTickDelta() const noexcept
{
    const auto* move = gesturePreview<TimelineMoveGesture>();
    return move != nullptr ? move->tickDelta : 0;
}

bool TimelineTrackArea::isResizeDragActive() const noexcept
{
    return liveGesture<TimelineResizeGesture>() != nullptr;
}

bool TimelineTrackArea::beginAudioBendDrag(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    return TimelineAudioBendGesture::begin(*this, position, modifiers);
}

void TimelineTrackArea::updateAudioBendDrag(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    if (auto* bend = liveGesture<TimelineAudioBendGesture>())
        bend->follow(position, modifiers);
}

bool TimelineTrackArea::commitTimelineAudioBendDrag()
{
    auto* bend = liveGesture<TimelineAudioBendGesture>();
    return bend != nullptr && bend->commit();
}

bool TimelineTrackArea::beginMidiClipDrawDrag(juce::Point<int> position)
{
    return TimelineMidiClipDrawGesture::begin(*this, position);
}

void TimelineTrackArea::updateMidiClipDrawRange(juce::Point<int> position)
{
    if (auto* draw = liveGesture<TimelineMidiClipDrawGesture>())
        draw->follow(position);
}

void TimelineTrackArea::commitMidiClipDrawDrag()
{
    if (auto* draw = liveGesture<TimelineMidiClipDrawGesture>())
        draw->commit();
}

void TimelineTrackArea::beginSelectBox(juce::Point<int> position, bool additive)
{
    TimelineSelectBoxGesture::begin(*this, position, additive);
}

void TimelineTrackArea::updateSelectBox(juce::Point<int> position)
{
    if (auto* box = liveGesture<TimelineSelectBoxGesture>())
        box->follow(position);
}

void TimelineTrackArea::finishSelectBox()
{
    if (auto* box = liveGesture<TimelineSelectBoxGesture>())
        box->finish();
}

bool TimelineTrackArea::isSelectBoxActive() const noexcept
{
    return liveGesture<TimelineSelectBoxGesture>() != nullptr;
}

bool TimelineTrackArea::beginListenAtPosition(juce::Point<float> position)
{
    return TimelineListenGesture::begin(*this, position);
}

void TimelineTrackArea::setListenActive(bool active)
{
    if (active && !isListenActive())
        startGesture(std::make_unique<TimelineListenGesture>(*this));
    else if (const auto* listen = liveGesture<TimelineListenGesture>(); !active && listen != nullptr)
        endGesture(*listen);
}

bool TimelineTrackArea::isListenActive() const noexcept
{
    return liveGesture<TimelineListenGesture>() != nullptr;
}

bool TimelineTrackArea::isRowResizeDragActive() const noexcept
{
    return liveGesture<TimelineRowResizeGesture>() != nullptr;
}

bool TimelineTrackArea::isAutomationPointDragActive() const noexcept
{
    return liveGesture<TimelineAutomationPointGesture>() != nullptr;
}

} // namespace nolk::desktop
