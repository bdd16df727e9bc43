/*
 * Turns a press, drag and release on an audio clip into one request for a background stretch.
 * begin() fixes the anchor and the tail length, follow() moves only the target, and commit()
 * derives the new clip length from target and tail. Nothing here writes the clip itself, so
 * cancel() has no clip data to restore.
 */
#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <limits>

namespace nolk::desktop
{

bool TimelineAudioBendGesture::begin(TimelineTrackArea& area, juce::Point<float> position,
                                     juce::ModifierKeys modifiers)
{
    const auto* engine = area.getAuditionEngine();
    if (engine == nullptr)
        return false;
    const auto point = position.roundToInt();
    // A sequence block under the pointer wins over an arrangement item.
    auto item = area.sequenceBlockAt(point);
    if (!item)
        item = area.arrangementItemAt(point);
    if (!item || !item->isAudioClip())
        return false;
    if (area.isAudioStretchPending(item->audioClipId))
    {
        if (area.onShowMessage)
            area.onShowMessage("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP.");
        return false;
    }
    const auto* clip = engine->getSequencerArrangement().findAudioClip(item->audioClipId);
    if (clip == nullptr || clip->timelineLengthTicks <= 0 || clip->sourceLengthSamples <= 0)
        return false;

    std::int64_t tick = 0;
    std::optional<std::int64_t> sample;
    if (modifiers.isCommandDown())
    {
        tick = area.tickForTimelineItemPosition(position.x, *item, true);
        sample = area.audioClipSourceSampleAtPosition(*clip, tick, position);
    }
    else
    {
        const auto grid = sequencer::songTimelineGridTicks(area.songTimelineGrid(), area.songTicksPerBar());
        tick = area.tickForTimelineItemPosition(position.x, *item, false);
        // On a grid only a line strictly inside the clip can anchor, even where the pointer
        // itself lies inside.
        sample = grid > 0 ? area.audioClipSourceSampleAtTick(*clip, tick)
                          : area.audioClipSourceSampleAtPosition(*clip, tick, position);
    }
    if (!sample)
        return false;

    Preview preview;
    preview.item = *item;
    preview.clipStartTick = clip->timelineStartTick;
    preview.anchorTick = preview.targetTick = tick;
    // The tail keeps this length throughout the drag. A clip starting at tick 960 with length
    // 3840, grabbed at 1920, has a tail of 960 + 3840 - 1920 = 2880.
    preview.tailTicks = clip->timelineStartTick + clip->timelineLengthTicks - tick;
    preview.anchorSourceSample = *sample;
    auto& bend = becomeLive(std::make_unique<TimelineAudioBendGesture>(area, preview));
    if (const auto key = area.waveformKeyForAudioClipId(item->audioClipId); !key.empty())
        area.cancelPendingTilesForAsset(key);
    area.setTimelineSelection({ *item }, *item);
    area.setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
    bend.noteInteraction();
    bend.repaintAll();
    return true;
}

TimelineAudioBendGesture::TimelineAudioBendGesture(TimelineTrackArea& areaToEdit, Preview preview)
    : TimelineTrackAreaGesture(areaToEdit), state(std::move(preview))
{
}

void TimelineAudioBendGesture::follow(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // Measured before and again after the target changes, so that the repaint covers both extents.
    const auto before = area.selectedItemBounds(state.item);
    auto tick = area.tickForTimelineItemPosition(position.x, state.item, modifiers.isCommandDown());
    const auto songEnd = area.totalSongTicks();
    const auto low = state.clipStartTick;
    // With a tail of 2880 and a song of 7680 ticks the target stops at 4800. A tail as long as the
    // song or longer leaves no room, and the inner max below keeps the upper bound from falling
    // under the clip's start.
    const auto high = state.tailTicks < songEnd ? songEnd - state.tailTicks : low;
    tick = std::max(low, std::min(tick, std::max(low, high)));
    if (tick == state.targetTick)
        return;
    state.targetTick = tick;
    // Compared with the anchor, not the last target: dragging back to the start leaves nothing to
    // commit.
    state.changed = tick != state.anchorTick;
    const auto after = area.selectedItemBounds(state.item);
    noteInteraction();
    area.repaintResizePreviewBounds(before, after);
    repaintOverlays();
}

bool TimelineAudioBendGesture::commit()
{
    if (area.getAuditionEngine() == nullptr || !state.item.isAudioClip() || !state.changed)
        return false;
    // For a clip starting at 960 and a target of 2880 the head is 1920; with a tail of 2880 the
    // new length is 4800.
    const auto head = std::max<std::int64_t>(0, state.targetTick - state.clipStartTick);
    // Tested by subtraction, because the sum itself could overflow. A zero sum, from an anchor at
    // the clip's end dragged to its start, would leave a clip without length.
    if (head > std::numeric_limits<std::int64_t>::max() - state.tailTicks || head + state.tailTicks <= 0)
        return false;
    const auto clipId = state.item.audioClipId;
    return startAudioStretchJob(clipId, true,
                                "Bend AUDIO CLIP " + juce::String(clipId) + " from tick " + juce::String(state.anchorTick)
                                    + " to " + juce::String(state.targetTick),
                                state.clipStartTick, head + state.tailTicks, state.anchorTick, state.targetTick);
}

void TimelineAudioBendGesture::release(const juce::MouseEvent& event)
{
    // The bend's undo step is taken when its result is applied, not here.
    follow(event.position, event.mods);
    // Uses the previewed target, so it comes before end(); the gesture ends whether or not a job
    // started.
    commit();
    end();
    area.updateTimelineMouseCursor(event.getPosition());
    repaintAll();
}

void TimelineAudioBendGesture::cancel()
{
    end();
    repaintAll();
}

} // namespace nolk::desktop
