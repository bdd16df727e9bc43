/*
 * Previews a fade change during the drag and writes it once at the end. begin() records the clip's
 * length and both fades, follow() computes the preview from those and the pointer's distance from
 * the press, and finish() stores the result if it differs. The undo step opened in begin() is
 * closed by both finish() and cancel(), so a gesture has to end through one of them.
 */
#include "desktop/timeline/gestures/TimelineAudioFadeGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::desktop
{

bool TimelineAudioFadeGesture::begin(TimelineTrackArea& area, const SelectedTimelineItem& item, AudioFadeHandle handle,
                                     int x)
{
    const auto* engine = area.getAuditionEngine();
    if (engine == nullptr || handle == AudioFadeHandle::none || !item.isAudioClip())
        return false;
    const auto* clip = engine->getSequencerArrangement().findAudioClip(item.audioClipId);
    if (clip == nullptr || clip->timelineLengthTicks <= 0)
        return false;
    auto& fade = becomeLive(std::make_unique<TimelineAudioFadeGesture>(
        area, handle, x, clip->timelineLengthTicks, Preview { item.audioClipId, clip->fadeInTicks, clip->fadeOutTicks }));
    if (const auto key = area.waveformKeyForAudioClipId(item.audioClipId); !key.empty())
        area.cancelPendingTilesForAsset(key);
    area.setTimelineSelection({ item }, item);
    // Opened while the arrangement still holds the old fades.
    fade.beginSequencerUndo(handle == AudioFadeHandle::fadeOut ? "Change FADE OUT for timeline audio clip"
                                                               : "Change FADE IN for timeline audio clip");
    area.setMouseCursor(*fade.cursor());
    fade.noteInteraction();
    fade.repaintAll();
    return true;
}

TimelineAudioFadeGesture::TimelineAudioFadeGesture(TimelineTrackArea& areaToEdit, AudioFadeHandle grabbed, int x,
                                                   std::int64_t lengthTicks, Preview preview)
    : TimelineTrackAreaGesture(areaToEdit),
      handle(grabbed),
      pressX(x),
      clipLengthTicks(lengthTicks),
      initialFadeInTicks(preview.fadeInTicks),
      initialFadeOutTicks(preview.fadeOutTicks),
      state(preview)
{
}

std::optional<juce::MouseCursor::StandardCursorType> TimelineAudioFadeGesture::cursor() const noexcept
{
    return handle == AudioFadeHandle::fadeOut ? juce::MouseCursor::TopRightCornerResizeCursor
                                              : juce::MouseCursor::TopLeftCornerResizeCursor;
}

void TimelineAudioFadeGesture::follow(int x)
{
    if (area.getAuditionEngine() == nullptr)
        return;
    // Multiplied before dividing to keep precision: with 3840 ticks and 96 pixels a bar, 10 pixels
    // make 38400 / 96 = 400 ticks. Measuring from the press keeps rounding from adding up over
    // many events.
    const auto delta = area.songTicksPerBar() * static_cast<std::int64_t>(x - pressX) / std::max(1, view().pixelsPerBar);
    // The fade not grabbed keeps its value. The fade-out handle lengthens its fade to the left,
    // hence the minus below: a fade-out of 480 with a delta of -400 becomes 880. In a clip of 3840
    // with a fade-in of 960 it stops at 2880.
    auto fadeIn = state.fadeInTicks;
    auto fadeOut = state.fadeOutTicks;
    // Both fades always fit the clip together, so the upper bounds are never below 0.
    if (handle == AudioFadeHandle::fadeOut)
        fadeOut = std::clamp<std::int64_t>(initialFadeOutTicks - delta, 0, clipLengthTicks - initialFadeInTicks);
    else
        fadeIn = std::clamp<std::int64_t>(initialFadeInTicks + delta, 0, clipLengthTicks - initialFadeOutTicks);
    if (fadeIn == state.fadeInTicks && fadeOut == state.fadeOutTicks)
        return;
    state.fadeInTicks = fadeIn;
    state.fadeOutTicks = fadeOut;
    changed = fadeIn != initialFadeInTicks || fadeOut != initialFadeOutTicks;
    noteInteraction();
    repaintAll();
}

void TimelineAudioFadeGesture::finish(juce::Point<int> position)
{
    auto* engine = area.getAuditionEngine();
    bool accepted = false;
    // The arrangement may refuse the fades; only when it accepts them does playback get them.
    if (changed && engine != nullptr
        && engine->getSequencerArrangement().setAudioClipFades(state.clipId, state.fadeInTicks, state.fadeOutTicks))
    {
        accepted = true;
        // The audio thread's copy, so that playback follows at once.
        engine->setTimelineAudioClipFadesForPlayback(state.clipId, state.fadeInTicks, state.fadeOutTicks);
    }
    end();
    if (accepted)
    {
        markSequencerStateDirty();
        area.notifyViewChanged();
    }
    else
        repaintAll();
    area.updateTimelineMouseCursor(position);
    // Closed after the write, so that the step contains it.
    finishSequencerUndo();
}

void TimelineAudioFadeGesture::cancel()
{
    // Only finish() writes fades, so there is nothing to put back here.
    end();
    finishSequencerUndo();
    repaintAll();
}

} // namespace nolk::desktop
