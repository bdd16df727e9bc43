#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineAudioBendGesture.h"
#include "runtime/EngineSessionSequencer.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

// BEND drags a grabbed point of an audio clip to another tick; Shift on an audio clip's edge
// stretches the whole clip (the gestures in gestures/). Both hand the work to the session's
// background job, started here, and show the clip at its coming range meanwhile; here also the
// bend's marker and label. The gesture that started a job ends with its release; an
// applied result is recorded as its own undo step, so it never mixes with an edit made while
// the job ran: one that ends while a gesture of the area is open waits for the gesture's step
// and follows it. A job that fails, goes stale or outlives the area leaves nothing open.
namespace nolk::desktop
{

juce::String TimelineTrackArea::audioBendLabel(std::int64_t anchorTick, std::int64_t targetTick)
{
    const auto difference = targetTick - anchorTick;
    return (difference > 0 ? "+" : "") + juce::String(difference) + " ticks";
}

bool TimelineTrackArea::startAudioStretchJob(AudioStretchJob job, std::int64_t startTick, std::int64_t lengthTicks,
                                             std::int64_t anchorTick, std::int64_t targetTick)
{
    // The session keeps a pointer to this view of the engine until the job has finished, and
    // applies a result only while nothing changed meanwhile, or, held back by this area, while
    // the clip itself is unchanged.
    auto sequencer = std::make_shared<runtime::EngineSessionSequencer>(*auditionEngine);
    const auto clipId = job.clipId;
    const bool bend = job.bend;
    juce::Component::SafePointer<TimelineTrackArea> area(this);
    auto completion = [area, sequencer, job](runtime::TimelineAudioStretchCompletion result) {
        if (area != nullptr)
            area->finishAudioStretchJob(job, result);
    };
    const auto result = bend ? session.requestTimelineAudioClipBend(*sequencer, clipId, anchorTick, targetTick,
                                                                    std::move(completion), this)
                             : session.requestTimelineAudioClipStretch(*sequencer, clipId, startTick, lengthTicks,
                                                                       std::move(completion), false, this);
    switch (result)
    {
        case runtime::TimelineAudioStretchRequest::started:
            audioStretchPreviews[clipId] = { startTick, lengthTicks };
            requestFullRepaint();
            return true;
        case runtime::TimelineAudioStretchRequest::refused:
            if (onShowMessage)
                onShowMessage(bend ? "THIS AUDIO CLIP CANNOT BE BENT." : "THIS AUDIO CLIP CANNOT BE TIMESTRETCHED.");
            return false;
        case runtime::TimelineAudioStretchRequest::alreadyRunning:
            if (onShowMessage)
                onShowMessage("TIMESTRETCH IS ALREADY RUNNING FOR THIS CLIP.");
            return false;
        default: return false;
    }
}

void TimelineTrackArea::finishAudioStretchJob(const AudioStretchJob& job,
                                              const runtime::TimelineAudioStretchCompletion& completion)
{
    audioStretchPreviews.erase(job.clipId);
    if (completion.status == runtime::TimelineAudioStretchCompletion::failed)
    {
        const auto text = completion.message.isNotEmpty()
                              ? completion.message
                              : juce::String(job.bend ? "BEND FAILED" : "TIMESTRETCH FAILED");
        if (onShowMessage)
            onShowMessage(text);
    }
    else if (completion.status == runtime::TimelineAudioStretchCompletion::applied)
    {
        waveformTiles.forgetResolvedAssets();
        if (!job.waveformKey.empty())
        {
            if (tileRenderService != nullptr)
                tileRenderService->cancelAsset(job.waveformKey);
            tileCache.clearForAsset(job.waveformKey);
            waveformTiles.clearPendingRenderedWaveformTileRepaintHintsForAsset(job.waveformKey);
        }
        refreshSongPlaybackSnapshotAfterTimelineEdit();
        rebuildRows();
        notifyViewChanged();
        if (onRecordSequencerUndoStep)
            onRecordSequencerUndoStep(job.undoName, completion.sequencerStateBefore);
    }
    requestFullRepaint();
}

void TimelineTrackArea::drawAudioBendPreview(juce::Graphics& g, juce::Rectangle<int>)
{
    const auto* bend = gesturePreview<TimelineAudioBendGesture>();
    if (bend == nullptr || !bend->item.isAudioClip())
        return;
    const auto bounds = selectedItemBounds(bend->item);
    if (!bounds || bounds->getWidth() <= 0 || bounds->getHeight() <= 0)
        return;
    const auto r = *bounds;
    const auto ticksPerBar = static_cast<double>(songTicksPerBar());
    const auto clipLeft = canvasBounds().getX();
    const auto xForTick = [&](std::int64_t tick) {
        return static_cast<int>(std::lround(viewState.pixelsPerBar * static_cast<double>(tick) / ticksPerBar + clipLeft
                                            - viewState.scrollX));
    };
    const int xt = xForTick(bend->targetTick);
    if (xt < r.getX() - 1 || xt > r.getRight() + 1)
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(timelineContentBounds());
    const auto top = static_cast<float>(r.getY());
    const auto height = static_cast<float>(r.getHeight());
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBackground).withAlpha(0.68f));
    g.fillRect(juce::Rectangle<float>(static_cast<float>(xt) - 1.5f, top, 3.0f, height));
    g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.98f));
    g.fillRect(juce::Rectangle<float>(static_cast<float>(xt) - 0.5f, top, 1.0f, height));
    const int xa = xForTick(bend->anchorTick);
    const float middle = top + height / 2.0f;
    if (xa != xt)
    {
        g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.38f));
        g.drawVerticalLine(xa, top, top + height);
        g.drawLine(static_cast<float>(xa), middle, static_cast<float>(xt), middle, 1.2f);
    }
    if (r.getWidth() <= 58 || bend->targetTick == bend->anchorTick)
        return;
    const auto label = audioBendLabel(bend->anchorTick, bend->targetTick);
    const auto font = monoFont(9.0f, juce::Font::bold);
    const int textWidth = static_cast<int>(std::lround(spacedTextWidth(font, label, 1.0f)));
    const int boxWidth = textWidth < 40 ? 54 : textWidth < 118 ? textWidth + 14 : 132;
    const int contentWidth = getWidth() - std::min(getWidth(), 14);
    const int rightLimit = contentWidth - 4;
    int boxX = xt + 10;
    if (xt + boxWidth + 10 > rightLimit)
        boxX = xt - boxWidth - 10;
    boxX = std::max(clipLeft + 4, std::min(boxX, rightLimit - boxWidth));
    const int boxY = r.getY() + r.getHeight() / 2 - 9;
    const juce::Rectangle<int> box(boxX, boxY, boxWidth, 18);
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBackground).withAlpha(0.88f));
    g.fillRoundedRectangle(box.toFloat(), 2.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.86f));
    g.drawRoundedRectangle(juce::Rectangle<float>(static_cast<float>(boxX) + 0.5f, static_cast<float>(boxY) + 0.5f,
                                                  static_cast<float>(boxWidth - 1), 17.0f),
                           2.0f, 1.0f);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText).withAlpha(0.96f));
    drawCentredSpacedText(g, label, juce::Rectangle<int>(boxX + 5, boxY, boxWidth - 10, 18), font, 1.0f);
}

} // namespace nolk::desktop
