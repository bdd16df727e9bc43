/*
 * Works out where timeline items lie on screen and which item lies under a point. Positions are
 * kept in ticks and turned into rectangles from the view state and the song's current bar length,
 * so each rectangle is computed on demand. While a gesture is live, the paint-range methods put
 * its preview in place of the stored position of an audio or pad clip. The hit tests for those
 * clips use the same ranges, so a click meets the clip where the preview puts it. Hit testing
 * tries the sequence blocks in the header band before the clips in the rows below.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/realtime/TimeSignature.h"

namespace nolk::desktop
{

juce::Rectangle<int> TimelineTrackArea::canvasBounds() const
{
    return areaRects().canvas;
}

juce::Rectangle<int> TimelineTrackArea::timelineContentBounds() const
{
    return areaRects().content;
}

TimelineScrollbarLayout TimelineTrackArea::scrollbarLayout() const
{
    return timelineScrollbarLayout(getLocalBounds(), trackListWidth, viewState,
                                   timelineContentHeight(rows, rowHeightScale));
}

std::int64_t TimelineTrackArea::songTicksPerBar() const
{
    // A missing engine and a signature that gives no positive bar length both end in the default,
    // so an engine's zero or negative result never reaches the tick and pixel conversions.
    if (auditionEngine == nullptr)
        return timelineDefaultTicksPerBar;
    const auto ticks = sequencer::ticksPerBar(auditionEngine->getSequencerSignatureNumerator(),
                                              auditionEngine->getSequencerSignatureDenominator());
    return ticks > 0 ? ticks : timelineDefaultTicksPerBar;
}

std::int64_t TimelineTrackArea::totalSongTicks() const
{
    // The bar count comes from the view state and the bar length from the signature, so a
    // signature with shorter bars shortens the total at the same bar count.
    return static_cast<std::int64_t>(viewState.barCount) * songTicksPerBar();
}

sequencer::SongTimelineGrid TimelineTrackArea::songTimelineGrid() const
{
    return auditionEngine != nullptr ? auditionEngine->getSequencerArrangement().songTimelineGrid()
                                     : sequencer::SongTimelineGrid::Sixteenth;
}

std::int64_t TimelineTrackArea::rawCanvasTickForPosition(juce::Point<int> position) const
{
    // The x is in the area's own coordinates, so the canvas's left edge goes along as the origin.
    return timelineRawTickForX(position.x, canvasBounds().getX(), viewState, songTicksPerBar());
}

juce::Rectangle<int> TimelineTrackArea::audioClipBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                                        const sequencer::AudioClip& clip) const
{
    // Goes through the paint range and not the clip's own fields, so the rectangle follows a live
    // bend, resize, stretch or move. midiClipBounds has no such step and stays at the stored
    // ticks.
    const auto range = audioClipPaintRange(clip);
    return timelineAudioClipRect(canvas, row, viewState, songTicksPerBar(), range.startTick, range.lengthTicks);
}

juce::Rectangle<int> TimelineTrackArea::midiClipBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                                       const sequencer::MidiClip& clip) const
{
    return timelineMidiClipRect(canvas, row, viewState, songTicksPerBar(), clip.timelineStartTick,
                                clip.timelineLengthTicks);
}

// Builds two ranges for one clip: startTick and lengthTicks say which ticks the clip covers, while
// the mapped fields say which ticks a given span of source samples is laid over. Both begin as the
// stored clip, and then at most one preview changes them. The first match wins in the order bend,
// resize, pending stretch, move. A gesture on another clip doesn't match, so a clip with a pending
// stretch keeps showing it meanwhile.
TimelineTrackArea::AudioClipPaintRange TimelineTrackArea::audioClipPaintRange(const sequencer::AudioClip& clip) const
{
    AudioClipPaintRange range;
    range.startTick = range.mappedStartTick = clip.timelineStartTick;
    range.lengthTicks = range.mappedLengthTicks = clip.timelineLengthTicks;
    range.sourceStartSample = range.mappedSourceStartSample = clip.sourceStartSample;
    range.sourceLengthSamples = range.mappedSourceLengthSamples = clip.sourceLengthSamples;
    // A pending stretch shows its new length already, a live bend its bent length, a live
    // resize its edges and a live move its new start.
    const auto* bend = gesturePreview<TimelineAudioBendGesture>();
    const auto* resize = gesturePreview<TimelineResizeGesture>();
    const auto* move = gesturePreview<TimelineMoveGesture>();
    if (bend != nullptr && bend->item.audioClipId == clip.audioClipId)
    {
        // The part before the bend target is counted from the clip's start and the tail is added
        // unchanged: a start of 1000, a target of 1600 and a tail of 400 give 600 + 400 = 1000
        // ticks. A target before the start counts as zero, which leaves just the tail. The mapped
        // fields keep the stored clip.
        range.lengthTicks = std::max<std::int64_t>(0, bend->targetTick - bend->clipStartTick) + bend->tailTicks;
        range.bendPreview = true;
        range.bendAnchorTick = bend->anchorTick;
        range.bendTargetTick = bend->targetTick;
        range.bendTailTicks = bend->tailTicks;
        range.bendAnchorSourceSample = bend->anchorSourceSample;
    }
    else if (resize != nullptr && resize->item.isAudioClip() && resize->item.audioClipId == clip.audioClipId
             && resize->previewStartTick < resize->previewEndTick)
    {
        // The condition above lets only a preview of at least one tick in. An empty or reversed
        // one falls through to the later branches and so, without a pending stretch, to the stored
        // range.
        range.startTick = resize->previewStartTick;
        range.lengthTicks = resize->previewEndTick - resize->previewStartTick;
        // A trim keeps the audio in place over the whole file; a stretch squeezes the window.
        if (resize->stretch)
        {
            // The mapped ticks follow the new edges while the source samples stay as stored, so
            // the same audio fills the new length. A clip of 400 ticks previewed at 200 packs
            // twice as many samples into each tick.
            range.mappedStartTick = range.startTick;
            range.mappedLengthTicks = range.lengthTicks;
        }
        else if (resize->maxTick > resize->minTick && resize->lastSourceSample > resize->firstSourceSample)
        {
            // The mapping is pinned to the gesture's outer limits, so moving an edge changes what
            // is visible but not which sample sits at a tick. With limits of 0 to 960 ticks over
            // samples 0 to 48000, tick 240 stays at sample 12000 wherever the edges are. If either
            // span is empty, the mapped fields keep the clip's stored values.
            range.mappedStartTick = resize->minTick;
            range.mappedLengthTicks = resize->maxTick - resize->minTick;
            range.mappedSourceStartSample = resize->firstSourceSample;
            range.mappedSourceLengthSamples = resize->lastSourceSample - resize->firstSourceSample;
        }
    }
    else if (const auto stretch = audioStretchPreviews.find(clip.audioClipId); stretch != audioStretchPreviews.end())
    {
        // This pair holds a start and a length, not a start and an end.
        range.startTick = stretch->second.first;
        range.lengthTicks = stretch->second.second;
        // Points into audioStretchPreviews, so the returned range must not be used after that
        // entry is removed.
        range.stretchPreview = &stretch->second;
    }
    else if (move != nullptr && move->tickDelta != 0)
    {
        for (const auto& moved : move->items)
            if (moved.item.isAudioClip() && moved.item.audioClipId == clip.audioClipId)
            {
                // The mapped start moves together with the visible one, so the audio travels with
                // the clip. An item shorter than one tick is left at the stored range, and the
                // search ends either way because the clip has been found.
                if (moved.lengthTicks >= 1)
                {
                    range.startTick = range.mappedStartTick = moved.startTick + move->tickDelta;
                    range.lengthTicks = moved.lengthTicks;
                }
                break;
            }
    }
    return range;
}

// Gives the ticks at which a pad clip shows, or nothing for a clip shorter than one tick. A live
// move with a delta other than zero is looked at first, and the stored position is the fallback.
std::optional<TimelineTrackArea::PadClipPaintRange>
TimelineTrackArea::padClipPaintRange(const sequencer::PadClip& clip) const
{
    // A live move shows the clip, or its whole pattern instance, at the moved start.
    if (const auto* move = gesturePreview<TimelineMoveGesture>(); move != nullptr && move->tickDelta != 0)
        for (const auto& moved : move->items)
        {
            const bool asClip = moved.item.isPadClip() && moved.item.padClipId == clip.clipId;
            // Block and pattern alone would also match other repeats of the pattern in the same
            // block, so the start tick is needed to pick out one instance.
            const bool asInstance = moved.item.isPatternInstance() && moved.item.sequenceBlockId == clip.sequenceBlockId
                                    && moved.item.sourcePatternId == clip.sourcePatternId
                                    && moved.item.startTick == clip.timelineStartTick;
            // A clip moved by itself takes its start and length from the gesture's item. A clip
            // moved as part of an instance takes them from the clip, since the item was matched as
            // an instance and not as this clip.
            if (asClip && moved.lengthTicks >= 1)
                return PadClipPaintRange { moved.startTick + move->tickDelta, moved.lengthTicks,
                                           clip.sourceStartTick };
            if (asInstance && clip.timelineLengthTicks >= 1)
                return PadClipPaintRange { clip.timelineStartTick + move->tickDelta, clip.timelineLengthTicks,
                                           clip.sourceStartTick };
            // The clip was matched but its length is below one tick, so no later item is tried and
            // the stored values decide.
            if (asClip || asInstance)
                break;
        }
    if (clip.timelineLengthTicks < 1)
        return std::nullopt;
    return PadClipPaintRange { clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartTick };
}

std::optional<std::pair<std::int64_t, std::int64_t>>
TimelineTrackArea::visiblePadClipRange(const sequencer::PadClip& clip) const
{
    const auto range = padClipPaintRange(clip);
    if (!range)
        return std::nullopt;
    // Returns start and end, where the paint range has start and length: 480 and 240 become 480
    // and 720.
    return std::make_pair(range->startTick, range->startTick + range->lengthTicks);
}

void TimelineTrackArea::clampScrollOffsets()
{
    // Takes the same bounds, list width and content height as scrollbarLayout, so the scroll
    // limits and the scrollbars rest on the same measurements. The height is worked out from the
    // rows at each call, so offsets clamped earlier don't account for rows or a height scale
    // changed since.
    clampTimelineScrollOffsets(viewState, getLocalBounds(), trackListWidth,
                               timelineContentHeight(rows, rowHeightScale));
}

std::optional<SelectedTimelineItem> TimelineTrackArea::timelineItemAt(juce::Point<int> position) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    if (auto block = sequenceBlockAt(position))
        return block;
    return arrangementItemAt(position);
}

std::optional<SelectedTimelineItem> TimelineTrackArea::sequenceBlockAt(juce::Point<int> position) const
{
    const auto rects = areaRects();
    // Limits hits to the header strip beside the sidebar: an inner width of 1000 and a sidebar of
    // 200 leave 800 pixels from the canvas's left edge. Without this test, a block scrolled partly
    // out to the left could be hit over the sidebar.
    const juce::Rectangle<int> band(rects.canvas.getX(), 0, rects.innerWidth - rects.sidebarWidth, rects.headerHeight);
    if (!band.contains(position))
        return std::nullopt;
    const auto& model = arrangementViewModel();
    // Runs before the block pointers held in the view model are followed.
    model.checkCurrent();
    const auto ticksPerBar = songTicksPerBar();
    // Walks backwards, so where blocks overlap the one later in the list wins. The clip searches
    // in arrangementItemAt do the same.
    for (auto entry = model.sequenceBlocks.rbegin(); entry != model.sequenceBlocks.rend(); ++entry)
    {
        if (entry->block == nullptr)
            continue;
        const auto rect = timelineSequenceBlockRect(rects.headerBand, viewState, ticksPerBar,
                                                    entry->block->timelineStartTick, entry->block->timelineLengthTicks);
        if (rect.contains(position))
        {
            SelectedTimelineItem item;
            item.kind = TimelineItemKind::sequenceBlock;
            item.sequenceBlockId = entry->block->blockId;
            return item;
        }
    }
    return std::nullopt;
}

// Finds the row under the point first and then searches only that row's clips, since each row type
// has its own list. A point outside the canvas, below no row, or on an empty stretch of a row
// gives nothing.
std::optional<SelectedTimelineItem> TimelineTrackArea::arrangementItemAt(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    if (!canvas.contains(position))
        return std::nullopt;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    if (index < 0)
        return std::nullopt;
    const auto& row = rows[static_cast<std::size_t>(index)];
    const auto rowRect = timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index));
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    const auto ticksPerBar = songTicksPerBar();

    switch (row.type)
    {
        case TimelineRowType::audioTrack:
        {
            const auto lane = model.audioClipsByLane.find(row.audioLaneId);
            if (lane == model.audioClipsByLane.end())
                return std::nullopt;
            for (auto clip = lane->second.rbegin(); clip != lane->second.rend(); ++clip)
            {
                if (*clip == nullptr || !audioClipBounds(canvas, rowRect, **clip).contains(position))
                    continue;
                SelectedTimelineItem item;
                item.kind = TimelineItemKind::audioClip;
                item.audioClipId = (*clip)->audioClipId;
                // Reports the start as shown, which during a preview differs from the clip's
                // stored start. The MIDI and pad branches report the stored start.
                item.startTick = audioClipPaintRange(**clip).startTick;
                return item;
            }
            return std::nullopt;
        }
        case TimelineRowType::instrumentTrack:
        {
            const auto track = model.midiClipsByTrack.find(row.audioTrackId);
            if (track == model.midiClipsByTrack.end())
                return std::nullopt;
            for (auto clip = track->second.rbegin(); clip != track->second.rend(); ++clip)
            {
                if (*clip == nullptr || !midiClipBounds(canvas, rowRect, **clip).contains(position))
                    continue;
                SelectedTimelineItem item;
                item.kind = TimelineItemKind::midiClip;
                item.midiClipId = (*clip)->midiClipId;
                item.startTick = (*clip)->timelineStartTick;
                return item;
            }
            return std::nullopt;
        }
        case TimelineRowType::group:
        case TimelineRowType::padTrack:
        {
            const bool group = row.type == TimelineRowType::group;
            // Only a collapsed group row stands for its pattern instances; an expanded one gives
            // no hit.
            if (group && expandedGroups.count(row.groupId) != 0)
                return std::nullopt;
            const auto* clips = cachedPadClipsForRow(model, row);
            if (clips == nullptr)
                return std::nullopt;
            for (auto clip = clips->rbegin(); clip != clips->rend(); ++clip)
            {
                if (*clip == nullptr)
                    continue;
                // Tests the previewed range, and skips a clip that has none because it is shorter
                // than one tick.
                const auto range = padClipPaintRange(**clip);
                if (!range
                    || !timelinePadClipRect(canvas, rowRect, viewState, ticksPerBar, range->startTick,
                                            range->lengthTicks)
                            .contains(position))
                    continue;
                SelectedTimelineItem item;
                // On a group row a hit on any one clip selects the whole instance, so padClipId is
                // left unset. Block, pattern and stored start identify it, and these are the
                // fields padClipPaintRange compares, so a previewed start here would break that
                // match.
                item.kind = group ? TimelineItemKind::patternInstance : TimelineItemKind::padClip;
                item.sequenceBlockId = (*clip)->sequenceBlockId;
                item.sourcePatternId = (*clip)->sourcePatternId;
                item.startTick = (*clip)->timelineStartTick;
                if (!group)
                    item.padClipId = (*clip)->clipId;
                return item;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<std::uint64_t, juce::Rectangle<int>>>
TimelineTrackArea::instrumentTrackRowAt(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    if (!canvas.contains(position))
        return std::nullopt;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    if (index < 0)
        return std::nullopt;
    const auto& row = rows[static_cast<std::size_t>(index)];
    // An id of zero counts as no track, so such a row is refused even though its type fits.
    if (row.type != TimelineRowType::instrumentTrack || row.audioTrackId == 0)
        return std::nullopt;
    // The rectangle is that of the whole row, not of a clip in it.
    return std::make_pair(row.audioTrackId,
                          timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index)));
}

std::optional<int> TimelineTrackArea::audioTrackRowIndexAt(juce::Point<int> position) const
{
    const auto canvas = canvasBounds();
    // Only x is checked against the canvas; whether y meets a row is left to the row lookup.
    if (position.x < canvas.getX() || position.x >= canvas.getRight())
        return std::nullopt;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    if (index < 0)
        return std::nullopt;
    const auto& row = rows[static_cast<std::size_t>(index)];
    if (row.type != TimelineRowType::audioTrack || row.audioLaneId == 0)
        return std::nullopt;
    // The result counts audio rows only and is not an index into rows. With rows audio, pad,
    // audio, audio, a hit on the last gives 2, not 3. Audio rows without a lane id are not
    // counted.
    int above = 0;
    for (int i = 0; i < index; ++i)
        if (rows[static_cast<std::size_t>(i)].type == TimelineRowType::audioTrack
            && rows[static_cast<std::size_t>(i)].audioLaneId != 0)
            ++above;
    return above;
}

} // namespace nolk::desktop
