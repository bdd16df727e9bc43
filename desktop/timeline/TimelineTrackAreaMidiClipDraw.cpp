#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

// The DRAW tool: a drag on an instrument track row draws an empty MIDI clip over whole grid
// steps, one end on the grid line at the press; the release creates it as one undo step.
namespace nolk::desktop
{

std::int64_t TimelineTrackArea::midiClipDrawStartTickForPosition(juce::Point<int> position) const
{
    auto tick = rawCanvasTickForPosition(position);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar());
    if (grid > 0)
        tick -= ((tick % grid) + grid) % grid;
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

std::int64_t TimelineTrackArea::midiClipDrawEndTickForPosition(juce::Point<int> position) const
{
    auto tick = rawCanvasTickForPosition(position);
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar());
    if (grid > 0)
    {
        const auto shifted = tick + grid / 2;
        tick = shifted - ((shifted % grid) + grid) % grid;
    }
    return std::clamp<std::int64_t>(tick, 0, totalSongTicks());
}

bool TimelineTrackArea::beginMidiClipDrawDrag(juce::Point<int> position)
{
    midiClipDraw = {};
    if (auditionEngine == nullptr)
        return false;
    const auto row = instrumentTrackRowAt(position);
    if (!row)
        return false;
    clearCutPreview();
    setTimelineSelection({}, {});
    requestFullRepaint();
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar());
    midiClipDraw.active = true;
    midiClipDraw.trackId = row->first;
    midiClipDraw.row = row->second;
    midiClipDraw.anchorTick = midiClipDraw.startTick = midiClipDrawStartTickForPosition(position);
    midiClipDraw.endTick = std::min(midiClipDraw.anchorTick + std::max<std::int64_t>(1, grid), totalSongTicks());
    updateMidiClipDrawRange(position);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    return true;
}

void TimelineTrackArea::updateMidiClipDrawRange(juce::Point<int> position)
{
    if (!midiClipDraw.active)
        return;
    const auto step = std::max<std::int64_t>(1, sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar()));
    const auto songEnd = totalSongTicks();
    const auto anchor = midiClipDraw.anchorTick;
    auto end = midiClipDrawEndTickForPosition(position);
    if (end == anchor)
        end = std::clamp<std::int64_t>(anchor + step, 0, songEnd);
    auto range = end < anchor ? std::make_pair(end, anchor) : std::make_pair(anchor, end);
    if (std::abs(end - anchor) < step)
        range = end < anchor ? std::make_pair(std::max<std::int64_t>(0, anchor - step), anchor)
                             : std::make_pair(anchor, std::min(anchor + step, songEnd));
    if (range.first == midiClipDraw.startTick && range.second == midiClipDraw.endTick)
        return;
    midiClipDraw.startTick = range.first;
    midiClipDraw.endTick = range.second;
    recordInteraction();
    requestFullRepaint();
}

void TimelineTrackArea::commitMidiClipDrawDrag()
{
    const auto draw = midiClipDraw;
    midiClipDraw = {};
    if (auditionEngine == nullptr || !draw.active || draw.trackId == 0 || draw.startTick >= draw.endTick)
    {
        requestFullRepaint();
        return;
    }
    beginSequencerUndoGesture("Draw MIDI clip on MIDI TRACK " + juce::String(draw.trackId));
    const auto newId = auditionEngine->getSequencerArrangement().createMidiClip(draw.trackId, draw.startTick,
                                                                                draw.endTick - draw.startTick);
    if (newId != 0)
    {
        SelectedTimelineItem item;
        item.kind = 5;
        item.startTick = draw.startTick;
        item.midiClipId = newId;
        setTimelineSelection({ item }, item);
        runtime::EngineSessionSequencer sequencer(*auditionEngine);
        session.markSequencerStateDirty(sequencer, false);
        refreshSongPlaybackSnapshotAfterTimelineEdit();
        notifyViewChanged();
    }
    finishSequencerUndoGesture();
    requestFullRepaint();
}

} // namespace nolk::desktop
