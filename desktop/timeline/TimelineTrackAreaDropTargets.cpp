/*
 * Turns a drag's payload and position into a landing place and passes finished drops on to the
 * edit methods. Each move starts over: the previews are reset, the description is decoded, and at
 * most one of the three previews is filled. A pattern drag also changes patternDropPadIndices,
 * which rebuilds the rows that later hit tests read, so exit and drop must both clear it. Drops
 * use the payload and position again rather than the stored preview. File drags run beside this
 * and touch only the native audio preview.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/PadAddress.h"
#include "ui/drag/PadTimelineRenderDragInfo.h"

#include <algorithm>
#include <cmath>

// Where a drag over the track area would land: the snapped start tick, the row or band it
// targets, and the previews the painters draw while it hovers. The drag-and-drop entry points
// of the area live here too; the edits a drop makes are in TimelineTrackAreaDrops.cpp.
namespace nolk::desktop
{

namespace
{
// The tick under x in the clip area, snapped down to the song grid and kept within 0..limit.
std::int64_t snappedDropTick(int x, juce::Rectangle<int> clipArea, const TimelineViewState& view,
                             std::int64_t ticksPerBar, sequencer::SongTimelineGrid grid, std::int64_t limit)
{
    // A pointer left or right of the clip area counts as being on the nearest edge.
    const int offset = std::clamp(x - clipArea.getX(), 0, std::max(0, clipArea.getWidth()));
    // Multiplies before dividing so that whole-number division loses less than one tick. An offset
    // of 130 with scrollX 50, 3840 ticks per bar and 100 pixels per bar gives 180 * 3840 / 100 =
    // 6912.
    auto ticks = (static_cast<std::int64_t>(offset) + view.scrollX) * ticksPerBar
                 / std::max<std::int64_t>(1, view.pixelsPerBar);
    // Snaps down, not to the nearest line: 6912 with a step of 960 becomes 6720. A step of zero
    // leaves the tick as it is.
    if (const auto step = sequencer::songTimelineGridTicks(grid, ticksPerBar); step > 0)
        ticks -= ticks % step;
    // The limit is applied after the snap, so a start held back by it may lie off the grid. A
    // negative limit, from an item longer than the song, becomes 0.
    return std::clamp<std::int64_t>(ticks, 0, std::max<std::int64_t>(0, limit));
}

// The group a pattern belongs to, from the engine (never from the drag); -1 when unknown.
int patternGroupIndex(const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    if (engine == nullptr)
        return -1;
    const auto* pattern = engine->sequencerPatternEngine().findPattern(patternId);
    // A pattern whose stored group is out of range is treated like an unknown one, so callers need
    // only test for a negative result.
    if (pattern == nullptr || pattern->groupIndex >= sequencer::groupCount)
        return -1;
    return pattern->groupIndex;
}
} // namespace

// --- Start ticks ----------------------------------------------------------------------------

std::int64_t TimelineTrackArea::audioStartTickForDrop(juce::Point<int> position) const
{
    // No clip length is known here, so the limit is the whole song and not the song less the item,
    // as it is for patterns and sequences.
    return snappedDropTick(position.x, canvasBounds(), viewState, songTicksPerBar(), songTimelineGrid(),
                           totalSongTicks());
}

// Keeps room for the whole pattern: in a song of 38400 ticks a pattern of 7680 starts at 30720 at
// the latest.
std::int64_t TimelineTrackArea::patternStartTickForDrop(juce::Point<int> position, const PatternDragInfo& info) const
{
    return snappedDropTick(position.x, canvasBounds(), viewState, songTicksPerBar(), songTimelineGrid(),
                           totalSongTicks() - patternTimelineLength(info));
}

std::int64_t TimelineTrackArea::sequenceStartTickForDrop(juce::Point<int> position, const SequenceDragInfo& info) const
{
    // The length worked out from the drag's bars and signature is a fallback. It counts at least
    // one bar, so a drag without a bar count still takes up room.
    auto length = sequencer::patternLengthTicks(std::max(1, info.bars), info.signatureNumerator,
                                                info.signatureDenominator);
    // The engine's length replaces the fallback when it is positive, so the end limit follows the
    // sequence as it is now and not as the drag describes it.
    if (auditionEngine != nullptr && info.sequenceNumber > 0)
        if (const auto known = auditionEngine->sequencerSequenceEngine().getSequenceLengthTicks(
                auditionEngine->sequencerPatternEngine(), info.sequenceNumber);
            known > 0)
            length = known;
    return snappedDropTick(position.x, canvasBounds(), viewState, songTicksPerBar(), songTimelineGrid(),
                           totalSongTicks() - length);
}

bool TimelineTrackArea::isInSequenceDropBand(juce::Point<int> position) const
{
    return areaRects().headerBand.contains(position);
}

// --- Pattern targets --------------------------------------------------------------------------

bool TimelineTrackArea::rowAcceptsPatternDrop(const TimelineRow& row, const PatternDragInfo& info) const
{
    // The group is looked up by pattern id; without a known group no row accepts the drop.
    const int group = patternGroupIndex(auditionEngine, info.patternId);
    if (group < 0)
        return false;
    switch (row.type)
    {
        case TimelineRowType::group:
            // Row group ids count from one and group indices from zero, so group index 0 matches
            // groupId 1.
            return row.groupId.value == group + 1;
        case TimelineRowType::padTrack:
        {
            const auto index = timelineGlobalPadIndex(row.padTrackId);
            // Whole-number division gives the pad's group: if a group held 16 pads, pad 35 would
            // be in group 35 / 16 = 2.
            return sequencer::isValidGlobalPadIndex(index) && index / sequencer::padsPerGroup == group;
        }
        default:
            return false;
    }
}

// Has three outcomes: the bounds of an accepting row, nothing over a row that refuses the pattern,
// or a band when the pointer is in the canvas but on no row.
std::optional<juce::Rectangle<int>> TimelineTrackArea::rowBoundsForPatternDrop(juce::Point<int> position,
                                                                               const PatternDragInfo& info) const
{
    const auto canvas = canvasBounds();
    if (auditionEngine == nullptr || !canvas.contains(position) || patternGroupIndex(auditionEngine, info.patternId) < 0)
        return std::nullopt;
    if (const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y); index >= 0)
    {
        const auto& row = rows[static_cast<std::size_t>(index)];
        if (!rowAcceptsPatternDrop(row, info))
            return std::nullopt;
        return timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index));
    }
    // Below the rows: a band where the new rows will appear, centred on the pointer.
    const int height = std::max(16, static_cast<int>(std::lround(rowHeightScale * 32.0f)));
    // At scale 1 the band is 32 pixels high, so a pointer at y 500 gives 484 to 516. It is then
    // cut to the canvas, which matters near the edges.
    const juce::Rectangle<int> band { canvas.getX(), position.y - height / 2, canvas.getWidth(), height };
    const auto clipped = band.getIntersection(canvas);
    if (clipped.isEmpty())
        return std::nullopt;
    return clipped;
}

std::optional<TimelineTrackArea::ArrangementPatternClip>
TimelineTrackArea::patternClipForDrop(juce::Point<int> position, const PatternDragInfo& info) const
{
    const auto target = rowBoundsForPatternDrop(position, info);
    if (!target)
        return std::nullopt;
    ArrangementPatternClip clip;
    // Assigns only the PatternDragInfo base of the clip; the start tick and bounds belong to the
    // derived part and are filled in below.
    static_cast<PatternDragInfo&>(clip) = info;
    clip.startTick = patternStartTickForDrop(position, info);
    clip.bounds = *target;
    return clip;
}

// Collects the pads that have events in the pattern and belong to the pattern's own group. The set
// drops duplicates and keeps a fixed order, so two results can be compared directly.
std::set<std::int32_t> TimelineTrackArea::patternTimelinePadIndices(const PatternDragInfo& info) const
{
    std::set<std::int32_t> indices;
    const int group = patternGroupIndex(auditionEngine, info.patternId);
    if (group < 0)
        return indices;
    // The lookup is used without a null test because a group of zero or more already proves that
    // the engine and the pattern exist.
    for (const auto& phrase : auditionEngine->sequencerPatternEngine().findPattern(info.patternId)->padPhrases)
    {
        const int index = phrase.globalPadIndex;
        if (!phrase.events.empty() && sequencer::isValidGlobalPadIndex(index) && index / sequencer::padsPerGroup == group)
            indices.insert(index);
    }
    return indices;
}

void TimelineTrackArea::updatePatternDropTrackPreview(const PatternDragInfo& info)
{
    auto indices = patternTimelinePadIndices(info);
    // A drag calls this on each move, so the rows are rebuilt only when the set of pads has really
    // changed.
    if (indices == patternDropPadIndices)
        return;
    patternDropPadIndices = std::move(indices);
    rebuildRows();
    notifyViewChanged();
}

// Undoes the row change of a pattern drag. It is cheap to call when no pads are stored, so the
// other branches call it without checking first.
void TimelineTrackArea::clearPatternDropPadIndices()
{
    if (patternDropPadIndices.empty())
        return;
    patternDropPadIndices.clear();
    rebuildRows();
    notifyViewChanged();
}

// --- Audio targets ----------------------------------------------------------------------------

std::optional<juce::Rectangle<int>> TimelineTrackArea::newAudioDropRowBounds(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    if (canvas.getWidth() <= 0)
        return std::nullopt;
    const int height = timelineBottomMarginRowHeight(rowHeightScale);
    int top = 0;
    // Over a row the band goes directly beneath that row, even when more rows follow.
    if (const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y); index >= 0)
        top = timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index)).getBottom();
    else
    {
        // Off the rows the band goes under the last one, or at the scrolled top of the canvas when
        // there are none.
        const int rowsTop = canvas.getY() - viewState.scrollY;
        top = rows.empty() ? rowsTop
                           : std::max(rowsTop, timelineRowBounds(canvas, rows, viewState.scrollY, rows.size() - 1).getBottom());
    }
    // Only the bottom is trimmed here. With the canvas ending at 600 and a row height of 40, a top
    // of 580 leaves 20 pixels, while a top of 610 gives a negative height, which counts as empty.
    const juce::Rectangle<int> band { canvas.getX(), top, canvas.getWidth(), std::min(height, canvas.getBottom() - top) };
    if (band.isEmpty())
        return std::nullopt;
    return band;
}

std::optional<TimelineTrackArea::NativeAudioDropPreview>
TimelineTrackArea::nativeAudioDropPreviewForDrop(juce::Point<int> position, int fileCount) const
{
    const auto canvas = canvasBounds();
    if (auditionEngine == nullptr || !canvas.contains(position))
        return std::nullopt;
    // A count of zero or less is treated as one file.
    const int count = std::max(1, fileCount);
    const int newRowHeight = timelineBottomMarginRowHeight(rowHeightScale);

    NativeAudioDropPreview preview;
    preview.dropTick = audioStartTickForDrop(position);
    juce::Rectangle<int> first;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    // An audio row under the pointer is itself the first target; over another kind of row, or
    // none, the first target is the band for a new row.
    if (index >= 0 && rows[static_cast<std::size_t>(index)].type == TimelineRowType::audioTrack)
    {
        first = timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index));
        // Emphasis is for a single file over an existing audio row; several files, or a new row,
        // go without it.
        preview.emphasis = count == 1;
    }
    else if (const auto band = newAudioDropRowBounds(position))
        first = *band;
    else
        return std::nullopt;

    // Cuts each target to the canvas and drops those that vanish, so the painters get visible
    // rectangles only.
    const auto keep = [&](juce::Rectangle<int> rect) {
        if (const auto clipped = rect.getIntersection(canvas); !clipped.isEmpty())
            preview.targets.push_back(clipped);
    };
    keep(first);
    // One band per further file; those below the clip area show nothing, so counting stops there.
    for (int file = 1; file < count; ++file)
    {
        // Further files stack below the first target: with its bottom at 300 and new rows 40 high,
        // the second file starts at 300 and the third at 340.
        const int y = first.getBottom() + (file - 1) * newRowHeight;
        if (y >= canvas.getBottom())
            break;
        keep({ first.getX(), y, first.getWidth(), newRowHeight });
    }
    if (preview.targets.empty())
        return std::nullopt;
    return preview;
}

// Keeps two answers apart: the pair 0, 0 asks for a new track, while an empty result means there
// is no target at all.
std::optional<std::pair<std::uint64_t, std::uint64_t>>
TimelineTrackArea::audioDropTrackAndLane(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    const std::pair<std::uint64_t, std::uint64_t> newTrack { 0, 0 };
    if (rows.empty() || position.x < canvas.getX() || position.x >= canvas.getRight())
        return newTrack;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    if (index < 0)
        return newTrack;
    const auto& row = rows[static_cast<std::size_t>(index)];
    if (row.type != TimelineRowType::audioTrack)
        return newTrack;
    // An audio row without a track id gives no target, and does not fall back to a new track.
    if (row.audioTrackId == 0)
        return std::nullopt;
    return std::make_pair(row.audioTrackId, row.audioLaneId);
}

// --- Previews -----------------------------------------------------------------------------------

void TimelineTrackArea::updateDropPreview(const SourceDetails& details)
{
    // Clearing all three first means a drag that moves from one kind of target to another leaves
    // no old preview behind.
    sequenceDropPreview.reset();
    patternDropPreview.reset();
    nativeAudioDropPreview.reset();
    const auto position = details.localPosition;
    const auto& description = details.description;
    // A sequence outside the header band fails this test and goes on to the later ones; if none of
    // them matches, no preview is shown.
    if (const auto sequence = sequenceDragInfoFromDescription(description); sequence && isInSequenceDropBand(position))
    {
        clearPatternDropPadIndices();
        SequenceDropPreview preview;
        preview.sequenceNumber = sequence->sequenceNumber;
        preview.name = sequence->name;
        preview.bars = sequence->bars;
        preview.signatureNumerator = sequence->signatureNumerator;
        preview.signatureDenominator = sequence->signatureDenominator;
        preview.startTick = sequenceStartTickForDrop(position, *sequence);
        sequenceDropPreview = preview;
    }
    else if (const auto pattern = patternDragInfoFromDescription(description))
    {
        // Must come before patternClipForDrop: it may rebuild the rows, and the hit test and
        // target bounds have to be taken from the rebuilt ones.
        updatePatternDropTrackPreview(*pattern);
        patternDropPreview = patternClipForDrop(position, *pattern);
    }
    else if (ui::padTimelineRenderDragInfoFromDescription(description))
    {
        clearPatternDropPadIndices();
        // A rendered pad is previewed like one dropped audio file.
        nativeAudioDropPreview = nativeAudioDropPreviewForDrop(position, 1);
    }
    else
        clearPatternDropPadIndices();
    requestFullRepaint();
    // The audio preview is drawn on the interaction overlay.
    if (!interactionOverlays.getLocalBounds().isEmpty())
        requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

// An empty path list just clears the preview, which is how exit and drop use it.
void TimelineTrackArea::updateNativeAudioDropPreview(const juce::StringArray& paths, juce::Point<int> position)
{
    nativeAudioDropPreview.reset();
    if (!paths.isEmpty())
        nativeAudioDropPreview = nativeAudioDropPreviewForDrop(position, paths.size());
    if (!interactionOverlays.getLocalBounds().isEmpty())
        requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

// --- Drag and drop entry points -----------------------------------------------------------------

bool TimelineTrackArea::acceptsDrops() const noexcept
{
    // Automation view edits lanes, not clips: nothing lands there.
    return !viewState.automationMode && auditionEngine != nullptr;
}

// Accepts the same three payloads that updateDropPreview and itemDropped handle; a new kind needs
// a branch in all three places.
bool TimelineTrackArea::isInterestedInDragSource(const SourceDetails& details)
{
    if (!acceptsDrops())
        return false;
    const auto& description = details.description;
    return sequenceDragInfoFromDescription(description).has_value()
           || patternDragInfoFromDescription(description).has_value()
           || ui::padTimelineRenderDragInfoFromDescription(description).has_value();
}

void TimelineTrackArea::itemDragMove(const SourceDetails& details)
{
    updateDropPreview(details);
}

// Also serves as the clean-up when itemDropped refuses a drop, so it must not rely on the details
// passed in.
void TimelineTrackArea::itemDragExit(const SourceDetails&)
{
    sequenceDropPreview.reset();
    patternDropPreview.reset();
    nativeAudioDropPreview.reset();
    clearPatternDropPadIndices();
    requestFullRepaint();
    if (!interactionOverlays.getLocalBounds().isEmpty())
        requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

void TimelineTrackArea::itemDropped(const SourceDetails& details)
{
    sequenceDropPreview.reset();
    patternDropPreview.reset();
    nativeAudioDropPreview.reset();
    const auto position = details.localPosition;
    const auto& description = details.description;
    // Checked again at the drop, since the view can switch to automation or lose its engine after
    // the drag was accepted.
    if (!acceptsDrops())
    {
        itemDragExit(details);
        return;
    }
    // The drop sees the rows the drag showed; the pattern's pad rows go afterwards.
    if (const auto sequence = sequenceDragInfoFromDescription(description))
        dropSequence(*sequence, position);
    else if (const auto pattern = patternDragInfoFromDescription(description))
        dropPattern(*pattern, position);
    else if (const auto pad = ui::padTimelineRenderDragInfoFromDescription(description))
        dropPadTimelineRender(*pad, position);
    clearPatternDropPadIndices();
    requestFullRepaint();
    if (!interactionOverlays.getLocalBounds().isEmpty())
        requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

bool TimelineTrackArea::isInterestedInFileDrag(const juce::StringArray& files)
{
    // No type is checked here: the session's import decodes the file or refuses it.
    return !files.isEmpty() && acceptsDrops();
}

void TimelineTrackArea::fileDragMove(const juce::StringArray& files, int x, int y)
{
    updateNativeAudioDropPreview(files, { x, y });
}

void TimelineTrackArea::fileDragExit(const juce::StringArray&)
{
    updateNativeAudioDropPreview({}, {});
}

void TimelineTrackArea::filesDropped(const juce::StringArray& files, int x, int y)
{
    // Runs before the check below, so the preview also disappears when the drop is refused.
    updateNativeAudioDropPreview({}, {});
    // The drop arrives as a posted message: the view may have changed since the drag was taken.
    if (!acceptsDrops())
        return;
    // juce::File expects an absolute path, so a relative one is passed on as an empty File.
    // Several files go on as plain strings, and an empty list does nothing.
    if (files.size() == 1)
        dropNativeAudioFile(juce::File::isAbsolutePath(files[0]) ? juce::File(files[0]) : juce::File(), { x, y });
    else if (files.size() > 1)
        dropNativeAudioFiles(files, { x, y });
}

} // namespace nolk::desktop
