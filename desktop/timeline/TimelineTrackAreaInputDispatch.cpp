/*
 * Turns mouse, wheel, pinch and key callbacks into gestures, selection changes and view changes. A
 * press goes through a chain of handlers in mouseDown, and the first one that claims it ends the
 * chain. What follows depends on the shared gesture pointer: while it is set, drags and the
 * release go to that object, otherwise to the fallbacks dragWithoutGesture and releaseOnTrackList.
 * Scroll offsets, pixels per bar and the row height scale are written directly here, and
 * notifyViewChanged follows each such change.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineAudioExportDragGesture.h"
#include "desktop/timeline/gestures/TimelineCommandClickGesture.h"
#include "desktop/timeline/gestures/TimelineRowScaleGesture.h"
#include "desktop/timeline/gestures/TimelineScrollBarGesture.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>

// The switchboard of the track area: which gesture a press starts, in a fixed order of hit
// tests; the live gesture takes the drags and the release; the scroll bars, the wheel, the
// pinch, the shortcuts and the cursor. The gestures themselves live in gestures/. On Linux Ctrl
// is the command key and only a right click opens a popup, so the framework's isCommandDown and
// isPopupMenu decide.
namespace nolk::desktop
{

namespace
{
// Inclusive limits for the row height scale; stepRowHeightScale clamps to them, so its callers may
// pass values outside the range.
constexpr float minimumRowHeightScale = 0.72f;
constexpr float maximumRowHeightScale = 3.4f;
} // namespace

// Clamps first and compares afterwards, so a step past a limit costs nothing: at 3.4 a request for
// 3.52 becomes 3.4 again and returns before the rows are rebuilt. The new scale is stored before
// rebuildRows and notifyViewChanged, so both run with it in place.
void TimelineTrackArea::stepRowHeightScale(float newScale)
{
    const float clamped = std::clamp(newScale, minimumRowHeightScale, maximumRowHeightScale);
    if (std::abs(clamped - rowHeightScale) < 0.01f)
        return;
    rowHeightScale = clamped;
    rebuildRows();
    notifyViewChanged();
}

// Returns true when the press belonged to a scroll bar and must go no further. The order of the
// tests matters: Shift on the vertical track means scaling, so it comes before the plain thumb
// test, and the thumbs come before the tracks they slide in, or a grab of the thumb would count as
// a jump.
bool TimelineTrackArea::pressScrollBars(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto bars = scrollbarLayout();
    const auto rects = areaRects();
    if (event.mods.isShiftDown() && bars.verticalTrack.contains(point))
    {
        // A press off the thumb first steps the scale by 0.12 toward itself.
        if (!bars.verticalThumb.contains(point) && bars.verticalThumb.getHeight() > 0)
            stepRowHeightScale(rowHeightScale + (point.y < bars.verticalThumb.getCentreY() ? -0.12f : 0.12f));
        // Begun after the step above, so the drag starts with the stepped scale already applied.
        TimelineRowScaleGesture::begin(*this, point);
        return true;
    }
    if (bars.horizontalThumb.contains(point) && bars.horizontalThumb.getWidth() > 0)
    {
        TimelineScrollBarGesture::begin(*this, TimelineScrollBarGesture::Thumb::horizontal, point);
        return true;
    }
    if (bars.verticalThumb.contains(point) && bars.verticalThumb.getHeight() > 0)
    {
        TimelineScrollBarGesture::begin(*this, TimelineScrollBarGesture::Thumb::vertical, point);
        return true;
    }
    // A press on the track beside the thumb jumps so that the thumb's centre lands under the
    // pointer; no gesture is started, so holding and dragging does not carry on the scroll.
    if (bars.horizontalTrack.contains(point) && bars.horizontalThumb.getWidth() > 0)
    {
        const int range = std::max(0, viewState.pixelsPerBar * viewState.barCount - rects.content.getWidth());
        // The distance the thumb can travel, at least 1 because it is the divisor below. With a
        // track of 500 at x 0, a thumb of 100 and a range of 1500, usable is 400; a press at 250
        // gives rel 200 and a scrollX of 750.
        const int usable = std::max(1, bars.horizontalTrack.getWidth() - bars.horizontalThumb.getWidth());
        const int rel = std::clamp(point.x - (bars.horizontalTrack.getX() + bars.horizontalThumb.getWidth() / 2), 0,
                                   usable);
        viewState.scrollX = static_cast<int>(std::lround(static_cast<double>(range) * rel / usable));
        notifyViewChanged();
        return true;
    }
    // The same jump for the vertical bar, with the height of the rows at the current scale in
    // place of the bar width of the song.
    if (bars.verticalTrack.contains(point) && bars.verticalThumb.getHeight() > 0)
    {
        const int range = std::max(0, timelineContentHeight(rows, rowHeightScale) - rects.canvas.getHeight());
        const int usable = std::max(1, bars.verticalTrack.getHeight() - bars.verticalThumb.getHeight());
        const int rel = std::clamp(point.y - (bars.verticalTrack.getY() + bars.verticalThumb.getHeight() / 2), 0,
                                   usable);
        viewState.scrollY = static_cast<int>(std::lround(static_cast<double>(range) * rel / usable));
        notifyViewChanged();
        return true;
    }
    return false;
}

// Returns true when the active tool has used up the press. Except for SELECT, a press inside the
// clip area is used up even if the tool found nothing to act on, so it never falls through to a
// clip handle, a move or a select box. Outside that area a miss returns false and mouseDown goes
// on.
bool TimelineTrackArea::pressToolAction(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const bool inClipArea = timelineContentBounds().contains(point);
    switch (viewState.tool)
    {
        case TimelineEditTool::CUT:
            if (tryCutAtPosition(event.position, event.mods))
                return true;
            // A miss with CUT drops only the preview and leaves the selection alone, whereas
            // ERASE, DRAW and BEND clear the selection on a miss.
            if (inClipArea)
                clearCutPreview();
            return inClipArea;
        case TimelineEditTool::ERASE:
            if (eraseTimelineItemAt(point))
                return true;
            if (inClipArea)
                clearTimelineSelection();
            return inClipArea;
        case TimelineEditTool::DRAW:
            if (beginMidiClipDrawDrag(point))
                return true;
            if (inClipArea)
                clearTimelineSelection();
            return inClipArea;
        case TimelineEditTool::BEND:
            if (beginAudioBendDrag(event.position, event.mods))
                return true;
            if (inClipArea)
                clearTimelineSelection();
            return inClipArea;
        // A miss with LISTEN is swallowed inside the clip area without touching the selection.
        case TimelineEditTool::LISTEN: return beginListenAtPosition(event.position) || inClipArea;
        case TimelineEditTool::SELECT: return false;
    }
    return false;
}

// Sorts a press on an item by its modifiers: Shift alone prepares dragging the audio out, the
// command key (with or without Shift) edits the selection, and a plain press selects and arms a
// move.
void TimelineTrackArea::pressItem(const SelectedTimelineItem& item, const juce::MouseEvent& event)
{
    const auto& mods = event.mods;
    if (mods.isShiftDown() && !mods.isCommandDown())
    {
        // A clip still being stretched cannot be dragged out: it toggles at once.
        if (item.isAudioClip() && audioStretchPreviews.count(item.audioClipId) != 0)
            toggleTimelineItemSelection(item);
        else
        {
            selectedTimelineItem = item;
            TimelineAudioExportDragGesture::begin(*this, item);
        }
        requestFullRepaint();
        return;
    }
    if (mods.isCommandDown())
    {
        // An item outside the selection joins it at once. One already selected is handed to a
        // gesture instead, so the press alone does not drop it.
        if (isTimelineItemSelected(item))
        {
            selectedTimelineItem = item;
            TimelineCommandClickGesture::begin(*this, item);
        }
        else
            toggleTimelineItemSelection(item);
        requestFullRepaint();
        return;
    }
    // Pressing a member of a multiple selection keeps the whole selection and only changes which
    // item is the main one, so the group can be moved together. Pressing any other item replaces
    // the selection with it.
    if (isTimelineItemSelected(item))
        selectedTimelineItem = item;
    else
        setTimelineSelection({ item });
    beginMoveDrag(item, event.getPosition());
    requestFullRepaint();
}

void TimelineTrackArea::mouseDown(const juce::MouseEvent& event)
{
    // A gesture whose release never came gives way; the ended ones are done with.
    cancelGesture();
    endedGestures.clear();

    // The scroll bars come first, so a press on them cannot reach the rows or clips, whatever the
    // tool or mode.
    if (pressScrollBars(event))
        return;
    const auto point = event.getPosition();
    if (pressTrackList(event))
        return;
    if (event.mods.isPopupMenu() && !viewState.automationMode)
    {
        if (const auto item = timelineItemAt(point))
        {
            // A right click inside the selection keeps it, so the menu can act on all of it; a
            // right click on another item selects that item alone before the menu opens.
            if (!isTimelineItemSelected(*item))
                setTimelineSelection({ *item });
            selectedTimelineItem = *item;
            requestFullRepaint();
            showClipContextMenu(point, *item);
            return;
        }
    }
    // Presses taken by the scroll bars, the track list or the clip menu have returned by now and
    // do not grab the focus here; the rest do, so that keyPressed can receive the shortcuts.
    grabKeyboardFocus();
    // Automation mode ends the chain here for every button: tools, clip handles and items never
    // see the press.
    if (viewState.automationMode)
    {
        if (event.mods.isLeftButtonDown())
            handleAutomationCanvasMouseDown(point, event.mods);
        return;
    }
    // The tool goes before the clip handles. Only SELECT, or a press the tool left alone outside
    // the clip area, gets as far as pressClipHandles.
    if (event.mods.isLeftButtonDown() && pressToolAction(event))
        return;
    if (event.mods.isLeftButtonDown() && pressClipHandles(point, event.mods))
        return;
    const auto item = timelineItemAt(point);
    if (!item)
    {
        // Empty space in the clip area starts a select box, with Shift passed on to it; empty
        // space elsewhere just clears the selection.
        if (timelineContentBounds().contains(point))
            beginSelectBox(point, event.mods.isShiftDown());
        else
            clearTimelineSelection();
        return;
    }
    pressItem(*item, event);
}

void TimelineTrackArea::mouseDrag(const juce::MouseEvent& event)
{
    if (gesture != nullptr)
        gesture->drag(event);
    else
        dragWithoutGesture(event);
}

// Handles drags whose press left no gesture behind. With CUT the preview follows the pointer;
// otherwise a left drag may still become a move late, if tryBeginMoveDragFromMouseDown accepts it.
void TimelineTrackArea::dragWithoutGesture(const juce::MouseEvent& event)
{
    if (viewState.tool == TimelineEditTool::CUT)
    {
        updateCutPreview(event.position, event.mods);
        return;
    }
    // A DRAW or BEND press that started nothing never turns into a move.
    const bool toolDrags = viewState.tool == TimelineEditTool::DRAW || viewState.tool == TimelineEditTool::BEND;
    // The event that starts the move is also fed to updateMoveDrag, so the distance already
    // covered shows at once and not only on the next event.
    if (!viewState.automationMode && !toolDrags && event.mods.isLeftButtonDown() && tryBeginMoveDragFromMouseDown(event))
        updateMoveDrag(event.getPosition(), event.mods);
}

// Without a gesture the release counts as a click on the track list, which is why rows there are
// selected on release and not on press.
void TimelineTrackArea::mouseUp(const juce::MouseEvent& event)
{
    if (gesture == nullptr)
    {
        releaseOnTrackList(event.getPosition());
        return;
    }
    // Remembered because release may already have ended this gesture or put another in its place.
    // The address is only dereferenced once the comparison shows that the same object is still
    // held.
    const auto* released = gesture.get();
    gesture->release(event);
    // A release always ends its gesture.
    if (gesture.get() == released)
        endGesture(*released);
}

// Finds the row under the pointer by adding up row heights from the scrolled top. With a header of
// 40, scrollY 30 and a first row 50 high, that row spans 10 to 60, so y 45 hits it; a y below 40
// was turned away above the loop. Rows other than pads and groups are found but do nothing.
void TimelineTrackArea::releaseOnTrackList(juce::Point<int> position)
{
    if (position.x >= trackListWidth || position.y < timelineHeaderBandHeight)
        return;
    int top = timelineHeaderBandHeight - viewState.scrollY;
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        // A copy: toggling the group rebuilds the rows.
        const auto row = rows[index];
        const int bottom = top + row.height;
        if (position.y >= top && position.y < bottom)
        {
            if (row.type == TimelineRowType::padTrack)
                session.selectPadTrack(row.padTrackId);
            else if (row.type == TimelineRowType::group)
            {
                // The leftmost 28 pixels of a group row fold or unfold it, and the click then
                // selects the group like a click anywhere else on the row.
                if (position.x < 28)
                    toggleGroup(row.groupId);
                // The group takes over the scope, so the pad scope is emptied; the sidebar tints
                // the row that matches either one.
                scopeGroupId = row.groupId;
                scopePadTrackId = {};
                session.selectGroup(row.groupId);
                requestFullRepaint();
            }
            return;
        }
        top = bottom;
    }
}

// With Ctrl or the command key the wheel changes the row height, otherwise it scrolls both axes.
void TimelineTrackArea::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
    {
        // Takes the axis that moved further, so the row height also responds when the wheel
        // movement arrives as horizontal. A delta of 0.5 adds 0.1 to the scale.
        const float delta = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        if (delta != 0.0f)
            stepRowHeightScale(rowHeightScale + 0.2f * delta);
        return;
    }
    const int oldX = viewState.scrollX;
    const int oldY = viewState.scrollY;
    viewState.scrollY -= static_cast<int>(std::lround(wheel.deltaY * 90.0f));
    viewState.scrollX -= static_cast<int>(std::lround(wheel.deltaX * 160.0f));
    // Deltas are rounded to whole pixels: 0.1 vertically moves 9 pixels, while 0.005 rounds to 0
    // and sends no notification.
    if (viewState.scrollX != oldX || viewState.scrollY != oldY)
        notifyViewChanged();
}

// A pinch zooms the bars horizontally around the pointer, or scales the row height when Ctrl or
// the command key is down. The factor is limited for each event, so one large jump in the input
// cannot throw the view far.
void TimelineTrackArea::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    const float scale = std::clamp(scaleFactor, 0.75f, 1.35f);
    if (event.mods.isCtrlDown() || event.mods.isCommandDown())
    {
        stepRowHeightScale(rowHeightScale * scale);
        return;
    }
    const auto rects = areaRects();
    // No zoom while the track list and the scroll bar leave no width for the song, or while the
    // inner height is too small.
    if (trackListWidth >= getWidth() - timelineScrollBarThickness || rects.innerHeight < 43)
        return;
    const int old = viewState.pixelsPerBar;
    const int next = std::clamp(static_cast<int>(std::lround(scale * old)), TimelineViewState::minimumPixelsPerBar,
                                 TimelineViewState::maximumPixelsPerBar);
    if (next == old)
        return;
    const auto clipArea = rects.content;
    // Distance of the pointer from the left edge of the clip area, kept inside it, so a pinch over
    // the track list zooms around that edge.
    const int anchor = std::clamp(event.getPosition().x - clipArea.getX(), 0, clipArea.getWidth());
    viewState.pixelsPerBar = next;
    // Keeps the song position under the pointer in place. Going from 100 to 120 pixels per bar
    // with anchor 200 and scrollX 300, the point at 500 moves to 600, so scrollX becomes 400. This
    // needs the old value, as pixelsPerBar has already been overwritten.
    viewState.scrollX = static_cast<int>(std::lround(static_cast<double>(next) * (anchor + viewState.scrollX) / old))
                        - anchor;
    notifyViewChanged();
}

// Returns true only when a shortcut did something; false lets the key travel on to other handlers,
// for instance when there is nothing to copy.
bool TimelineTrackArea::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    // Accepts upper and lower case in both the key code and the text character, because what
    // arrives with a modifier held differs between platforms. For 'C' (67) it also accepts 99.
    const auto isLetter = [&](char upper) {
        return code == upper || code == upper + ('a' - 'A') || key.getTextCharacter() == upper
               || key.getTextCharacter() == static_cast<juce::juce_wchar>(upper + ('a' - 'A'));
    };
    const bool commandOnly = mods.isCommandDown() && !mods.isShiftDown() && !mods.isAltDown();
    if (commandOnly && isLetter('C'))
        return copySelectedTimelineItem();
    if (commandOnly && isLetter('V'))
        return pasteTimelineClipboardAtPlayhead();
    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        && !mods.isAnyModifierKeyDown())
        return deleteSelectedTimelineItem();
    return false;
}

void TimelineTrackArea::mouseMove(const juce::MouseEvent& event)
{
    if (viewState.automationMode)
    {
        updateAutomationMouseCursor(event.getPosition());
        return;
    }
    updateCutPreview(event.position, event.mods);
    updateTimelineMouseCursor(event.getPosition());
    // Comes last so that the resize cursor at a row's edge wins over the one the tool has just
    // set.
    if (audioTrackRowResizeHitAt(event.getPosition()))
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void TimelineTrackArea::mouseExit(const juce::MouseEvent&)
{
    clearCutPreview();
    // A drag that leaves the area keeps its gesture's cursor.
    setMouseCursor(liveGestureCursor().value_or(juce::MouseCursor::NormalCursor));
}

// A live gesture's cursor wins over the tool's. Without one, each tool shows its cursor only where
// a press could act, and the normal cursor elsewhere.
void TimelineTrackArea::updateTimelineMouseCursor(juce::Point<int> position)
{
    using Cursor = juce::MouseCursor;
    auto cursor = Cursor::NormalCursor;
    if (const auto own = liveGestureCursor())
        cursor = *own;
    else
        switch (viewState.tool)
        {
            case TimelineEditTool::CUT:
                if (timelineContentBounds().contains(position))
                    cursor = Cursor::CrosshairCursor;
                break;
            case TimelineEditTool::ERASE:
            case TimelineEditTool::LISTEN:
                if (timelineItemAt(position))
                    cursor = Cursor::PointingHandCursor;
                break;
            case TimelineEditTool::BEND:
                // Audio clips with a stretch still in preview get no resize cursor.
                if (const auto item = arrangementItemAt(position);
                    item && item->isAudioClip() && audioStretchPreviews.count(item->audioClipId) == 0)
                    cursor = Cursor::LeftRightResizeCursor;
                break;
            case TimelineEditTool::DRAW:
                if (instrumentTrackRowAt(position))
                    cursor = Cursor::CrosshairCursor;
                break;
            case TimelineEditTool::SELECT:
                if (const auto handle = clipHandleCursorAt(position))
                    cursor = *handle;
                break;
        }
    setMouseCursor(cursor);
}

} // namespace nolk::desktop
