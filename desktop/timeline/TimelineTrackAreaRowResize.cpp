#include "desktop/timeline/TimelineTrackArea.h"

#include <algorithm>

// Track row heights: the bottom edge a press in the track list grabs, and the user's height of
// each track row (the drags in gestures/TimelineRowResizeGesture and TimelineRowScaleGesture).
// Heights are view state: no undo step, not saved.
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

} // namespace nolk::desktop
