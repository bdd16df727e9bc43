#pragma once

// One pointer gesture of the song timeline's track area, from the press that began it to its
// release or cancel. The area holds at most one live gesture: a press picks one (each gesture's
// static begin checks the press, becomes the live gesture and sets itself up), every drag and
// the release go to it, and starting another cancels it. The painters read what a live gesture
// shows through its Preview (TimelineTrackArea::gesturePreview), never its inner state.
//
// A new gesture: a class derived from this one in its own file pair, with a static begin that
// ends in becomeLive, and one line where the area's press (or the gesture it grows out of)
// calls that begin.
#include "desktop/timeline/TimelineTrackArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace nolk::desktop
{

// What a live gesture makes the area spend on its waveforms and repaints.
enum class TimelineGestureActivity : std::int32_t
{
    // A press waiting for its release, a track-list or automation drag.
    none,
    // The view or clips move: scrolls, row scaling, moves, edge drags of other clips, DRAW, boxes.
    movement,
    // An audio clip's edges, fades, gain or bend.
    audioClipEdit,
};

class TimelineTrackAreaGesture
{
public:
    explicit TimelineTrackAreaGesture(TimelineTrackArea& areaToEdit) noexcept : area(areaToEdit) {}
    virtual ~TimelineTrackAreaGesture() = default;
    TimelineTrackAreaGesture(const TimelineTrackAreaGesture&) = delete;
    TimelineTrackAreaGesture& operator=(const TimelineTrackAreaGesture&) = delete;

    // The pointer moved with the button held.
    virtual void drag(const juce::MouseEvent& event) = 0;
    // The button came up: the gesture commits what it did and ends.
    virtual void release(const juce::MouseEvent& event) = 0;
    // Cut short (a switch of view, another gesture begun): it ends, closing what it opened and
    // storing nothing.
    virtual void cancel() = 0;

    virtual TimelineGestureActivity activity() const noexcept { return TimelineGestureActivity::none; }
    // The cursor it keeps wherever the pointer goes; none: the tool's.
    virtual std::optional<juce::MouseCursor::StandardCursorType> cursor() const noexcept { return std::nullopt; }
    // Whether it goes on once this tool is chosen (DRAW's and LISTEN's end with their tool).
    virtual bool continuesUnderTool(TimelineEditTool) const noexcept { return true; }

protected:
    // Makes the gesture the area's live one, cancelling any other first.
    template <typename Gesture>
    static Gesture& becomeLive(std::unique_ptr<Gesture> gesture)
    {
        auto& live = *gesture;
        live.area.startGesture(std::move(gesture));
        return live;
    }
    // No longer live from here: the painters and the cursor stop reading it. The object stays
    // valid until the area's next press, so a gesture may end inside its own call.
    void end() { area.endGesture(*this); }

    // What a gesture does to its area beyond the area's public interface.
    TimelineViewState& view() const noexcept { return area.viewState; }
    void repaintAll() const { area.requestFullRepaint(); }
    void repaintOverlays() const { area.requestRepaint(area.interactionOverlays, area.interactionOverlays.getLocalBounds()); }
    void noteInteraction() const { area.recordInteraction(); }
    void beginSequencerUndo(const juce::String& name) const { area.beginSequencerUndoGesture(name); }
    void finishSequencerUndo() const { area.finishSequencerUndoGesture(); }
    // Playback snapshot, sequencer state into the project, rows (when asked), view.
    void publishEdit(bool rebuildRows) const { area.publishTimelineEdit(rebuildRows); }
    // The sequencer state into the project, without a new playback snapshot.
    void markSequencerStateDirty() const;
    // The primary item, without telling the selection's listeners (a press on an item of the
    // selection).
    void setPrimaryItem(const SelectedTimelineItem& item) const { area.selectedTimelineItem = item; }
    void stepRowHeightScale(float scale) const { area.stepRowHeightScale(scale); }
    // A background stretch (bend: a bend from the anchor to the target tick) of the clip to
    // the range, recorded as its own undo step once applied; false when it did not start.
    bool startAudioStretchJob(std::uint64_t clipId, bool bend, const juce::String& undoName, std::int64_t startTick,
                              std::int64_t lengthTicks, std::int64_t anchorTick, std::int64_t targetTick) const;

    TimelineTrackArea& area;
};

template <typename Gesture>
Gesture* TimelineTrackArea::liveGesture() noexcept
{
    return dynamic_cast<Gesture*>(gesture.get());
}

template <typename Gesture>
const Gesture* TimelineTrackArea::liveGesture() const noexcept
{
    return dynamic_cast<const Gesture*>(gesture.get());
}

template <typename Gesture>
const typename Gesture::Preview* TimelineTrackArea::gesturePreview() const noexcept
{
    const auto* live = liveGesture<Gesture>();
    return live != nullptr ? &live->preview() : nullptr;
}

} // namespace nolk::desktop
