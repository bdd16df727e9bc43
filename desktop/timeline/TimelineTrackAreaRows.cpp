/*
 * Turns the session's project into the list of track rows and keeps the arrangement view model
 * that row building and other timeline code read. A rebuild feeds in the pads in use, the expanded
 * groups and the row heights, swaps in the new rows, and then drops heights and arming that belong
 * to tracks the result no longer reports. The view model is built on demand and reused until the
 * arrangement, pattern or sequence revision moves. Toggling a group or changing the height scale
 * goes through the same rebuild, followed by a view notification.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/PadClip.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::desktop
{

void TimelineTrackArea::rebuildRows()
{
    rebuildRowsWithoutRepaint();
    requestFullRepaint();
}

void TimelineTrackArea::rebuildRowsWithoutRepaint()
{
    const float scale = rowHeightScale;
    // The callbacks give the scaled height of a row from its base height, the height of one audio
    // track, and the id of the first audio lane whose output route is that track, or 0 when there
    // is none.
    auto result = rebuildTimelineRows(
        session.getProject(), timelinePadIndicesInUse(), expandedGroups, 32, 26,
        [scale](std::int32_t base) { return timelineScaledRowHeight(base, scale); },
        [this, scale](std::uint64_t trackId) { return timelineTrackRowHeight(audioTrackRowHeights, trackId, scale); },
        [this](std::uint64_t trackId) -> std::uint64_t {
            if (trackId == 0 || auditionEngine == nullptr)
                return 0;
            const auto& arrangement = auditionEngine->getSequencerArrangement();
            for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
                if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == trackId)
                    return lane->audioLaneId;
            return 0;
        });

    rows = std::move(result.rows);
    // Heights are kept only for track ids the rebuild reported. erase returns the next entry,
    // which keeps the iterator usable while entries are removed.
    for (auto entry = audioTrackRowHeights.begin(); entry != audioTrackRowHeights.end();)
        entry = result.audioTrackIds.count(entry->first) == 0 ? audioTrackRowHeights.erase(entry) : std::next(entry);
    // The armed id must name a track that still exists. It is set to 0 before the callback, so a
    // listener reads the new state.
    if (armedInstrumentTrackId != 0 && result.audioTrackIds.count(armedInstrumentTrackId) == 0)
    {
        armedInstrumentTrackId = 0;
        if (onInstrumentTrackArmChanged)
            onInstrumentTrackArmChanged();
    }
    // Runs last because the scroll limits have to fit the new rows and not the old ones.
    clampScrollOffsets();
}

std::set<std::int32_t> TimelineTrackArea::timelinePadIndicesInUse() const
{
    // Pads in patternDropPadIndices count as in use even when no clip plays them. The set keeps
    // one entry for a pad shared by many clips.
    std::set<std::int32_t> indices = patternDropPadIndices;
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    for (const auto* clip : model.padClips)
        if (clip != nullptr && sequencer::isValidGlobalPadIndex(clip->globalPadIndex))
            indices.insert(clip->globalPadIndex);
    return indices;
}

void TimelineTrackArea::toggleGroup(domain::GroupId group)
{
    // erase returns 0 when the group was not expanded, so the result decides between collapsing
    // and expanding.
    if (expandedGroups.erase(group) == 0)
        expandedGroups.insert(group);
    rebuildRows();
    notifyViewChanged();
}

std::string TimelineTrackArea::timelineRowTargetLabel(const TimelineRow& row) const
{
    return desktop::timelineRowTargetLabel(row);
}

bool TimelineTrackArea::rowMatchesPadClip(const TimelineRow& row, const sequencer::PadClip& clip) const
{
    return timelineRowMatchesPadClip(row, clip);
}

void TimelineTrackArea::setRowHeightScale(float scale)
{
    rowHeightScale = scale;
    rebuildRows();
    notifyViewChanged();
}

const TimelineTrackArea::TimelineArrangementViewModel& TimelineTrackArea::arrangementViewModel() const
{
    if (auditionEngine == nullptr)
    {
        arrangementViewCache = {};
        return arrangementViewCache;
    }
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto& patterns = auditionEngine->sequencerPatternEngine();
    const auto& sequences = auditionEngine->sequencerSequenceEngine();
    // All three revisions must match. If only the sequence revision moves from 4 to 5, the whole
    // model is built again. Callers get a reference to the cache itself, so a later call that
    // rebuilds also changes what an earlier caller still holds.
    if (arrangementViewCache.valid && arrangementViewCache.arrangementRevision == arrangement.getRevision()
        && arrangementViewCache.patternRevision == patterns.getRevision()
        && arrangementViewCache.sequenceRevision == sequences.getRevision())
        return arrangementViewCache;
    arrangementViewCache = buildTimelineArrangementViewModel(arrangement, patterns, sequences);
    ++viewModelBuilds;
    return arrangementViewCache;
}

// The result points into the model's own lists and must not outlive its current content. Null
// means the row has no clips, or is neither a group nor a pad row.
const TimelineArrangementViewModel::PadClipList*
TimelineTrackArea::cachedPadClipsForRow(const TimelineArrangementViewModel& model, const TimelineRow& row) const
{
    model.checkCurrent();
    if (row.type == TimelineRowType::group)
    {
        const auto found = model.padClipsByGroup.find(row.groupId.value);
        return found != model.padClipsByGroup.end() ? &found->second : nullptr;
    }
    if (row.type == TimelineRowType::padTrack)
    {
        const auto found = model.padClipsByPadIndex.find(timelineGlobalPadIndex(row.padTrackId));
        return found != model.padClipsByPadIndex.end() ? &found->second : nullptr;
    }
    return nullptr;
}

std::string TimelineTrackArea::cachedAudioClipLabel(const TimelineArrangementViewModel& model,
                                                    std::uint64_t audioClipId) const
{
    const auto found = model.audioClipLabels.find(audioClipId);
    return found != model.audioClipLabels.end() ? found->second : std::string("AUDIO");
}

} // namespace nolk::desktop
