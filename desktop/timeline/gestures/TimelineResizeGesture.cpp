/*
 * Trims, extends or stretches one selected clip by its edge. begin checks the clip and gathers its
 * range, limits and write targets into a Preview, then opens the undo step. While the pointer
 * moves, follow changes nothing but that Preview. On release the range is written once, straight
 * into the arrangement or through a background stretch job. Both release and cancel close the undo
 * step that begin opened.
 */
#include "desktop/timeline/gestures/TimelineResizeGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{

bool TimelineResizeGesture::begin(TimelineTrackArea& area, ResizeEdge edge, juce::ModifierKeys modifiers)
{
    const auto item = area.getSelectedTimelineItem();
    auto* engine = area.getAuditionEngine();
    if (edge == ResizeEdge::none || engine == nullptr)
        return false;
    if (item.isAudioClip() && area.isAudioStretchPending(item.audioClipId))
        return false;
    const auto range = area.selectedItemRange(item);
    const auto source = area.selectedItemSourceRange(item);
    if (!range || !source)
        return false;
    // The shortest length must leave room to move: a source of 240 ticks with a minimum of 240 is
    // refused. MIDI clips are exempt because their limits come from the song below, not from the
    // source.
    const auto minimum = area.minimumResizeLengthTicks(modifiers.isCommandDown());
    if (!item.isMidiClip() && minimum >= source->second - source->first)
        return false;

    Preview preview;
    preview.item = item;
    preview.previewStartTick = range->first;
    preview.previewEndTick = range->second;
    preview.minTick = source->first;
    preview.maxTick = source->second;
    if (item.isMidiClip())
    {
        // A MIDI clip's source grows with its edges.
        preview.minTick = 0;
        preview.maxTick = area.totalSongTicks();
    }
    // Shift counts only at the press, so a drag stays a trim or a stretch to its end; Ctrl is read
    // again on every move.
    preview.stretch = modifiers.isShiftDown() && item.isAudioClip();
    auto targets = area.resizeClipTargetsForItem(item);
    // Without targets the release would have no pad clip to write, so the press is refused before
    // any undo step opens.
    if (item.isPartOfSequenceBlock() && targets.empty())
        return false;
    if (item.isAudioClip())
    {
        const auto& arrangement = engine->getSequencerArrangement();
        const auto* clip = arrangement.findAudioClip(item.audioClipId);
        sequencer::AudioAssetMetadata metadata;
        if (clip == nullptr || !arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata)
            || metadata.sourceLengthSamples <= 0)
            return false;
        // A trim may uncover any part of the file, so the sample window is the whole asset rather
        // than the part now heard.
        preview.firstSourceSample = 0;
        preview.lastSourceSample = metadata.sourceLengthSamples;
        if (preview.stretch)
        {
            // A stretch keeps the samples the clip already plays and changes only the time they
            // fill, so the ticks are bounded by the song and the sample window by the clip.
            preview.minTick = 0;
            preview.maxTick = area.totalSongTicks();
            preview.firstSourceSample = clip->sourceStartSample;
            preview.lastSourceSample = clip->sourceStartSample + clip->sourceLengthSamples;
        }
        if (const auto key = area.waveformKeyForAudioClipId(item.audioClipId); !key.empty())
            area.cancelPendingTilesForAsset(key);
    }
    // Every refusal lies above, so a failed begin leaves neither a live gesture nor an open undo
    // step. Becoming live cancels the previous gesture first, which lets that one close its own
    // step before this one opens.
    auto& resize = becomeLive(std::make_unique<TimelineResizeGesture>(area, edge, preview, std::move(targets)));
    resize.beginSequencerUndo(preview.stretch ? "Stretch timeline audio clip" : "Resize timeline clip");
    resize.noteInteraction();
    return true;
}

// The initial ticks are read from state, so state must stay declared before them in the class.
// They keep the range at the press while state moves on.
TimelineResizeGesture::TimelineResizeGesture(TimelineTrackArea& areaToEdit, ResizeEdge grabbedEdge, Preview preview,
                                             std::vector<TimelineTrackArea::ResizeClipTarget> targets)
    : TimelineTrackAreaGesture(areaToEdit),
      edge(grabbedEdge),
      state(std::move(preview)),
      initialStartTick(state.previewStartTick),
      initialEndTick(state.previewEndTick),
      clipTargets(std::move(targets))
{
}

TimelineGestureActivity TimelineResizeGesture::activity() const noexcept
{
    return state.item.isAudioClip() ? TimelineGestureActivity::audioClipEdit : TimelineGestureActivity::movement;
}

void TimelineResizeGesture::follow(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // The bounds are taken on both sides of the state change, so the repaint covers where the clip
    // was drawn and where it is drawn now.
    const auto before = area.selectedItemBounds(state.item);
    const bool free = modifiers.isCommandDown();
    const auto tick = area.tickForTimelineItemPosition(static_cast<float>(position.x), state.item, free);
    const auto minimum = area.minimumResizeLengthTicks(free);
    // Each move starts again from the range at the press, so the edge not grabbed stays put and
    // errors cannot add up.
    auto start = initialStartTick;
    auto end = initialEndTick;
    if (edge == ResizeEdge::start)
    {
        const auto limit = end - minimum;
        // With the end at 960, a minimum of 240 and minTick 0, a pointer at 900 gives 720. The min
        // and max keep the bounds in order, which std::clamp requires, even when the clip is
        // already shorter than the minimum.
        start = std::clamp(tick, std::min(limit, state.minTick), std::max(limit, state.minTick));
    }
    else
    {
        const auto limit = start + minimum;
        // With the start at 480, a minimum of 240 and maxTick 1920, a pointer at 500 gives 720 and
        // one at 2500 gives 1920.
        end = std::clamp(tick, std::min(limit, state.maxTick), std::max(limit, state.maxTick));
    }
    if (start == state.previewStartTick && end == state.previewEndTick)
        return;
    state.previewStartTick = start;
    state.previewEndTick = end;
    const auto after = area.selectedItemBounds(state.item);
    noteInteraction();
    area.repaintResizePreviewBounds(before, after);
}

void TimelineResizeGesture::release(const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    // The release position and modifiers count too, even when no drag event reported them.
    follow(position, event.mods);
    if (state.stretch)
        startStretch();
    else
        applyToArrangement();
    // Ends before the cursor update, so the resize cursor no longer holds; the object itself stays
    // valid for the calls below.
    end();
    area.updateTimelineMouseCursor(position);
    // A started stretch applies later as its own undo step; this gesture ends here either way.
    finishSequencerUndo();
    repaintAll();
}

void TimelineResizeGesture::cancel()
{
    // Nothing changed yet: only the release writes.
    end();
    finishSequencerUndo();
    repaintAll();
}

bool TimelineResizeGesture::applyToArrangement()
{
    auto* engine = area.getAuditionEngine();
    if (engine == nullptr)
        return false;
    auto& arrangement = engine->getSequencerArrangement();
    const auto s = state.previewStartTick;
    const auto e = state.previewEndTick;
    const auto& item = state.item;
    bool changed = false;
    bool reselect = false;
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
            changed = arrangement.setSequenceBlockTimelineRange(item.sequenceBlockId, s, e);
            break;
        case TimelineItemKind::patternInstance:
        case TimelineItemKind::padClip:
            // The call stands left of the "or" so that it runs for every target; the other way
            // round, the first success would skip the remaining clips.
            for (const auto& target : clipTargets)
                changed = arrangement.setPadClipTimelineRangeWithinSource(target.padClipId, s, e,
                                                                          target.sourceStartTick, target.sourceEndTick)
                          || changed;
            reselect = true;
            break;
        case TimelineItemKind::audioClip:
            changed = arrangement.setAudioClipTimelineRangeWithinSource(item.audioClipId, s, e, state.minTick,
                                                                        state.maxTick, state.firstSourceSample,
                                                                        state.lastSourceSample);
            break;
        case TimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(item.midiClipId))
            {
                // The song tick where the clip's source tick 0 falls. A clip at 1920 that starts
                // 480 into its source has origin 1440; with a source of 1920 ticks its window is
                // 1440 to 3360.
                const auto origin = clip->timelineStartTick - clip->sourceStartTick;
                changed = arrangement.setMidiClipTimelineRangeWithinSource(item.midiClipId, s, e, origin,
                                                                           origin + clip->sourceLengthTicks);
                reselect = true;
            }
            break;
        default: break;
    }
    if (changed && reselect)
    {
        // Pattern instances, pad and MIDI clips are named by their starts.
        auto primary = area.getSelectedTimelineItem();
        // Both the selection and this gesture's own copy take the new start, otherwise they would
        // still name the clip by its old one. Sequence blocks and audio clips are addressed by id
        // here and skip this.
        primary.startTick = s;
        state.item.startTick = s;
        area.setTimelineSelection({ primary }, primary);
    }
    if (!changed)
        return false;
    // A resize leaves clips on their rows, so the rows are not rebuilt.
    publishEdit(false);
    return true;
}

bool TimelineResizeGesture::startStretch()
{
    if (area.getAuditionEngine() == nullptr || !state.item.isAudioClip())
        return false;
    const auto s = state.previewStartTick;
    const auto e = state.previewEndTick;
    // An edge back at its press position starts no job, nor does an empty range.
    if (s >= e || (s == initialStartTick && e == initialEndTick))
        return false;
    // The job takes a start and a length: 960 to 2880 is passed as 960 and 1920. The last two
    // zeros are the bend's ticks, and this is no bend.
    return startAudioStretchJob(state.item.audioClipId, false, "Stretch timeline audio clip", s, e - s, 0, 0);
}

} // namespace nolk::desktop
