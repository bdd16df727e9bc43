/*
 * Turns a vertical drag on an audio clip into a gain preview and writes it once, at the release.
 * begin() makes the gesture live and opens the undo step, follow() recomputes the previewed gain
 * from the press on each pointer move, and finish() or cancel() closes that step. The arrangement
 * is left untouched until finish(), so cancel() has nothing to restore.
 */
#include "desktop/timeline/gestures/TimelineAudioGainGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// 0.1 dB a pixel, upward raising, rounded to 0.1 dB and kept inside the arrangement's bounds.
float audioGainForDrag(float initialGainDb, int deltaY)
{
    // Screen y grows downward, hence the negative factor: from -3.0 dB, a pointer 25 pixels above
    // the press gives -0.5 dB.
    float gain = initialGainDb + static_cast<float>(deltaY) * -0.1f;
    gain = std::round(gain * 10.0f) / 10.0f;
    // Rounding a tiny negative gain yields -0.0; this makes it plain zero.
    if (std::abs(gain) < 0.05f)
        gain = 0.0f;
    return std::clamp(gain, -96.0f, 24.0f);
}
} // namespace

bool TimelineAudioGainGesture::begin(TimelineTrackArea& area, const SelectedTimelineItem& item,
                                     juce::Point<int> position)
{
    const auto* engine = area.getAuditionEngine();
    if (engine == nullptr || !item.isAudioClip())
        return false;
    const auto* clip = engine->getSequencerArrangement().findAudioClip(item.audioClipId);
    if (clip == nullptr)
        return false;
    auto& gain = becomeLive(
        std::make_unique<TimelineAudioGainGesture>(area, position.y, Preview { item.audioClipId, clip->gainDb }));
    if (const auto key = area.waveformKeyForAudioClipId(item.audioClipId); !key.empty())
        area.cancelPendingTilesForAsset(key);
    area.setTimelineSelection({ item }, item);
    gain.beginSequencerUndo("Change GAIN for timeline audio clip");
    area.setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    gain.noteInteraction();
    gain.repaintAll();
    return true;
}

TimelineAudioGainGesture::TimelineAudioGainGesture(TimelineTrackArea& areaToEdit, int y, Preview preview)
    : TimelineTrackAreaGesture(areaToEdit), pressY(y), initialGainDb(preview.gainDb), state(preview)
{
}

void TimelineAudioGainGesture::follow(juce::Point<int> position)
{
    if (area.getAuditionEngine() == nullptr)
        return;
    const auto gain = audioGainForDrag(initialGainDb, position.y - pressY);
    if (std::abs(gain - state.gainDb) < 0.001f)
        return;
    state.gainDb = gain;
    changed = std::abs(gain - initialGainDb) >= 0.001f;
    noteInteraction();
    repaintAll();
}

void TimelineAudioGainGesture::finish(juce::Point<int> position)
{
    // Members are read after end(), so the gesture object has to outlive that call.
    end();
    auto* engine = area.getAuditionEngine();
    // The short circuit keeps playback and the dirty mark untouched unless the arrangement
    // accepted a changed gain.
    if (changed && engine != nullptr && engine->getSequencerArrangement().setAudioClipGainDb(state.clipId, state.gainDb))
    {
        engine->setTimelineAudioClipGainDbForPlayback(state.clipId, state.gainDb);
        area.refreshSongPlaybackSnapshotAfterTimelineEdit();
        markSequencerStateDirty();
        area.notifyViewChanged();
    }
    else
        repaintAll();
    area.updateTimelineMouseCursor(position);
    // Reached on both paths, since begin() opened the undo step whether or not the gain would
    // change.
    finishSequencerUndo();
}

void TimelineAudioGainGesture::cancel()
{
    end();
    finishSequencerUndo();
    repaintAll();
}

} // namespace nolk::desktop
