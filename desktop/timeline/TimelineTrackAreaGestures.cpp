/*
 * Routes pointer actions on the timeline to a single gesture object that the area owns. A begin
 * call hands the area to the gesture class, follow-up calls reach the live object only if it is of
 * the expected kind, and finish, commit or cancel calls bring it to a close. The owning pointer is
 * shared by all kinds, so starting one gesture cancels whichever was live. An ended gesture is
 * moved to endedGestures and not destroyed on the spot, so it can be ended from inside one of its
 * own methods.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "desktop/timeline/gestures/TimelineAudioExportDragGesture.h"
#include "desktop/timeline/gestures/TimelineAudioFadeGesture.h"
#include "desktop/timeline/gestures/TimelineAudioGainGesture.h"
#include "desktop/timeline/gestures/TimelineAutomationPointGesture.h"
#include "desktop/timeline/gestures/TimelineListenGesture.h"
#include "desktop/timeline/gestures/TimelineMidiClipDrawGesture.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "desktop/timeline/gestures/TimelineRowResizeGesture.h"
#include "desktop/timeline/gestures/TimelineRowScaleGesture.h"
#include "desktop/timeline/gestures/TimelineSelectBoxGesture.h"

// The area's one live gesture: starting, ending and cancelling it, and the calls of the area's
// interface that begin a gesture or reach the live one (each does nothing while no gesture of
// its kind is live).
namespace nolk::desktop
{

// Cancelling comes first because assigning over the pointer would destroy the old gesture without
// its cancel() having run.
void TimelineTrackArea::startGesture(std::unique_ptr<TimelineTrackAreaGesture> next)
{
    cancelGesture();
    gesture = std::move(next);
}

void TimelineTrackArea::endGesture(const TimelineTrackAreaGesture& ended)
{
    // Compares identity, so a gesture that has already ended or been replaced can't end its
    // successor. Moving the pointer out leaves the area without a live gesture, while the object
    // itself stays alive in endedGestures.
    if (gesture.get() == &ended)
        endedGestures.push_back(std::move(gesture));
}

void TimelineTrackArea::cancelGesture()
{
    // cancel() may itself lead to endGesture and empty the pointer, which is why the pointer is
    // tested afresh below. Without that second test an empty pointer could be added to the list.
    if (gesture != nullptr)
        gesture->cancel();
    // A cancel always ends it.
    if (gesture != nullptr)
        endedGestures.push_back(std::move(gesture));
}

std::optional<juce::MouseCursor::StandardCursorType> TimelineTrackArea::liveGestureCursor() const noexcept
{
    // An empty result means that no gesture is live or that the live one asks for no particular
    // cursor.
    return gesture != nullptr ? gesture->cursor() : std::nullopt;
}

TimelineGestureActivity TimelineTrackArea::liveGestureActivity() const noexcept
{
    return gesture != nullptr ? gesture->activity() : TimelineGestureActivity::none;
}

bool TimelineTrackArea::beginMoveDrag(const SelectedTimelineItem& grabbed, juce::Point<int> pressPosition)
{
    // The gesture class decides whether a move can start from this item, and its answer is passed
    // straight back.
    return TimelineMoveGesture::begin(*this, grabbed, pressPosition);
}

void TimelineTrackArea::updateMoveDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (auto* move = liveGesture<TimelineMoveGesture>())
        move->follow(position, modifiers);
}

// False covers two cases that the caller can't tell apart: no move is live, or the live move
// reported false. The apply and commit calls for resize, stretch and bend answer in the same way.
bool TimelineTrackArea::applyMoveDrag(std::int64_t deltaTicks, std::int32_t rowDelta)
{
    auto* move = liveGesture<TimelineMoveGesture>();
    return move != nullptr && move->applyToArrangement(deltaTicks, rowDelta);
}

std::optional<std::pair<std::int64_t, std::int64_t>>
TimelineTrackArea::movePreviewRangeForItem(const SelectedTimelineItem& item) const
{
    const auto* move = liveGesture<TimelineMoveGesture>();
    // Empty when no move is live, and otherwise whatever the move answers for this item.
    return move != nullptr ? move->previewRangeFor(item) : std::nullopt;
}

bool TimelineTrackArea::isMoveDragActive() const noexcept
{
    return liveGesture<TimelineMoveGesture>() != nullptr;
}

std::int64_t TimelineTrackArea::moveDragTickDelta() const noexcept
{
    // Zero can mean that there is no move to preview or that the move is back where it began, so
    // isMoveDragActive is the one to ask whether a drag is going on.
    const auto* move = gesturePreview<TimelineMoveGesture>();
    return move != nullptr ? move->tickDelta : 0;
}

bool TimelineTrackArea::beginResizeDrag(ResizeEdge edge, juce::ModifierKeys modifiers)
{
    return TimelineResizeGesture::begin(*this, edge, modifiers);
}

void TimelineTrackArea::updateResizeDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (auto* resize = liveGesture<TimelineResizeGesture>())
        resize->follow(position, modifiers);
}

bool TimelineTrackArea::applyResizeDrag()
{
    auto* resize = liveGesture<TimelineResizeGesture>();
    return resize != nullptr && resize->applyToArrangement();
}

bool TimelineTrackArea::commitTimelineAudioStretchResize()
{
    auto* resize = liveGesture<TimelineResizeGesture>();
    // Takes the live resize down the stretch path, where applyResizeDrag would apply it to the
    // arrangement.
    return resize != nullptr && resize->startStretch();
}

bool TimelineTrackArea::isResizeDragActive() const noexcept
{
    return liveGesture<TimelineResizeGesture>() != nullptr;
}

bool TimelineTrackArea::beginAudioFadeDrag(const SelectedTimelineItem& item, AudioFadeHandle handle, int x)
{
    return TimelineAudioFadeGesture::begin(*this, item, handle, x);
}

void TimelineTrackArea::updateAudioFadeDrag(int x)
{
    if (auto* fade = liveGesture<TimelineAudioFadeGesture>())
        fade->follow(x);
}

void TimelineTrackArea::finishAudioFadeDrag(juce::Point<int> position)
{
    // Without a live fade the release position is dropped, so a late call after a cancel changes
    // nothing.
    if (auto* fade = liveGesture<TimelineAudioFadeGesture>())
        fade->finish(position);
}

bool TimelineTrackArea::beginAudioGainDrag(const SelectedTimelineItem& item, juce::Point<int> position)
{
    return TimelineAudioGainGesture::begin(*this, item, position);
}

void TimelineTrackArea::updateAudioGainDrag(juce::Point<int> position)
{
    if (auto* gain = liveGesture<TimelineAudioGainGesture>())
        gain->follow(position);
}

void TimelineTrackArea::finishAudioGainDrag(juce::Point<int> position)
{
    if (auto* gain = liveGesture<TimelineAudioGainGesture>())
        gain->finish(position);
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
    // The live test comes first in the condition, so commit() is never called through a null
    // pointer.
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
    // Nothing is returned, so a caller can't learn from this call whether a clip was drawn.
    if (auto* draw = liveGesture<TimelineMidiClipDrawGesture>())
        draw->commit();
}

void TimelineTrackArea::beginSelectBox(juce::Point<int> position, bool additive)
{
    // Unlike most of the begin calls here, this one gives no result; isSelectBoxActive tells
    // whether a box is live afterwards.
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

// Can be called repeatedly with the same value. Switching on while listening keeps the running
// gesture, and switching on during another gesture cancels that one through startGesture.
// Switching off ends only a listen gesture, so a drag that is live at that moment goes on, and it
// ends the gesture directly without calling cancel().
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

void TimelineTrackArea::beginAudioTrackRowResizeDrag(const AudioTrackRowResizeHit& hit, juce::Point<int> position)
{
    TimelineRowResizeGesture::begin(*this, hit, position);
}

void TimelineTrackArea::updateRowHeightScaleFromDrag(int y)
{
    // Reaches the row scale gesture, which is a separate kind from the row resize begun above, so
    // isRowResizeDragActive is false while this one is live.
    if (auto* scale = liveGesture<TimelineRowScaleGesture>())
        scale->follow(y);
}

bool TimelineTrackArea::isRowResizeDragActive() const noexcept
{
    return liveGesture<TimelineRowResizeGesture>() != nullptr;
}

void TimelineTrackArea::beginAutomationPointDrag(const AutomationPointHit& hit, juce::Point<int> position)
{
    TimelineAutomationPointGesture::begin(*this, hit, position, false);
}

void TimelineTrackArea::updateAutomationPointDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (auto* point = liveGesture<TimelineAutomationPointGesture>())
        point->follow(position, modifiers);
}

void TimelineTrackArea::finishAutomationPointDrag(juce::Point<int> position)
{
    // Has an effect only on a live point drag; the release position goes to the gesture, which
    // settles the result.
    if (auto* point = liveGesture<TimelineAutomationPointGesture>())
        point->finish(position);
}

bool TimelineTrackArea::isAutomationPointDragActive() const noexcept
{
    return liveGesture<TimelineAutomationPointGesture>() != nullptr;
}

void TimelineTrackArea::updateTimelineAudioExportDrag(const juce::MouseEvent& event)
{
    // Passes on the whole mouse event, where the other updates pass only a position and sometimes
    // the modifiers.
    if (auto* exportDrag = liveGesture<TimelineAudioExportDragGesture>())
        exportDrag->drag(event);
}

} // namespace nolk::desktop
