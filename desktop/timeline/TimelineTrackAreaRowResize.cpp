#include "desktop/timeline/TimelineTrackArea.h"

#include <algorithm>
#include <cmath>

// Row heights: a track row's bottom edge dragged in the track list, and the Shift drag on the
// vertical scroll bar that scales every row. Heights are view state: no undo step, not saved.
namespace nolk::desktop
{

namespace
{
constexpr int minimumTrackRowHeight = 26;
constexpr int maximumTrackRowHeight = 250;
constexpr int resizeEdgeReach = 5;
} // namespace

int TimelineTrackArea::audioTrackRowHeight(std::uint64_t trackId) const
{
    return timelineTrackRowHeight(audioTrackRowHeights, trackId, rowHeightScale);
}

std::optional<TimelineTrackArea::AudioTrackRowResizeHit> TimelineTrackArea::audioTrackRowResizeHitAt(
    juce::Point<int> position) const
{
    if (position.x < 0 || position.x >= trackListWidth || position.y < timelineHeaderBandHeight)
        return std::nullopt;
    int top = timelineHeaderBandHeight - viewState.scrollY;
    for (const auto& row : rows)
    {
        const int bottom = top + row.height;
        const bool trackRow = row.type == TimelineRowType::audioTrack || row.type == TimelineRowType::instrumentTrack;
        if (trackRow && row.audioTrackId != 0 && position.y >= bottom - resizeEdgeReach
            && position.y < bottom + resizeEdgeReach)
            return AudioTrackRowResizeHit { row.audioTrackId, { 0, top, trackListWidth, row.height } };
        top = bottom;
    }
    return std::nullopt;
}

void TimelineTrackArea::beginAudioTrackRowResizeDrag(const AudioTrackRowResizeHit& hit, juce::Point<int> position)
{
    rowResizeDrag = { true, hit.trackId, audioTrackRowHeight(hit.trackId), position };
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void TimelineTrackArea::setAudioTrackRowHeight(std::uint64_t trackId, int height)
{
    if (trackId == 0)
        return;
    const int clamped = std::clamp(height, minimumTrackRowHeight, maximumTrackRowHeight);
    if (clamped == audioTrackRowHeight(trackId))
        return;
    audioTrackRowHeights[trackId] = clamped;
    rebuildRows();
    notifyViewChanged();
}

void TimelineTrackArea::updateRowHeightScaleFromDrag(int y)
{
    const float scale = std::clamp(rowHeightScaleAtDragStart + static_cast<float>(y - scrollDragStart.y) / 150.0f,
                                   0.72f, 3.4f);
    if (std::abs(scale - rowHeightScale) < 0.01f)
        return;
    rowHeightScale = scale;
    rebuildRows();
    notifyViewChanged();
}

} // namespace nolk::desktop
