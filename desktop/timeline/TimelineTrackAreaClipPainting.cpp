/*
 * Paints the clips of the timeline canvas in separate passes for pad, audio, MIDI, live recording
 * and dropped pattern clips. The row-based passes walk the rows on the canvas, look up each row's
 * clips or take and hand them to a method that works out the pixel bounds and draws body, content
 * and overlays in that order. A running gesture supplies preview values that replace the stored
 * ones, so a drag is visible before the arrangement changes. Positions come from ticks through
 * tickX and tickWidth, which keeps clips and their contents aligned.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "desktop/timeline/TimelineCanvasRows.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragCard.h"
#include "desktop/timeline/gestures/TimelineAudioFadeGesture.h"
#include "desktop/timeline/gestures/TimelineAudioGainGesture.h"
#include "desktop/timeline/gestures/TimelineMidiClipDrawGesture.h"
#include "desktop/timeline/gestures/TimelineMoveGesture.h"
#include "desktop/timeline/gestures/TimelineResizeGesture.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

// The clips of the canvas: pad clips on group and pad rows, audio clips on audio lanes, MIDI
// clips on instrument tracks, the DRAW preview and the pattern drop card. In automation view
// they fade to a quarter so the lanes above them stand out.
namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;

// Moves each side inwards by the inset. With 0.5 a one pixel line falls on pixel centres and stays
// sharp; 1.5 places a second ring inside the first. A rectangle at 10, 20 of 100 by 30 becomes
// 10.5, 20.5 of 99 by 29.
juce::Rectangle<float> outline(juce::Rectangle<int> r, float inset)
{
    return { static_cast<float>(r.getX()) + inset, static_cast<float>(r.getY()) + inset,
             static_cast<float>(r.getWidth()) - 2.0f * inset, static_cast<float>(r.getHeight()) - 2.0f * inset };
}

// Clips the graphics to the canvas and, in automation view, draws at a quarter opacity; undone
// when it goes out of scope.
class ClipPass
{
public:
    // The graphics state is saved in the initialiser list, so it is taken before the body narrows
    // the clip region, and the narrowing is undone with it.
    ClipPass(juce::Graphics& graphics, juce::Rectangle<int> canvas, bool faded) : g(graphics), saved(graphics), layered(faded)
    {
        g.reduceClipRegion(canvas);
        if (layered)
            g.beginTransparencyLayer(0.25f);
    }
    // This body runs before the members are destroyed, so the transparency layer is ended first
    // and the saved state restored afterwards. The two have to nest in this order.
    ~ClipPass()
    {
        if (layered)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    juce::Graphics::ScopedSaveState saved;
    // Remembers whether a layer was begun, so that the end call is made exactly when there was a
    // begin call.
    bool layered;
};
} // namespace

// A collapsed group shows the clips of its pads together on the group row, while an expanded one
// leaves them to the pad rows. Either way drawPadClip does the drawing; groupRow switches its
// layout and colours.
void TimelineTrackArea::drawArrangementPadClips(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (auditionEngine == nullptr)
        return;
    ClipPass pass(g, canvas, viewState.automationMode);
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        const bool groupRow = row.type == TimelineRowType::group;
        if (!groupRow && row.type != TimelineRowType::padTrack)
            return;
        // An expanded group's pads have rows of their own.
        if (groupRow && expandedGroups.count(row.groupId) != 0)
            return;
        const auto* clips = cachedPadClipsForRow(model, row);
        if (clips == nullptr)
            return;
        for (const auto* clip : *clips)
        {
            if (clip == nullptr)
                continue;
            // Rebuilds the key under which the selection would hold this clip. On a group row it
            // names the pattern instance and leaves padClipId unset, because there the instance is
            // what gets selected, not one pad's clip.
            SelectedTimelineItem item;
            item.kind = groupRow ? TimelineItemKind::patternInstance : TimelineItemKind::padClip;
            item.sequenceBlockId = clip->sequenceBlockId;
            item.sourcePatternId = clip->sourcePatternId;
            item.startTick = clip->timelineStartTick;
            if (!groupRow)
                item.padClipId = clip->clipId;
            const auto label = model.padClipLabels.find(clip->clipId);
            // A clip without an entry passes a null lane list, which drawPadClipEvents draws as a
            // single lane.
            const auto lanes = model.patternInstancePadIndices.find(clip->clipId);
            drawPadClip(g, canvas, rowRect, *clip,
                        label != model.padClipLabels.end() ? juce::String(label->second) : juce::String("PATTERN"),
                        lanes != model.patternInstancePadIndices.end() ? &lanes->second : nullptr, groupRow,
                        isTimelineItemSelected(item));
        }
    });
}

// Draws nothing when the clip has no paint range or the row is lower than 12 pixels, where the
// margins would leave no useful height.
void TimelineTrackArea::drawPadClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                                    const sequencer::PadClip& clip, const juce::String& label,
                                    const std::vector<std::int32_t>* lanes, bool isGroupRow, bool selected)
{
    const auto range = padClipPaintRange(clip);
    if (!range || rowRect.getHeight() < 12)
        return;
    const int x = tickX(canvas, static_cast<double>(range->startTick));
    const int rawWidth = tickWidth(range->lengthTicks);
    // A very short clip is widened to 8 pixels to stay visible. rawWidth keeps the real width,
    // which the label test below needs.
    const juce::Rectangle<int> rect(x, rowRect.getY() + 3, std::max(8, rawWidth), rowRect.getHeight() - 6);
    // The canvas test drops clips scrolled out of view; the second test drops those outside the
    // region being repainted, which saves walking their events.
    if (!rect.intersects(canvas) || !rect.intersects(g.getClipBounds()))
        return;
    const auto colour = colourForPadClip(clip.globalPadIndex, isGroupRow);
    g.setColour(colour.withAlpha(isGroupRow ? 0.18f : 0.24f));
    g.fillRoundedRectangle(rect.toFloat(), 2.0f);
    g.setColour(colour.withAlpha(0.88f));
    g.drawRoundedRectangle(outline(rect, 0.5f), 2.0f, 0.9f);
    if (selected)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.96f));
        g.drawRoundedRectangle(outline(rect, 1.5f), 1.75f, 1.4f);
    }
    if (!isGroupRow && rawWidth >= 59)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.88f));
        drawLeftSpacedText(g, label,
                           { rect.getX() + 7, rowRect.getY() + 4, rect.getWidth() - 14,
                             std::min(rowRect.getHeight() - 8, 11) },
                           monoFont(9.0f, 1), 1.0f);
    }
    // Top and bottom margin of the event area inside the body. On a 40 pixel pad row the body is
    // 34 high, and 5 pixels on each side leave 24 for the markers.
    const int m = isGroupRow ? 3 : 5;
    drawPadClipEvents(g, canvas, { rect.getX(), rect.getY() + m, rect.getWidth(), std::max(0, rect.getHeight() - 2 * m) },
                      clip, lanes, isGroupRow, *range);
}

// Draws each event as a small bar on one horizontal line. On a group row the height is divided
// among the pads of the pattern instance, so that clips drawn over each other in the same place
// keep their markers apart.
void TimelineTrackArea::drawPadClipEvents(juce::Graphics& g, juce::Rectangle<int> canvas,
                                          juce::Rectangle<int> eventsRect, const sequencer::PadClip& clip,
                                          const std::vector<std::int32_t>* lanes, bool isGroupRow,
                                          const PadClipPaintRange& range)
{
    if (auditionEngine == nullptr || eventsRect.getHeight() < 4 || range.lengthTicks <= 0)
        return;
    // A pad row uses one lane in the middle. A group row takes the lane from the pad's position in
    // the list, and a pad that isn't listed falls back to the first lane.
    int laneCount = 1;
    int laneIndex = 0;
    if (isGroupRow)
    {
        laneCount = lanes != nullptr ? static_cast<int>(lanes->size()) : 0;
        if (lanes != nullptr)
            if (const auto found = std::find(lanes->begin(), lanes->end(), static_cast<std::int32_t>(clip.globalPadIndex));
                found != lanes->end())
                laneIndex = static_cast<int>(found - lanes->begin());
    }
    // For a group row 28 pixels high with 4 lanes, a lane is 7 high and the marker 4. Lane 2 has
    // its centre at 17.5, rounded to 18, so its marker starts 16 pixels below the top. The lower
    // bound of 1 avoids a division by zero when there are no lanes.
    const double laneHeight = static_cast<double>(eventsRect.getHeight()) / std::max(1, laneCount);
    const int markerHeight = std::clamp(static_cast<int>(std::lround(laneHeight * (isGroupRow ? 0.54 : 0.42))), 2,
                                        isGroupRow ? 8 : 5);
    const int markerY = eventsRect.getY() + static_cast<int>(std::lround(laneHeight * 0.5 + laneIndex * laneHeight))
                        - markerHeight / 2;

    juce::Graphics::ScopedSaveState saved(g);
    const int rangeX = tickX(canvas, static_cast<double>(range.startTick));
    // Narrows the drawing to the real tick range, since the body may have been widened to 8
    // pixels. The vertical bounds are taken over from the present clip region, so only the
    // horizontal extent changes.
    g.reduceClipRegion(rangeX, g.getClipBounds().getY(), std::max(1, tickWidth(range.lengthTicks)),
                       g.getClipBounds().getHeight());
    g.setColour(theme.colour(Role::primaryText).withAlpha(isGroupRow ? 0.58f : 0.78f));

    const auto& patterns = auditionEngine->sequencerPatternEngine();
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    // Length after which the content repeats; 0 means that each event is placed once. It is set
    // only for a linked phrase whose source pattern is found.
    std::int64_t loop = 0;
    if (clip.contentKind == sequencer::PadClipContentKind::linkedPatternPhrase)
        if (const auto* pattern = patterns.findPattern(clip.sourcePatternId))
            loop = sequencer::patternMetrics(*pattern).lengthTicks;

    // Takes an offset from the start of the painted range and trims the event at both ends of it.
    // An event that lies fully outside is dropped by the empty test.
    const auto drawAt = [&](std::int64_t offset, std::int64_t length) {
        const auto begin = std::max<std::int64_t>(offset, 0);
        const auto end = std::min<std::int64_t>(offset + length, range.lengthTicks);
        if (end <= begin)
            return;
        const int x1 = tickX(canvas, static_cast<double>(range.startTick + begin));
        const int x2 = tickX(canvas, static_cast<double>(range.startTick + end));
        // Both ends are converted to pixels and then subtracted, so neighbouring events meet
        // without rounding gaps. One pixel is left free after a marker, two when it spans more
        // than 6: a distance of 5 draws 4, a distance of 10 draws 8, and anything up to 2 draws 1.
        const int d = x2 - x1;
        int width = 1;
        if (d >= 2)
        {
            width = d - 1 - (d > 6 ? 1 : 0);
            if (width < 2)
                width = 1;
        }
        g.fillRect(x1, markerY, width, markerHeight);
    };

    const int count = arrangement.getEffectivePadClipEventCount(patterns, clip.clipId);
    for (int index = 0; index < count; ++index)
    {
        sequencer::PadEvent event;
        if (!arrangement.getEffectivePadClipEventAt(patterns, clip.clipId, index, event) || event.lengthTicks <= 0)
            continue;
        if (loop <= 0)
        {
            drawAt(event.startTick - range.sourceStartTick, event.lengthTicks);
            continue;
        }
        // Events outside the pattern's length are not part of the loop and are skipped.
        if (event.startTick < 0 || event.startTick >= loop)
            continue;
        // The remainder keeps the sign of the dividend, hence the correction. With a loop of 384,
        // a source start of 100 and an event at 48, the remainder is -52 and becomes 332. In a
        // range of 800 ticks the event is then drawn at 332 and 716.
        auto offset = (event.startTick - range.sourceStartTick) % loop;
        if (offset < 0)
            offset += loop;
        for (; offset < range.lengthTicks; offset += loop)
            drawAt(offset, event.lengthTicks);
    }
}

// First settles which lane each clip is shown on, then draws row by row. That way a clip being
// dragged to another lane leaves its stored lane and appears on the new one, without any change to
// the arrangement.
void TimelineTrackArea::drawArrangementAudioClips(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (auditionEngine == nullptr)
        return;
    ClipPass pass(g, canvas, viewState.automationMode);
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    beginWaveformPaint(canvas);

    // Lists the lanes of all rows, not just those on the canvas, because the drag counts in lane
    // positions and may come from or lead to a row that is scrolled away.
    std::vector<std::uint64_t> laneOrder;
    for (const auto& row : rows)
        if (row.type == TimelineRowType::audioTrack && row.audioLaneId != 0)
            laneOrder.push_back(row.audioLaneId);
    // A clip moved by a running drag shows on the lane the drag points at, when that lane exists.
    const auto* move = gesturePreview<TimelineMoveGesture>();
    const auto targetLane = [&](const sequencer::AudioClip& clip) {
        if (move == nullptr)
            return clip.audioLaneId;
        for (const auto& moved : move->items)
            if (moved.item.isAudioClip() && moved.item.audioClipId == clip.audioClipId)
            {
                // With three lanes, a clip from position 1 and a delta of 1 lands on position 2.
                // From position 2 the same delta gives 3, which doesn't exist, so the clip stays
                // on its own lane.
                const auto index = static_cast<std::int64_t>(moved.laneIndex) + move->laneDelta;
                if (moved.laneIndex >= 0 && index >= 0 && index < static_cast<std::int64_t>(laneOrder.size()))
                    return laneOrder[static_cast<std::size_t>(index)];
                return clip.audioLaneId;
            }
        return clip.audioLaneId;
    };

    // Clips under a take being recorded are hidden: the take replaces them when it ends.
    const auto liveTake = liveRecordingExtent();
    forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        if (row.type != TimelineRowType::audioTrack || row.audioLaneId == 0)
            return;
        if (liveTake && liveRecordingTakeFor(*liveTake, row.audioTrackId) != nullptr)
        {
            const auto box = liveRecordingBounds(canvas, rowRect, *liveTake);
            // The exclusion stays in force for the rest of the pass. It is limited to the height
            // of this row, so clips on the other rows are still drawn in full.
            g.excludeClipRegion({ box.getX(), rowRect.getY(), box.getWidth(), rowRect.getHeight() });
        }
        // Collects the stored clips of this lane that aren't being dragged away. Dragged clips
        // arriving from other lanes are added after them and so are painted on top.
        std::vector<const sequencer::AudioClip*> drawn;
        if (const auto lane = model.audioClipsByLane.find(row.audioLaneId); lane != model.audioClipsByLane.end())
            for (const auto* clip : lane->second)
                if (clip != nullptr && targetLane(*clip) == row.audioLaneId)
                    drawn.push_back(clip);
        // The test for a different stored lane prevents doubles: a clip that stays on this lane
        // was already added by the loop above.
        if (move != nullptr)
            for (const auto& moved : move->items)
                if (moved.item.isAudioClip())
                    if (const auto found = model.audioClipsById.find(moved.item.audioClipId);
                        found != model.audioClipsById.end() && found->second != nullptr
                        && found->second->audioLaneId != row.audioLaneId && targetLane(*found->second) == row.audioLaneId)
                        drawn.push_back(found->second);
        for (const auto* clip : drawn)
        {
            SelectedTimelineItem item;
            item.kind = TimelineItemKind::audioClip;
            item.audioClipId = clip->audioClipId;
            drawAudioClip(g, canvas, rowRect, row.audioTrackId, *clip,
                          juce::String(cachedAudioClipLabel(model, clip->audioClipId)), isTimelineItemSelected(item));
        }
    });
}

// The painting order matters. The muted veil covers waveform and fades but comes before the label
// and the badge, which stay readable; the gain box and the stretch overlay come last because they
// report on something in progress.
void TimelineTrackArea::drawAudioClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                                      std::uint64_t audioTrackId, const sequencer::AudioClip& clip,
                                      const juce::String& label, bool selected)
{
    const auto range = audioClipPaintRange(clip);
    const auto bounds = audioClipBounds(canvas, rowRect, clip);
    if (bounds.getHeight() < 6 || !bounds.intersects(canvas) || !bounds.intersects(g.getClipBounds()))
        return;
    // Mixed towards the background before the first use, so that body, outline, waveform and fades
    // of a muted clip are all dimmed by the same change.
    auto colour = trackColour(audioTrackId);
    if (clip.muted)
        colour = colour.interpolatedWith(theme.colour(Role::timelineBackground), 0.58f);
    g.setColour(colour.withAlpha(clip.muted ? 0.1f : 0.2f));
    g.fillRoundedRectangle(bounds.toFloat(), 2.0f);
    g.setColour(colour.withAlpha(clip.muted ? 0.48f : 0.92f));
    g.drawRoundedRectangle(outline(bounds, 0.5f), 2.0f, 1.0f);
    if (selected)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.96f));
        g.drawRoundedRectangle(outline(bounds, 1.5f), 1.75f, 1.4f);
    }
    const juce::Rectangle<int> waveform(bounds.getX() + 3, bounds.getY() + 4, std::max(0, bounds.getWidth() - 6),
                                        std::max(0, bounds.getHeight() - 8));
    // Rectangle of the whole mapped range, beside the one of the clip's own bounds. Both go to the
    // waveform drawing, so the mapping can be wider than the part on show. It gets the same 3
    // pixel side margins, with 4 pixels as the least width: 100 becomes 94, and 10 becomes 4.
    const int fullX = tickX(canvas, static_cast<double>(range.mappedStartTick));
    const int fullWidth = tickWidth(range.mappedLengthTicks);
    const juce::Rectangle<int> full(fullX + 3, bounds.getY() + 4, fullWidth < 11 ? 4 : fullWidth - 6,
                                    std::max(0, bounds.getHeight() - 8));
    drawAudioClipWaveform(g, waveform, full, clip, range, colour);
    drawAudioClipFadeVisualization(g, waveform, clip, range.lengthTicks, colour);
    if (clip.muted)
    {
        g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.36f));
        g.fillRoundedRectangle(outline(bounds, 1.5f), 1.5f);
    }
    if (bounds.getWidth() >= 55)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.9f));
        drawLeftSpacedText(g, label,
                           { bounds.getX() + 7, bounds.getY() + 1, bounds.getWidth() - 14,
                             std::min(bounds.getHeight() - 2, 12) },
                           monoFont(9.0f, 1), 1.0f);
    }
    if (clip.muted)
        drawAudioClipMuteBadge(g, bounds);
    // Shown just for the clip whose gain is being dragged, with the value of the gesture, not the
    // stored one.
    if (const auto* gain = gesturePreview<TimelineAudioGainGesture>(); gain != nullptr && gain->clipId == clip.audioClipId)
        drawAudioClipGainOverlay(g, bounds, gain->gainDb);
    if (audioStretchPreviews.count(clip.audioClipId) != 0)
        drawAudioStretchPendingOverlay(g, bounds);
}

// Draws a sloping line and a round handle for each fade that has a length. While a fade of this
// clip is dragged, both lengths come from the gesture, so the picture follows the mouse before
// anything is stored.
void TimelineTrackArea::drawAudioClipFadeVisualization(juce::Graphics& g, juce::Rectangle<int> area,
                                                       const sequencer::AudioClip& clip, std::int64_t lengthTicks,
                                                       juce::Colour colour)
{
    if (lengthTicks < 1 || area.getWidth() <= 4 || area.getHeight() <= 4)
        return;
    const auto* fade = gesturePreview<TimelineAudioFadeGesture>();
    const bool dragged = fade != nullptr && fade->clipId == clip.audioClipId;
    const auto fadeIn = dragged ? fade->fadeInTicks : clip.fadeInTicks;
    const auto fadeOut = dragged ? fade->fadeOutTicks : clip.fadeOutTicks;
    if (fadeIn <= 0 && fadeOut <= 0)
        return;
    const auto left = static_cast<float>(area.getX());
    const auto right = static_cast<float>(area.getRight());
    const auto top = static_cast<float>(area.getY());
    const auto bottom = static_cast<float>(area.getBottom());
    // Three circles on one centre: a dark disc of 9 pixels sets the handle off from the waveform,
    // a coloured disc of 7 lies on it, and a thin light ring of 6 finishes it.
    const auto handle = [&](float x, float y) {
        g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.88f));
        g.fillEllipse(x - 4.5f, y - 4.5f, 9.0f, 9.0f);
        g.setColour(colour.withAlpha(0.98f));
        g.fillEllipse(x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        g.setColour(theme.colour(Role::primaryText).withAlpha(0.82f));
        g.drawEllipse(x - 3.0f, y - 3.0f, 6.0f, 6.0f, 1.0f);
    };
    // Even the shortest fade gets one pixel, and a fade longer than the area stops at its edge,
    // which keeps the handle's centre inside the area.
    const auto widthOf = [&](std::int64_t ticks) {
        return static_cast<float>(std::clamp(tickWidth(ticks), 1, area.getWidth()));
    };
    if (fadeIn >= 1)
    {
        const float w = widthOf(fadeIn);
        g.setColour(colour.withAlpha(0.95f));
        g.drawLine(left, bottom, left + w, top, 1.4f);
        handle(left + w, top);
    }
    if (fadeOut >= 1)
    {
        // Mirror image of the fade in: the line starts at full height, the fade's width before the
        // right edge, and falls to the bottom right corner.
        const float w = widthOf(fadeOut);
        g.setColour(colour.withAlpha(0.95f));
        g.drawLine(right - w, top, right, bottom, 1.4f);
        handle(right - w, top);
    }
}

// Left out on clips under 22 by 15 pixels, where the box would cover most of the clip. The box is
// 14 wide and at most 13 high; a clip 15 pixels high gives it 9.
void TimelineTrackArea::drawAudioClipMuteBadge(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    if (bounds.getWidth() < 22 || bounds.getHeight() < 15)
        return;
    const juce::Rectangle<int> box(bounds.getRight() - 18, bounds.getY() + 3, 14, std::min(bounds.getHeight() - 6, 13));
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.88f));
    g.fillRoundedRectangle(box.toFloat(), 2.0f);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.78f));
    g.drawRoundedRectangle(static_cast<float>(box.getX()) + 0.5f, static_cast<float>(box.getY()) + 0.5f, 13.0f,
                           static_cast<float>(box.getHeight() - 1), 2.0f, 1.0f);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.95f));
    drawCentredSpacedText(g, "M", box, monoFont(9.0f, 1), 1.0f);
}

void TimelineTrackArea::drawAudioClipGainOverlay(juce::Graphics& g, juce::Rectangle<int> bounds, float gainDb)
{
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    if (w < 28 || h < 14)
        return;
    const int bw = std::min(w - 10, 70);
    const int bh = std::min(h - 4, 20);
    // Centres the box in the clip with at least 5 pixels free on each side. In a clip 100 wide and
    // 40 high it is 70 by 20 and starts 15 pixels from the left and 10 from the top.
    const juce::Rectangle<int> box(bounds.getX() + (w - 10 - bw) / 2 + 5, bounds.getY() + h / 2 - bh / 2, bw, bh);
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.82f));
    g.fillRoundedRectangle(box.toFloat(), 2.0f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.84f));
    g.drawRoundedRectangle(outline(box, 0.5f), 2.0f, 1.0f);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.96f));
    drawCentredSpacedText(g, audioClipGainText(gainDb), { box.getX() + 3, box.getY(), bw - 6, bh }, monoFont(10.0f, 1),
                          1.0f);
}

// Veils the clip and draws a turning arc while its stretch is pending. The arc's position depends
// on the clock alone, so it moves only as far as the clip is repainted again and again.
void TimelineTrackArea::drawAudioStretchPendingOverlay(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const juce::Rectangle<int> veil(bounds.getX() + 1, bounds.getY() + 1, std::max(0, bounds.getWidth() - 2),
                                    std::max(0, bounds.getHeight() - 2));
    g.setColour(theme.colour(Role::timelineBackground).withAlpha(0.68f));
    g.fillRoundedRectangle(veil.toFloat(), 2.0f);
    g.setColour(theme.colour(Role::accent).withAlpha(0.5f));
    g.drawRoundedRectangle(veil.toFloat(), 2.0f, 1.0f);
    // Scales with the smaller side of the clip, between 10 and 18 pixels: a side of 20 gives 12, a
    // side of 30 gives the full 18.
    const float diameter = std::clamp(static_cast<float>(std::min(bounds.getWidth(), bounds.getHeight()) - 8), 10.0f, 18.0f);
    // One turn takes 850 units of the clock. At 1275 that is 1.5 turns, and the fraction 0.5
    // starts the arc half way round. A negative clock is treated as 0.
    const double turns = std::max(0.0, timing.clock()) / 850.0;
    const float phase = static_cast<float>(turns - std::floor(turns));
    const auto centre = bounds.toFloat().getCentre();
    juce::Path arc;
    const float start = juce::MathConstants<float>::twoPi * phase;
    // The sweep of 4.523894 radians is 0.72 of a full circle. The gap that remains is what makes
    // the turning visible.
    arc.addCentredArc(centre.x, centre.y, diameter / 2.0f, diameter / 2.0f, 0.0f, start, start + 4.523894f, true);
    g.setColour(theme.colour(Role::primaryText).withAlpha(0.92f));
    g.strokePath(arc, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Clips are looked up by track here, not by lane. An instrument track without an entry in the view
// model simply draws nothing.
void TimelineTrackArea::drawArrangementMidiClips(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (auditionEngine == nullptr)
        return;
    ClipPass pass(g, canvas, viewState.automationMode);
    const auto& model = arrangementViewModel();
    model.checkCurrent();
    forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        if (row.type != TimelineRowType::instrumentTrack || row.audioTrackId == 0)
            return;
        const auto track = model.midiClipsByTrack.find(row.audioTrackId);
        if (track == model.midiClipsByTrack.end())
            return;
        for (const auto* clip : track->second)
        {
            if (clip == nullptr)
                continue;
            SelectedTimelineItem item;
            item.kind = TimelineItemKind::midiClip;
            item.midiClipId = clip->midiClipId;
            drawMidiClip(g, canvas, rowRect, row.audioTrackId, *clip, isTimelineItemSelected(item));
        }
    });
}

// Works out one tick range from the stored clip or from the gesture and uses it for both the body
// and the notes, so the two can't drift apart during a drag.
void TimelineTrackArea::drawMidiClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                                     std::uint64_t trackId, const sequencer::MidiClip& clip, bool selected)
{
    if (clip.timelineLengthTicks <= 0)
        return;
    // Starts from the stored position. A resize of this clip takes precedence over a move, and if
    // neither applies these values are drawn as they are.
    PadClipPaintRange range { clip.timelineStartTick, clip.timelineLengthTicks, clip.sourceStartTick };
    const auto* resize = gesturePreview<TimelineResizeGesture>();
    const auto* move = gesturePreview<TimelineMoveGesture>();
    if (resize != nullptr && resize->item.isMidiClip() && resize->item.midiClipId == clip.midiClipId
        && resize->previewStartTick < resize->previewEndTick && clip.sourceLengthTicks > 0
        && clip.sourceStartTick >= 0)
    {
        range.startTick = resize->previewStartTick;
        range.lengthTicks = resize->previewEndTick - resize->previewStartTick;
        // The source start moves along with the left edge, so the notes keep their place in the
        // song while the edge passes over them. If the clip starts at 384 with source start 0 and
        // the edge goes to 480, the source start becomes 96, and the difference stays 384.
        range.sourceStartTick = clip.sourceStartTick + (resize->previewStartTick - clip.timelineStartTick);
    }
    else if (move != nullptr && move->tickDelta != 0)
    {
        for (const auto& moved : move->items)
            if (moved.item.isMidiClip() && moved.item.midiClipId == clip.midiClipId && moved.lengthTicks > 0)
            {
                // The source start is left alone here, so the notes travel with the clip.
                range.startTick = moved.startTick + move->tickDelta;
                range.lengthTicks = moved.lengthTicks;
            }
    }
    const auto bounds = timelineMidiClipRect(canvas, rowRect, viewState, songTicksPerBar(), range.startTick,
                                             range.lengthTicks);
    if (bounds.getHeight() < 6 || !bounds.intersects(canvas) || !bounds.intersects(g.getClipBounds()))
        return;
    const auto colour = trackColour(trackId);
    g.setColour(colour.withAlpha(clip.muted ? 0.08f : 0.2f));
    g.fillRoundedRectangle(bounds.toFloat(), 2.0f);
    // Selection replaces the colour of the single outline and doubles its width, where audio and
    // pad clips get a second ring inside the first.
    if (selected)
        g.setColour(theme.colour(Role::primaryText).withAlpha(clip.muted ? 0.45f : 0.96f));
    else
        g.setColour(colour.withAlpha(clip.muted ? 0.45f : 0.92f));
    g.drawRoundedRectangle(outline(bounds, 0.5f), 2.0f, selected ? 2.0f : 1.0f);
    const bool labelled = bounds.getWidth() >= 55;
    if (labelled)
    {
        g.setColour(theme.colour(Role::primaryText).withAlpha(clip.muted ? 0.48f : 0.9f));
        drawLeftSpacedText(g, clip.muted ? "MIDI MUTE" : "MIDI",
                           { bounds.getX() + 7, bounds.getY() + 1, bounds.getWidth() - 14,
                             std::min(bounds.getHeight() - 2, 12) },
                           monoFont(9.0f, 1), 1.0f);
    }
    // With a label the notes begin 13 pixels down to stay clear of the text, otherwise 5, and 5
    // stay free below. A clip 40 high leaves 22 pixels for notes with a label and 30 without.
    const auto notes = labelled ? juce::Rectangle<int>(bounds.getX(), bounds.getY() + 13, bounds.getWidth(),
                                                       std::max(0, bounds.getHeight() - 18))
                                : juce::Rectangle<int>(bounds.getX(), bounds.getY() + 5, bounds.getWidth(),
                                                       std::max(0, bounds.getHeight() - 10));
    // The provider may be unset, in which case there are just the stored notes to draw.
    const auto previews = midiNotePreviewsProvider ? midiNotePreviewsProvider() : std::vector<TimelineMidiNotePreview> {};
    drawMidiClipNotes(g, canvas, notes, clip, range, previews, clip.muted ? colour.withAlpha(0.42f) : colour);
}

// Spreads the pitches in use over the full height, the lowest at the bottom. The pitch range is
// taken from all notes of the clip, also those outside the painted range, so the vertical scale
// holds still while an edge is dragged.
void TimelineTrackArea::drawMidiClipNotes(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> notesRect,
                                          const sequencer::MidiClip& clip, const PadClipPaintRange& range,
                                          const std::vector<TimelineMidiNotePreview>& previews, juce::Colour colour)
{
    if (notesRect.getHeight() < 4 || range.lengthTicks <= 0)
        return;
    int lowest = 128;
    int highest = -1;
    for (const auto& note : clip.notes)
    {
        lowest = std::min<int>(lowest, note.key);
        highest = std::max<int>(highest, note.key);
    }
    // Keeps previews that belong to this clip and have a length. The range search and the drawing
    // share this test, so a preview that is drawn was also counted in the pitch range.
    const auto matches = [&clip](const TimelineMidiNotePreview& preview) {
        return preview.midiClipId == clip.midiClipId && preview.startTick < preview.endTick;
    };
    for (const auto& preview : previews)
        if (matches(preview))
        {
            lowest = std::min(lowest, preview.key);
            highest = std::max(highest, preview.key);
        }
    // No stored note and no matching preview was found, so there is nothing to scale.
    if (highest < 0)
        return;
    // At least 1, because it is a divisor below. When all notes have the same pitch they lie on
    // the bottom line.
    const int span = std::max(1, highest - lowest < 2 ? 1 : highest - lowest);
    // Note height: 2 pixels in areas lower than 12, otherwise a sixth of the height up to 6. An
    // area of 30 gives 5.
    const int nh = notesRect.getHeight() < 12 ? 2 : std::min(notesRect.getHeight() / 6, 6);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(notesRect);
    // Takes song ticks, trims them to the painted range and drops what falls outside, so a note
    // crossing a clip edge ends exactly there.
    const auto drawNote = [&](std::int64_t start, std::int64_t end, int key) {
        start = std::max(start, range.startTick);
        end = std::min(end, range.startTick + range.lengthTicks);
        if (end <= start)
            return;
        const int x1 = tickX(canvas, static_cast<double>(start));
        const int x2 = tickX(canvas, static_cast<double>(end));
        // One pixel is given up so that repeated notes look separate, but no note gets narrower
        // than 2. A distance of 20 draws 19, a distance of 1 still draws 2.
        int width = x2 - x1 - 1;
        if (width < 3)
            width = 2;
        const int room = notesRect.getHeight() - nh < 2 ? 1 : notesRect.getHeight() - nh;
        // In an area of 30 with notes 5 high, 25 pixels remain to move in. For keys 60 to 64, key
        // 62 is raised by 12.5, rounded to 13, key 64 by the full 25, and key 60 stays at the
        // bottom.
        const int y = notesRect.getBottom() - nh
                      - static_cast<int>(std::lround(static_cast<double>(room) * (key - lowest) / span));
        g.fillRect(x1, y, width, nh);
    };
    g.setColour(colour.withMultipliedAlpha(0.82f));
    // Turns note positions, which count in source ticks, into song ticks.
    const auto shift = range.startTick - range.sourceStartTick;
    for (const auto& note : clip.notes)
        drawNote(note.startTick + shift, note.startTick + shift + note.lengthTicks, note.key);
    g.setColour(colour.brighter(0.35f).withMultipliedAlpha(0.95f));
    // Previews are passed on without the shift since their ticks are already song ticks. Drawn
    // last and brighter, they stand out from the stored notes.
    for (const auto& preview : previews)
        if (matches(preview))
            drawNote(preview.startTick, preview.endTick, preview.key);
}

// Shows the clip that the DRAW gesture would create, on the row rectangle held by the gesture. An
// empty range or a row of 6 pixels or less draws nothing, since the body is 6 pixels lower than
// the row.
void TimelineTrackArea::drawMidiClipDrawPreview(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    const auto* draw = gesturePreview<TimelineMidiClipDrawGesture>();
    if (draw == nullptr || draw->startTick >= draw->endTick || draw->row.getHeight() <= 6)
        return;
    // Plain saved state instead of a ClipPass, so this preview keeps its full opacity in
    // automation view.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(canvas);
    const int x = tickX(canvas, static_cast<double>(draw->startTick));
    const int raw = tickWidth(draw->endTick - draw->startTick);
    const int width = std::max(8, raw);
    const auto& row = draw->row;
    const juce::Rectangle<int> rect(x, row.getY() + 3, width, row.getHeight() - 6);
    const auto colour = trackColour(draw->trackId);
    g.setColour(colour.withAlpha(0.16f));
    g.fillRoundedRectangle(rect.toFloat(), 2.0f);
    g.setColour(colour.withAlpha(0.92f));
    g.drawRoundedRectangle(outline(rect, 0.5f), 2.0f, 1.5f);
    // Tests the unwidened width, so a short range stretched to 8 pixels isn't labelled.
    if (raw >= 55)
        drawLeftSpacedText(g, "MIDI",
                           { x + 7, row.getY() + 4, width - 14, std::min(std::max(0, row.getHeight() - 8), 12) },
                           monoFont(9.0f, 1), 1.0f);
}

// Draws a box and the waveform so far on each audio track that has a take. The box comes from
// liveRecordingBounds, as does the strip that drawArrangementAudioClips leaves out, so the take
// fills the space cleared for it.
void TimelineTrackArea::drawLiveRecordingClips(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    const auto extent = liveRecordingExtent();
    if (!extent)
        return;
    ClipPass pass(g, canvas, viewState.automationMode);
    const auto armed = theme.colour(Role::transportRecordArmedBackground);
    forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
        if (row.type != TimelineRowType::audioTrack)
            return;
        const auto* take = liveRecordingTakeFor(*extent, row.audioTrackId);
        if (take == nullptr)
            return;
        const auto box = liveRecordingBounds(canvas, rowRect, *extent);
        g.setColour(armed.withAlpha(0.3f));
        g.fillRect(box);
        g.setColour(armed.withAlpha(0.85f));
        g.drawRect(box, 1);
        drawLiveRecordingWaveform(g,
                                  { box.getX() + 1, rowRect.getY() + 5, std::max(0, box.getWidth() - 2),
                                    std::max(0, rowRect.getHeight() - 11) },
                                  take->peaks, extent->view->totalSamples,
                                  theme.colour(Role::transportRecordArmedText));
    });
}

// Draws one vertical bar per pixel column from the lowest to the highest peak in that column. It
// visits just the columns inside the region being repainted.
void TimelineTrackArea::drawLiveRecordingWaveform(juce::Graphics& g, juce::Rectangle<int> rect,
                                                  const std::vector<LiveTakePeak>& livePeaks,
                                                  std::int64_t totalSamples, juce::Colour colour)
{
    if (totalSamples <= 0 || livePeaks.empty() || rect.getWidth() <= 1 || rect.getHeight() <= 2)
        return;
    const auto span = rect.getIntersection(g.getClipBounds());
    if (span.getWidth() <= 1)
        return;
    // Based on the full rectangle and not on the visible part, so a partial repaint gives the same
    // picture as a full one.
    const double samplesPerPixel = static_cast<double>(totalSamples) / rect.getWidth();
    const auto lastPeak = static_cast<double>(livePeaks.size() - 1);
    const auto peakIndex = [&](double sample) {
        // One stored peak stands for 1024 samples. The index is held within the list, so if the
        // sample count runs ahead of the peaks, the last peak is repeated instead of reading past
        // the end.
        return static_cast<std::size_t>(std::clamp(std::floor(sample / 1024.0), 0.0, lastPeak));
    };
    const float centre = static_cast<float>(rect.getY()) + static_cast<float>(rect.getHeight()) / 2.0f;
    const float amplitude = static_cast<float>(rect.getHeight()) * 0.46f;
    g.setColour(colour.withAlpha(0.9f));
    for (int x = span.getX(); x < span.getRight(); ++x)
    {
        const double first = (x - rect.getX()) * samplesPerPixel;
        auto low = 1.0f;
        auto high = -1.0f;
        // Joins all peaks the column touches. With 102400 samples over 200 pixels a column covers
        // 512; column 3 runs from sample 1536 to 2048 and so joins peaks 1 and 2. The inverted
        // start values give way to the first peak read.
        for (auto peak = peakIndex(first); peak <= peakIndex(first + samplesPerPixel); ++peak)
        {
            low = std::min(low, livePeaks[peak].min);
            high = std::max(high, livePeaks[peak].max);
        }
        low = std::clamp(low, -1.0f, 1.0f);
        high = std::clamp(high, -1.0f, 1.0f);
        // At least one pixel high, so silence shows as a line along the centre. Full scale reaches
        // 46 percent of the height each way, which is 23 pixels in a rectangle of 50.
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), centre - high * amplitude, 1.0f,
                                          std::max(1.0f, (high - low) * amplitude)));
    }
}

// Draws the card of a pattern being dragged over the canvas, as long as there is a drop preview.
void TimelineTrackArea::drawArrangementPatternClips(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (!patternDropPreview)
        return;
    ClipPass pass(g, canvas, viewState.automationMode);
    drawArrangementPatternClip(g, canvas, *patternDropPreview, true);
}

void TimelineTrackArea::drawArrangementPatternClip(juce::Graphics& g, juce::Rectangle<int> canvas,
                                                   const ArrangementPatternClip& clip, bool isDragPreview)
{
    const int x = tickX(canvas, static_cast<double>(clip.startTick));
    // The card is at least 48 pixels wide, so at low zoom it can reach beyond the ticks the
    // pattern would really take.
    const int width = std::max(48, tickWidth(patternTimelineLength(clip)));
    // Follows the row height less 6 pixels, but not below 16: 22 gives 16, 40 gives 34.
    const int height = clip.bounds.getHeight() < 23 ? 16 : clip.bounds.getHeight() - 6;
    const juce::Rectangle<int> rect(x, clip.bounds.getY() + 3, width, height);
    if (!rect.intersects(canvas) || !rect.intersects(g.getClipBounds()))
        return;
    drawPatternDragCard(g, rect, clip.name, clip.bars, clip.signatureNumerator, clip.signatureDenominator,
                        clip.groupIndex, clip.notes, theme, isDragPreview, groupColour(clip.groupIndex + 1));
}

// Prefers the bar count of the pattern as it is now over the one carried by the drag, so the width
// is right even if the two differ. The drag's own count, at least 1, serves when the pattern isn't
// found.
std::int64_t TimelineTrackArea::patternTimelineLength(const PatternDragInfo& info) const
{
    int bars = std::max(1, info.bars);
    if (auditionEngine != nullptr)
        if (const auto* pattern = auditionEngine->sequencerPatternEngine().findPattern(info.patternId))
            bars = pattern->bars;
    // A bar takes its length from the song's ticks per bar, not from the pattern's signature. The
    // result is at least one tick, so callers can rely on a positive length.
    return std::max<std::int64_t>(1, sequencer::lengthTicksForBars(bars, songTicksPerBar()));
}

} // namespace nolk::desktop
