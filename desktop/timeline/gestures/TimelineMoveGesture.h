#pragma once

// Moving clips in time, audio clips also between audio rows: the grabbed item, or the whole
// selection it belongs to, follows the pointer in snapped, clamped tick steps, and only the
// release touches the arrangement, as one undo step.
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

#include <utility>
#include <vector>

namespace nolk::desktop
{

class TimelineMoveGesture final : public TimelineTrackAreaGesture
{
public:
    // One moved item: where it was, and for audio clips its lane and its place among the audio
    // rows with a lane (-1 when none); a pattern instance keeps its clips' starts.
    struct Item
    {
        SelectedTimelineItem item;
        std::int64_t startTick = 0;
        std::int64_t lengthTicks = 0;
        std::int32_t laneIndex = -1;
        std::uint64_t audioLaneId = 0;
        std::vector<std::pair<std::uint64_t, std::int64_t>> padClipStarts;
    };
    // What the painters draw: every item shifted by the tick offset, its audio clips by the
    // offset in audio rows.
    struct Preview
    {
        std::vector<Item> items;
        std::int64_t tickDelta = 0;
        std::int32_t laneDelta = 0;
    };
    // How far the offsets may go, and the row of the grabbed audio clip (-1: rows stay).
    struct Limits
    {
        std::int64_t minTickDelta = 0;
        std::int64_t maxTickDelta = 0;
        std::int32_t anchorLaneIndex = -1;
        std::int32_t minLaneDelta = 0;
        std::int32_t maxLaneDelta = 0;
    };

    // Grabs the item pressed at the point, with the rest of the selection when it is selected;
    // false when nothing of it can move (no engine, or every item gone or pending a stretch).
    static bool begin(TimelineTrackArea& area, const SelectedTimelineItem& grabbed, juce::Point<int> press);

    TimelineMoveGesture(TimelineTrackArea& area, Preview preview, Limits limits, juce::Point<int> press);

    void drag(const juce::MouseEvent& event) override { follow(event.getPosition(), event.mods); }
    void release(const juce::MouseEvent& event) override;
    void cancel() override;
    TimelineGestureActivity activity() const noexcept override { return TimelineGestureActivity::movement; }

    // The offsets for the pointer at the position; Ctrl moves off the grid.
    void follow(juce::Point<int> position, juce::ModifierKeys modifiers);
    const Preview& preview() const noexcept { return state; }
    // The item's tick range as the drag shows it; none while unmoved or for an item it does not move.
    std::optional<std::pair<std::int64_t, std::int64_t>> previewRangeFor(const SelectedTimelineItem& item) const;

    // Every item moved by the offsets into the arrangement; true when something changed.
    bool applyToArrangement(std::int64_t deltaTicks, std::int32_t rowDelta);

private:
    Preview state;
    Limits limits;
    juce::Point<int> pressPosition;
};

} // namespace nolk::desktop
