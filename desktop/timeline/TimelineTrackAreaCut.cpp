/*
 * Decides where the cut tool would divide the timeline item under the pointer, keeps that answer
 * for the overlay to paint, and carries out the split. Hovering and clicking both go through
 * cutPreviewForPosition, but a click computes a fresh answer instead of using the stored
 * cutPreview, so its own position and modifiers count. An audio clip needs a source sample as well
 * as a tick, while the other kinds are split by tick alone. The stored preview changes through
 * updateCutPreview and clearCutPreview, which also request the repaint of the overlay.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineEditArithmetic.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

// The CUT tool: where the hovered item would split (snapped, or under the pointer with Shift),
// the line that shows it, and the split itself as one undo step. Also the source sample under
// a tick or a pixel of an audio clip, which the bend shares.
namespace nolk::desktop
{

std::optional<std::int64_t> TimelineTrackArea::audioClipSourceSampleAtTick(const sequencer::AudioClip& clip,
                                                                          std::int64_t tick) const
{
    const auto offset = timelineSourceSampleOffset(tick - clip.timelineStartTick, clip.timelineLengthTicks,
                                                   clip.sourceLengthSamples);
    if (!offset)
        return std::nullopt;
    // The helper's offset counts from the start of the clip's own source range, so the range's
    // start is added: with sourceStartSample 1000 and an offset of 500 the cut is at sample 1500.
    return clip.sourceStartSample + *offset;
}

// Runs the painting backwards: the pointer's share of the painted width becomes the same share of
// the mapped source range. The tick only decides whether a cut is allowed; the sample comes from
// position.x. With 48000 mapped samples starting at 1000 and painted 200 pixels wide, a pointer 50
// pixels in gives 0.25, so 12000 + 1000 = 13000.
std::optional<std::int64_t> TimelineTrackArea::audioClipSourceSampleAtPosition(const sequencer::AudioClip& clip,
                                                                               std::int64_t tick,
                                                                               juce::Point<float> position) const
{
    const auto length = clip.timelineLengthTicks;
    const auto sourceLength = clip.sourceLengthSamples;
    // Both edges are excluded, because a cut exactly on one would leave a part with no length.
    if (length <= 0 || sourceLength <= 0 || tick <= clip.timelineStartTick || tick >= clip.timelineStartTick + length)
        return std::nullopt;
    const auto range = audioClipPaintRange(clip);
    if (range.mappedLengthTicks <= 0 || range.mappedSourceLengthSamples <= 0)
        return std::nullopt;
    const auto ticksPerBar = static_cast<double>(songTicksPerBar());
    // A very short clip at a low zoom can round to zero pixels. It then has no position to read,
    // and the division below would have a zero divisor.
    const auto width = std::lround(viewState.pixelsPerBar * static_cast<double>(range.mappedLengthTicks) / ticksPerBar);
    if (width <= 0)
        return std::nullopt;
    const auto left = std::lround(canvasBounds().getX()
                                  + viewState.pixelsPerBar * static_cast<double>(range.mappedStartTick) / ticksPerBar
                                  - viewState.scrollX);
    const double fraction = std::clamp((position.x - static_cast<double>(left)) / static_cast<double>(width), 0.0, 1.0);
    const auto sample = std::llround(static_cast<double>(range.mappedSourceLengthSamples) * fraction)
                        + range.mappedSourceStartSample;
    // The mapped range can differ from the clip's own range, so the sample is checked against the
    // clip again. For a start of 1000 and a length of 10, samples 1001 to 1009 pass, which leaves
    // at least one sample on each side.
    if (sample <= clip.sourceStartSample || sample >= clip.sourceStartSample + sourceLength)
        return std::nullopt;
    return static_cast<std::int64_t>(sample);
}

// An empty result means no cut here: no engine, a pointer outside the content, no item, or a tick
// or sample that is not inside the item. For audio clips the result also carries the sample to
// split at, so the click does not have to derive it again from the tick.
std::optional<TimelineTrackArea::TimelineCutPreview>
TimelineTrackArea::cutPreviewForPosition(juce::Point<float> position, juce::ModifierKeys modifiers) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto point = position.roundToInt();
    if (!timelineContentBounds().contains(point))
        return std::nullopt;
    // Sequence blocks are asked first, so a block wins over an arrangement item at the same point.
    auto item = sequenceBlockAt(point);
    if (!item)
        item = arrangementItemAt(point);
    if (!item)
        return std::nullopt;
    const bool shift = modifiers.isShiftDown();
    // A grid whose step is below one tick cannot snap, so it counts as free even without Shift,
    // and the audio sample is then read from the pixel.
    const bool free = shift || sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar()) < 1;
    TimelineCutPreview preview;
    preview.item = *item;
    preview.cutTick = tickForTimelineItemPosition(position.x, *item, shift);
    if (item->isAudioClip())
    {
        // While a clip has an entry in audioStretchPreviews it cannot be cut;
        // canCutTimelineItemAtTick applies the same rule.
        if (audioStretchPreviews.count(item->audioClipId) != 0)
            return std::nullopt;
        const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(item->audioClipId);
        if (clip == nullptr)
            return std::nullopt;
        const auto sample = free ? audioClipSourceSampleAtPosition(*clip, preview.cutTick, position)
                                 : audioClipSourceSampleAtTick(*clip, preview.cutTick);
        if (!sample)
            return std::nullopt;
        preview.sourceSample = *sample;
        preview.hasSourceSample = true;
        preview.pointerX = free ? position.x : 0.0f;
        preview.followsPointer = free;
        return preview;
    }
    if (!canCutTimelineItemAtTick(*item, preview.cutTick))
        return std::nullopt;
    return preview;
}

// With another tool active the new answer is empty, so the same path also removes a line left over
// from the cut tool.
void TimelineTrackArea::updateCutPreview(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const auto next = viewState.tool == TimelineEditTool::CUT ? cutPreviewForPosition(position, modifiers)
                                                                : std::nullopt;
    // Free previews are compared by the whole pixel they draw at: 120.2 and 120.4 both give 120. A
    // snapped preview gives no value, so a change between snapped and free counts as a difference.
    const auto drawnX = [](const TimelineCutPreview& preview) -> std::optional<int> {
        if (!preview.followsPointer)
            return std::nullopt;
        return juce::roundToInt(preview.pointerX);
    };
    if (!next && !cutPreview)
        return;
    // Pointer moves that change nothing visible or cuttable stop here, which avoids a repaint of
    // the whole overlay on each move.
    if (next && cutPreview && next->cutTick == cutPreview->cutTick
        && next->hasSourceSample == cutPreview->hasSourceSample
        && (!next->hasSourceSample || next->sourceSample == cutPreview->sourceSample)
        && drawnX(*next) == drawnX(*cutPreview) && sameTimelineItem(next->item, cutPreview->item))
        return;
    cutPreview = next;
    requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

void TimelineTrackArea::clearCutPreview()
{
    if (!cutPreview)
        return;
    cutPreview.reset();
    requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
}

bool TimelineTrackArea::canCutTimelineItemAtTick(const SelectedTimelineItem& item, std::int64_t tick) const
{
    if (auditionEngine == nullptr)
        return false;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    // Strictly inside: an item at tick 960 with length 480 can be cut from 961 to 1439, but not at
    // 960 or 1440.
    const auto inside = [tick](std::int64_t start, std::int64_t length) { return start < tick && tick < start + length; };
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
        {
            const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId);
            return block != nullptr && inside(block->timelineStartTick, block->timelineLengthTicks);
        }
        // One pad clip that the tick crosses is enough; the split then tries each clip of the
        // instance.
        case TimelineItemKind::patternInstance:
            for (const auto id : clipIdsForPatternInstance(item))
                if (const auto* clip = arrangement.findPadClip(id);
                    clip != nullptr && inside(clip->timelineStartTick, clip->timelineLengthTicks))
                    return true;
            return false;
        case TimelineItemKind::padClip:
        {
            const auto* clip = arrangement.findPadClip(item.padClipId);
            return clip != nullptr && inside(clip->timelineStartTick, clip->timelineLengthTicks);
        }
        case TimelineItemKind::audioClip:
        {
            if (audioStretchPreviews.count(item.audioClipId) != 0)
                return false;
            const auto* clip = arrangement.findAudioClip(item.audioClipId);
            // Uses the same helper and arguments as audioClipSourceSampleAtTick, so a yes here
            // means that the split can find its sample.
            return clip != nullptr
                   && timelineSourceSampleOffset(tick - clip->timelineStartTick, clip->timelineLengthTicks,
                                                 clip->sourceLengthSamples)
                          .has_value();
        }
        case TimelineItemKind::midiClip:
        {
            const auto* clip = arrangement.findMidiClip(item.midiClipId);
            return clip != nullptr && inside(clip->timelineStartTick, clip->timelineLengthTicks);
        }
        default: return false;
    }
}

// Makes the edit only. Opening the undo gesture and publishing the change are left to the caller,
// and the id of the new part is dropped.
bool TimelineTrackArea::splitTimelineItemAtTick(const SelectedTimelineItem& item, std::int64_t tick)
{
    if (auditionEngine == nullptr)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto& patterns = auditionEngine->sequencerPatternEngine();
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
        {
            std::uint64_t newId = 0;
            return arrangement.splitSequenceBlockAtTick(patterns, item.sequenceBlockId, tick, newId);
        }
        case TimelineItemKind::patternInstance:
        {
            bool split = false;
            for (const auto id : clipIdsForPatternInstance(item))
            {
                std::uint64_t newId = 0;
                // The |= keeps the loop going after a success, so the remaining clips are tried
                // too, and one successful split is enough to report a change.
                split |= arrangement.splitPadClipAtTick(patterns, id, tick, newId);
            }
            return split;
        }
        case TimelineItemKind::padClip:
        {
            std::uint64_t newId = 0;
            return arrangement.splitPadClipAtTick(patterns, item.padClipId, tick, newId);
        }
        case TimelineItemKind::audioClip:
        {
            const auto* clip = arrangement.findAudioClip(item.audioClipId);
            if (clip == nullptr)
                return false;
            const auto sample = audioClipSourceSampleAtTick(*clip, tick);
            std::uint64_t newId = 0;
            return sample && arrangement.splitAudioClipAtPosition(item.audioClipId, tick, *sample, newId);
        }
        case TimelineItemKind::midiClip:
        {
            std::uint64_t newId = 0;
            return arrangement.splitMidiClipAtTick(item.midiClipId, tick, newId);
        }
        default: return false;
    }
}

bool TimelineTrackArea::tryCutAtPosition(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const auto preview = cutPreviewForPosition(position, modifiers);
    if (!preview)
        return false;
    // Nothing returns between here and finishSequencerUndoGesture, so the gesture is closed even
    // when the split is refused. Keep it that way when adding a new exit.
    beginSequencerUndoGesture("Split timeline clip");
    bool split = false;
    // Passes on the sample found from the pointer. Going through splitTimelineItemAtTick would
    // derive it from the tick and lose the exact place of a free cut.
    if (preview->item.isAudioClip() && preview->hasSourceSample)
    {
        std::uint64_t newId = 0;
        split = auditionEngine->getSequencerArrangement().splitAudioClipAtPosition(
            preview->item.audioClipId, preview->cutTick, preview->sourceSample, newId);
    }
    else
        split = splitTimelineItemAtTick(preview->item, preview->cutTick);
    if (split)
    {
        clearCutPreview();
        publishTimelineEdit(false);
    }
    finishSequencerUndoGesture();
    return split;
}

void TimelineTrackArea::drawCutPreview(juce::Graphics& g, juce::Rectangle<int>)
{
    // The tool is checked again because it can change while a preview is still stored.
    if (!cutPreview || viewState.tool != TimelineEditTool::CUT)
        return;
    const auto bounds = selectedItemBounds(cutPreview->item);
    if (!bounds || bounds->getWidth() <= 0 || bounds->getHeight() <= 0)
        return;
    // A snapped line is placed from its tick at paint time, so it follows zoom and scroll. With
    // the canvas at 200, 100 pixels per bar, 3840 ticks per bar and scrollX 30, tick 1920 is drawn
    // at 200 + 50 - 30 = 220.
    const double x = cutPreview->followsPointer
                         ? static_cast<double>(cutPreview->pointerX)
                         : canvasBounds().getX()
                               + viewState.pixelsPerBar * static_cast<double>(cutPreview->cutTick)
                                     / static_cast<double>(songTicksPerBar())
                               - viewState.scrollX;
    const int X = static_cast<int>(std::lround(x));
    if (X < bounds->getX() || X >= bounds->getRight())
        return;
    // Restores the clip region on return, so the narrowing below does not reach later painting.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(timelineContentBounds());
    const auto top = static_cast<float>(bounds->getY());
    const auto height = static_cast<float>(bounds->getHeight());
    // A three pixel band in the background colour goes under the one pixel accent line to set it
    // off from the clip. At X 220 they cover 218.5 to 221.5 and 219.5 to 220.5.
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBackground).withAlpha(0.66f));
    g.fillRect(juce::Rectangle<float>(static_cast<float>(X) - 1.5f, top, 3.0f, height));
    g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.96f));
    g.fillRect(juce::Rectangle<float>(static_cast<float>(X) - 0.5f, top, 1.0f, height));
}

} // namespace nolk::desktop
