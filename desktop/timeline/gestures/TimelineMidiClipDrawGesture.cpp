/*
 * Previews a MIDI clip being drawn and creates it at the release. begin() fixes the anchor tick
 * and clears the selection, follow() rebuilds the range on either side of that anchor from each
 * pointer position, and commit() passes the last range to the arrangement. A range without
 * positive length creates no clip.
 */
#include "desktop/timeline/gestures/TimelineMidiClipDrawGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
std::int64_t midiDrawGridTicks(const TimelineTrackArea& area)
{
    return sequencer::songTimelineGridTicks(area.songTimelineGrid(), area.songTicksPerBar());
}
} // namespace

bool TimelineMidiClipDrawGesture::begin(TimelineTrackArea& area, juce::Point<int> position)
{
    if (area.getAuditionEngine() == nullptr)
        return false;
    const auto row = area.instrumentTrackRowAt(position);
    if (!row)
        return false;
    area.clearCutPreview();
    area.setTimelineSelection({}, {});
    const auto anchor = area.midiClipDrawStartTickForPosition(position);
    const auto end = std::min(anchor + std::max<std::int64_t>(1, midiDrawGridTicks(area)), area.totalSongTicks());
    auto& draw = becomeLive(
        std::make_unique<TimelineMidiClipDrawGesture>(area, anchor, Preview { row->first, row->second, anchor, end }));
    // follow() repaints only when the range changes, so the first one-step preview needs its own
    // repaint.
    draw.repaintAll();
    draw.follow(position);
    area.setMouseCursor(juce::MouseCursor::CrosshairCursor);
    return true;
}

TimelineMidiClipDrawGesture::TimelineMidiClipDrawGesture(TimelineTrackArea& areaToEdit, std::int64_t anchor,
                                                         Preview preview)
    : TimelineTrackAreaGesture(areaToEdit), anchorTick(anchor), state(preview)
{
}

void TimelineMidiClipDrawGesture::follow(juce::Point<int> position)
{
    // At least one tick, so a grid of zero can't collapse the range.
    const auto step = std::max<std::int64_t>(1, midiDrawGridTicks(area));
    const auto songEnd = area.totalSongTicks();
    auto end = area.midiClipDrawEndTickForPosition(position);
    // On the anchor itself the clip grows forward; with the anchor at the song end the clamp
    // leaves it empty.
    if (end == anchorTick)
        end = std::clamp<std::int64_t>(anchorTick + step, 0, songEnd);
    auto range = end < anchorTick ? std::make_pair(end, anchorTick) : std::make_pair(anchorTick, end);
    // A shorter pull is widened to a full step in its direction: with step 24 and anchor 96, an
    // end at 90 gives 72 to 96.
    if (std::abs(end - anchorTick) < step)
        range = end < anchorTick ? std::make_pair(std::max<std::int64_t>(0, anchorTick - step), anchorTick)
                                 : std::make_pair(anchorTick, std::min(anchorTick + step, songEnd));
    if (range.first == state.startTick && range.second == state.endTick)
        return;
    state.startTick = range.first;
    state.endTick = range.second;
    noteInteraction();
    repaintAll();
}

void TimelineMidiClipDrawGesture::commit()
{
    end();
    auto* engine = area.getAuditionEngine();
    if (engine == nullptr || state.trackId == 0 || state.startTick >= state.endTick)
    {
        repaintAll();
        return;
    }
    beginSequencerUndo("Draw MIDI clip on MIDI TRACK " + juce::String(state.trackId));
    // The arrangement takes a length, not an end tick; a returned id of zero is treated as no clip
    // made.
    const auto newId = engine->getSequencerArrangement().createMidiClip(state.trackId, state.startTick,
                                                                        state.endTick - state.startTick);
    if (newId != 0)
    {
        SelectedTimelineItem item;
        item.kind = TimelineItemKind::midiClip;
        item.startTick = state.startTick;
        item.midiClipId = newId;
        area.setTimelineSelection({ item }, item);
        markSequencerStateDirty();
        area.refreshSongPlaybackSnapshotAfterTimelineEdit();
        area.notifyViewChanged();
    }
    // Closes the undo step even when no clip was created.
    finishSequencerUndo();
    repaintAll();
}

void TimelineMidiClipDrawGesture::release(const juce::MouseEvent& event)
{
    follow(event.getPosition());
    commit();
    area.updateTimelineMouseCursor(event.getPosition());
}

void TimelineMidiClipDrawGesture::cancel()
{
    end();
    repaintAll();
}

} // namespace nolk::desktop
