/*
 * Chooses how finely clip waveforms are drawn and draws one clip's waveform at a time from its
 * asset's peaks. beginWaveformPaint must run before the clips of a paint, because it stores the
 * level, stride and tile policy in waveformPaint, which drawAudioClipWaveform reads. A clip whose
 * model is absent files a request and stays blank; processPendingWaveformModelRequests serves such
 * requests later, once playback and interactions allow it. The three flags set by
 * setWaveformLevelOfDetail decide which activities are reasons for lighter detail.
 */
#include "desktop/timeline/TimelineTrackArea.h"

// The track area's waveforms: the level of detail of each paint, one audio clip's waveform from
// its asset's model and the tiles, and the model requests served by the timer.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineCanvasRows.h"
#include "desktop/timeline/TimelineWaveformBendPreview.h"
#include "desktop/timeline/gestures/TimelineAudioFadeGesture.h"
#include "desktop/timeline/gestures/TimelineAudioGainGesture.h"
#include "sequencer/AudioClip.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

void TimelineTrackArea::setWaveformLevelOfDetail(bool onMovement, bool onAudioClipEdit, bool onPlay)
{
    waveformLodOnMovement = onMovement;
    waveformLodOnAudioClipEdit = onAudioClipEdit;
    waveformLodOnPlay = onPlay;
    requestFullRepaint();
}

// Each kind of activity counts only when its own flag is on, so with both flags off the answer is
// false even in the middle of a drag.
bool TimelineTrackArea::isWaveformInteractionInProgress() const
{
    const auto activity = liveGestureActivity();
    if (waveformLodOnMovement)
    {
        if (activity == TimelineGestureActivity::movement)
            return true;
        const double now = timing.clock();
        // A view change counts as movement for 240 ms: one made at 1000 is still in progress at
        // 1239 and over at 1240. A stored time of 0 means there is no change to count from.
        if (lastViewChangeMs > 0.0 && now - lastViewChangeMs < 240.0)
            return true;
    }
    if (waveformLodOnAudioClipEdit
        && (activity == TimelineGestureActivity::audioClipEdit || !audioStretchPreviews.empty()))
        return true;
    return false;
}

// During playback the play flag alone decides, so a drag made while the song plays does not change
// the level or the stride if that flag is off.
bool TimelineTrackArea::shouldUseResponsiveWaveformDetail() const
{
    if (auditionEngine != nullptr && auditionEngine->isSequencerTransportPlaying())
        return waveformLodOnPlay;
    return isWaveformInteractionInProgress();
}

std::int32_t TimelineTrackArea::timelineWaveformColumnStrideForCanvas(juce::Rectangle<int> canvas,
                                                                      TimelineWaveformDetailLevel level,
                                                                      bool responsive) const
{
    int audioRows = 0;
    if (!canvas.isEmpty())
    {
        // Rows are walked from the scrolled top. With a canvas from 0 to 100, scrollY 50 and audio
        // rows 40 high, the tops are -50, -10, 30, 70 and 110: the first row ends at -10 and the
        // last starts past the bottom, so three rows count.
        int rowY = canvas.getY() - viewState.scrollY;
        for (const auto& row : rows)
        {
            const int y = rowY;
            rowY += row.height;
            if (y >= canvas.getBottom() && audioRows > 0)
                break;
            if (row.type == TimelineRowType::audioTrack && row.audioLaneId != 0 && row.height > 0
                && y < canvas.getBottom() && y + row.height > canvas.getY())
                ++audioRows;
        }
    }
    return timelineWaveformColumnStrideForRows(audioRows, level, responsive);
}

void TimelineTrackArea::beginWaveformPaint(juce::Rectangle<int> canvas)
{
    waveformPaint.responsive = shouldUseResponsiveWaveformDetail();
    waveformPaint.level = timelineWaveformDetailLevel(waveformPaint.responsive, viewState.pixelsPerBar,
                                                      canvas.getWidth());
    waveformPaint.stride = timelineWaveformColumnStrideForCanvas(canvas, waveformPaint.level, waveformPaint.responsive);
    // The policy also looks at the interaction itself, so a drag during playback gets the
    // responsive tile policy even when level and stride stay at full detail.
    waveformPaint.policy = timelineWaveformTilePolicy(waveformPaint.responsive || isWaveformInteractionInProgress());
}

// waveformArea is the part to paint and fullArea the span that the whole mapped source window
// covers. The scale comes from the full span, so cutting the painted part does not shift the
// waveform.
void TimelineTrackArea::drawAudioClipWaveform(juce::Graphics& g, juce::Rectangle<int> waveformArea,
                                              juce::Rectangle<int> fullArea, const sequencer::AudioClip& clip,
                                              const AudioClipPaintRange& range, juce::Colour colour)
{
    if (waveformArea.getWidth() <= 3 || waveformArea.getHeight() <= 3 || fullArea.getWidth() <= 3
        || fullArea.getHeight() <= 3)
        return;
    const auto* entry = resolvedTimelineAudioAssetForClip(clip);
    if (entry == nullptr)
        return;
    waveformModels.clearStaleWaveformModelsForResolvedAudioAsset(*entry);
    auto* model = waveformModels.modelFor(TimelineWaveformModels::assetIdOf(*entry));
    if (model == nullptr)
    {
        waveformModels.requestWaveformModelForResolvedAudioAsset(*entry, waveformPaint.level);
        return;
    }
    const auto area = waveformArea.toFloat();
    const auto full = fullArea.toFloat();
    if (model->state() != audio::WaveformPreviewState::ready)
    {
        g.setColour(colour.withAlpha(0.3f));
        g.drawHorizontalLine(juce::roundToInt(area.getY() + area.getHeight() / 2.0f), area.getX(), area.getRight());
        return;
    }
    const auto total = entry->metadata.sourceLengthSamples;
    if (total < 1)
        return;
    // 480000 source samples over 1000 pixels ask for peaks at 480 samples per pixel. The lower
    // bound of 1 sample keeps an empty window from giving a zero scale.
    const double samplesPerPixel = static_cast<double>(std::max<std::int64_t>(range.mappedSourceLengthSamples, 1))
                                   / std::max(full.getWidth(), 1.0f);
    auto peaks = model->peaksSnapshotForSamplesPerPixel(samplesPerPixel);
    if (peaks == nullptr || peaks->empty())
    {
        TimelineWaveformClipPainter::drawTimelineWaveformPendingTilePlaceholder(
            g, area, full, 0.0f, static_cast<float>(juce::roundToInt(full.getWidth())), colour);
        return;
    }
    const auto* gain = gesturePreview<TimelineAudioGainGesture>();
    const auto* fade = gesturePreview<TimelineAudioFadeGesture>();
    const bool gainDragged = gain != nullptr && gain->clipId == clip.audioClipId;
    const bool fadeDragged = fade != nullptr && fade->clipId == clip.audioClipId;
    const float gainDecibels = gainDragged ? gain->gainDb : clip.gainDb;
    const auto fadeIn = fadeDragged ? fade->fadeInTicks : clip.fadeInTicks;
    const auto fadeOut = fadeDragged ? fade->fadeOutTicks : clip.fadeOutTicks;
    if (range.bendPreview)
    {
        const TimelineWaveformBendPreview bend { range.startTick,      range.lengthTicks,   range.sourceStartSample,
                                                 range.sourceLengthSamples, range.bendTargetTick, range.bendTailTicks,
                                                 range.bendAnchorSourceSample };
        const TimelineWaveformBendLook look { clip.reverse, gainDecibels, fadeIn, fadeOut, colour,
                                              theme.colour(ui::ThemeColourRole::accent),
                                              timelineWaveformFallbackStride(waveformPaint.stride,
                                                                             waveformPaint.policy.fallbackQuality) };
        // The bend must be tried before peaks is moved into the draw record below. If it has no
        // part to show it returns false, and the clip is drawn unbent.
        if (drawAudioClipBendWaveformPreview(g, area, bend, *peaks, total, look))
            return;
    }
    TimelineWaveformClipDraw draw;
    draw.area = area;
    draw.full = full;
    draw.assetKey = entry->waveformKey;
    draw.assetLengthSamples = total;
    draw.sourceStartSample = range.mappedSourceStartSample;
    draw.sourceLengthSamples = range.mappedSourceLengthSamples;
    draw.peaks = std::move(peaks);
    const double totalSamples = static_cast<double>(total);
    // The window becomes fractions of the asset: start 250 and length 500 of 1000 samples give
    // 0.25 and 0.75. The end is clamped from sourceStart upwards, so the window never runs
    // backwards.
    draw.sourceStart = std::clamp(static_cast<double>(range.mappedSourceStartSample) / totalSamples, 0.0, 1.0);
    draw.sourceEnd = std::clamp(
        static_cast<double>(range.mappedSourceStartSample + range.mappedSourceLengthSamples) / totalSamples,
        draw.sourceStart, 1.0);
    draw.reversed = clip.reverse;
    draw.gainDecibels = gainDecibels;
    draw.fadeInLength = fadeIn;
    draw.fadeOutLength = fadeOut;
    draw.clipLength = range.lengthTicks;
    draw.colour = colour;
    draw.stride = waveformPaint.stride;
    draw.policy = waveformPaint.policy;
    draw.pixelsPerBar = static_cast<double>(viewState.pixelsPerBar);
    waveformClipPainter->drawCachedTimelineAudioWaveformPeaks(g, draw);
}

// Playback holds requests back whatever the play flag says, while an interaction does so only
// through its own flag. Held requests stay pending for a later call.
bool TimelineTrackArea::processPendingWaveformModelRequests()
{
    if (waveformModels.pendingRequests().empty())
        return false;
    // Loads wait for the song to stop and for the interactions the user wants kept light.
    if (auditionEngine != nullptr && auditionEngine->isSequencerTransportPlaying())
        return false;
    if (isWaveformInteractionInProgress())
        return false;
    return waveformModels.serveWaveformModelRequests();
}

} // namespace nolk::desktop
