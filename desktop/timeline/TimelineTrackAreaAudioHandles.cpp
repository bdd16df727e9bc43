#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>

// The three handles of an audio clip: the fade-in and fade-out corners and the gain strip along
// its top. Only the release writes into the arrangement and into the engine's playing copy, as
// one undo step; during the drag the painters read the live values from the drag states.
namespace nolk::desktop
{

namespace
{
SelectedTimelineItem audioClipItem(std::uint64_t clipId, std::int64_t startTick)
{
    SelectedTimelineItem item;
    item.kind = 4;
    item.audioClipId = clipId;
    item.startTick = startTick;
    return item;
}

// 0.1 dB a pixel, upward raising, rounded to 0.1 dB and kept inside the arrangement's bounds.
float gainForDrag(float initialGainDb, int deltaY)
{
    float gain = initialGainDb + static_cast<float>(deltaY) * -0.1f;
    gain = std::round(gain * 10.0f) / 10.0f;
    if (std::abs(gain) < 0.05f)
        gain = 0.0f;
    return std::clamp(gain, -96.0f, 24.0f);
}
} // namespace

std::vector<std::pair<const sequencer::AudioClip*, juce::Rectangle<int>>>
TimelineTrackArea::audioClipHandleCandidatesAt(juce::Point<int> position) const
{
    std::vector<std::pair<const sequencer::AudioClip*, juce::Rectangle<int>>> candidates;
    if (auditionEngine == nullptr)
        return candidates;
    const auto canvas = canvasBounds();
    if (!canvas.contains(position))
        return candidates;
    const int index = timelineRowIndexAtY(canvas, rows, viewState.scrollY, position.y);
    if (index < 0)
        return candidates;
    const auto& row = rows[static_cast<std::size_t>(index)];
    if (row.type != TimelineRowType::audioTrack || row.audioLaneId == 0)
        return candidates;
    const auto rowRect = timelineRowBounds(canvas, rows, viewState.scrollY, static_cast<std::size_t>(index));
    const auto& model = arrangementViewModel();
    const auto lane = model.audioClipsByLane.find(row.audioLaneId);
    if (lane == model.audioClipsByLane.end())
        return candidates;
    for (auto clip = lane->second.rbegin(); clip != lane->second.rend(); ++clip)
        if (*clip != nullptr && audioStretchPreviews.count((*clip)->audioClipId) == 0)
            candidates.emplace_back(*clip, audioClipBounds(canvas, rowRect, **clip));
    return candidates;
}

std::optional<juce::Rectangle<int>> TimelineTrackArea::audioClipFadeHandleDotBounds(int x, int y, int width,
                                                                                   const sequencer::AudioClip& clip,
                                                                                   AudioFadeHandle handle) const
{
    const auto fade = handle == AudioFadeHandle::fadeIn ? clip.fadeInTicks : clip.fadeOutTicks;
    if (clip.timelineLengthTicks <= 0 || fade <= 0 || handle == AudioFadeHandle::none)
        return std::nullopt;
    const int inner = std::max(0, width - 6);
    const auto pixels = static_cast<int>(std::lround(static_cast<double>(viewState.pixelsPerBar)
                                                     * static_cast<double>(fade)
                                                     / static_cast<double>(songTicksPerBar())));
    const int p = std::clamp(pixels, std::min(inner, 1), std::max(inner, 1));
    const int centreX = handle == AudioFadeHandle::fadeIn ? x + 3 + p : x + 3 + inner - p;
    return juce::Rectangle<int>(centreX - 8, y + 4 - 8, 16, 16);
}

std::pair<TimelineTrackArea::AudioFadeHandle, SelectedTimelineItem>
TimelineTrackArea::audioFadeHandleAt(juce::Point<int> position) const
{
    for (const auto& [clip, rect] : audioClipHandleCandidatesAt(position))
    {
        const int w = rect.getWidth();
        const int zoneWidth = std::min(14, std::max(6, w / 2));
        const int zoneHeight = std::min(14, std::max(6, rect.getHeight() / 2)) + 4;
        const int top = rect.getY() - 2;
        const bool inBand = position.y >= top && position.y < top + zoneHeight;
        auto handle = AudioFadeHandle::none;
        if (inBand && position.x >= rect.getX() && position.x < rect.getX() + zoneWidth)
            handle = AudioFadeHandle::fadeIn;
        else if (inBand && position.x >= rect.getRight() - zoneWidth && position.x < rect.getRight())
            handle = AudioFadeHandle::fadeOut;
        else if (const auto dot = audioClipFadeHandleDotBounds(rect.getX(), rect.getY(), w, *clip,
                                                               AudioFadeHandle::fadeIn);
                 dot && dot->contains(position))
            handle = AudioFadeHandle::fadeIn;
        else if (const auto outDot = audioClipFadeHandleDotBounds(rect.getX(), rect.getY(), w, *clip,
                                                                  AudioFadeHandle::fadeOut);
                 outDot && outDot->contains(position))
            handle = AudioFadeHandle::fadeOut;
        if (handle != AudioFadeHandle::none)
            return { handle, audioClipItem(clip->audioClipId, audioClipPaintRange(*clip).startTick) };
    }
    return { AudioFadeHandle::none, {} };
}

std::optional<SelectedTimelineItem> TimelineTrackArea::audioGainHandleItemAt(juce::Point<int> position) const
{
    for (const auto& [clip, rect] : audioClipHandleCandidatesAt(position))
    {
        const int bottom = rect.getY() + std::clamp(rect.getHeight() / 3, 4, 8) + 2;
        if (position.x >= rect.getX() && position.x < rect.getRight() && position.y >= rect.getY() - 2
            && position.y < bottom)
            return audioClipItem(clip->audioClipId, audioClipPaintRange(*clip).startTick);
    }
    return std::nullopt;
}

void TimelineTrackArea::beginAudioFadeDrag(const SelectedTimelineItem& item, AudioFadeHandle handle, int x)
{
    audioFadeDrag = {};
    if (auditionEngine == nullptr || handle == AudioFadeHandle::none || item.kind != 4)
        return;
    const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(item.audioClipId);
    if (clip == nullptr || clip->timelineLengthTicks <= 0)
        return;
    audioFadeDrag.active = true;
    audioFadeDrag.handle = handle;
    audioFadeDrag.clipId = item.audioClipId;
    audioFadeDrag.mouseDownX = x;
    audioFadeDrag.initialFadeInTicks = audioFadeDrag.fadeInTicks = clip->fadeInTicks;
    audioFadeDrag.initialFadeOutTicks = audioFadeDrag.fadeOutTicks = clip->fadeOutTicks;
    audioFadeDrag.clipLengthTicks = clip->timelineLengthTicks;
    if (const auto key = waveformKeyForAudioClipId(item.audioClipId); !key.empty())
        cancelPendingTilesForAsset(key);
    setTimelineSelection({ item }, item);
    beginSequencerUndoGesture(handle == AudioFadeHandle::fadeOut ? "Change FADE OUT for timeline audio clip"
                                                                 : "Change FADE IN for timeline audio clip");
    setMouseCursor(handle == AudioFadeHandle::fadeOut ? juce::MouseCursor::TopRightCornerResizeCursor
                                                      : juce::MouseCursor::TopLeftCornerResizeCursor);
    recordInteraction();
    requestFullRepaint();
}

void TimelineTrackArea::updateAudioFadeDrag(int x)
{
    if (!audioFadeDrag.active || auditionEngine == nullptr)
        return;
    const auto delta = songTicksPerBar() * static_cast<std::int64_t>(x - audioFadeDrag.mouseDownX)
                       / std::max(1, viewState.pixelsPerBar);
    auto fadeIn = audioFadeDrag.fadeInTicks;
    auto fadeOut = audioFadeDrag.fadeOutTicks;
    // Both fades always fit the clip together, so the upper bounds are never below 0.
    if (audioFadeDrag.handle == AudioFadeHandle::fadeOut)
        fadeOut = std::clamp<std::int64_t>(audioFadeDrag.initialFadeOutTicks - delta, 0,
                                           audioFadeDrag.clipLengthTicks - audioFadeDrag.initialFadeInTicks);
    else
        fadeIn = std::clamp<std::int64_t>(audioFadeDrag.initialFadeInTicks + delta, 0,
                                          audioFadeDrag.clipLengthTicks - audioFadeDrag.initialFadeOutTicks);
    if (fadeIn == audioFadeDrag.fadeInTicks && fadeOut == audioFadeDrag.fadeOutTicks)
        return;
    audioFadeDrag.fadeInTicks = fadeIn;
    audioFadeDrag.fadeOutTicks = fadeOut;
    // Against the press: a drag back to its start writes nothing.
    audioFadeDrag.changed = fadeIn != audioFadeDrag.initialFadeInTicks || fadeOut != audioFadeDrag.initialFadeOutTicks;
    recordInteraction();
    requestFullRepaint();
}

void TimelineTrackArea::finishAudioFadeDrag(juce::Point<int> position)
{
    const auto drag = audioFadeDrag;
    bool accepted = false;
    if (drag.active && drag.changed && auditionEngine != nullptr
        && auditionEngine->getSequencerArrangement().setAudioClipFades(drag.clipId, drag.fadeInTicks, drag.fadeOutTicks))
    {
        accepted = true;
        // The audio thread's copy, so that playback follows at once.
        auditionEngine->setTimelineAudioClipFadesForPlayback(drag.clipId, drag.fadeInTicks, drag.fadeOutTicks);
    }
    audioFadeDrag = {};
    if (accepted)
    {
        runtime::EngineSessionSequencer sequencer(*auditionEngine);
        session.markSequencerStateDirty(sequencer, false);
        notifyViewChanged();
    }
    else
        requestFullRepaint();
    updateTimelineMouseCursor(position);
    if (drag.active)
        finishSequencerUndoGesture();
}

void TimelineTrackArea::beginAudioGainDrag(const SelectedTimelineItem& item, juce::Point<int> position)
{
    audioGainDrag = {};
    if (auditionEngine == nullptr || item.kind != 4)
        return;
    const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(item.audioClipId);
    if (clip == nullptr)
        return;
    audioGainDrag.active = true;
    audioGainDrag.clipId = item.audioClipId;
    audioGainDrag.mouseDownY = position.y;
    audioGainDrag.initialGainDb = audioGainDrag.gainDb = clip->gainDb;
    if (const auto key = waveformKeyForAudioClipId(item.audioClipId); !key.empty())
        cancelPendingTilesForAsset(key);
    setTimelineSelection({ item }, item);
    beginSequencerUndoGesture("Change GAIN for timeline audio clip");
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    recordInteraction();
    requestFullRepaint();
}

void TimelineTrackArea::updateAudioGainDrag(juce::Point<int> position)
{
    if (!audioGainDrag.active || auditionEngine == nullptr)
        return;
    const auto gain = gainForDrag(audioGainDrag.initialGainDb, position.y - audioGainDrag.mouseDownY);
    if (std::abs(gain - audioGainDrag.gainDb) < 0.001f)
        return;
    audioGainDrag.gainDb = gain;
    audioGainDrag.changed = std::abs(gain - audioGainDrag.initialGainDb) >= 0.001f;
    recordInteraction();
    requestFullRepaint();
}

void TimelineTrackArea::finishAudioGainDrag(juce::Point<int> position)
{
    const auto drag = audioGainDrag;
    audioGainDrag = {};
    if (drag.active && drag.changed && auditionEngine != nullptr
        && auditionEngine->getSequencerArrangement().setAudioClipGainDb(drag.clipId, drag.gainDb))
    {
        auditionEngine->setTimelineAudioClipGainDbForPlayback(drag.clipId, drag.gainDb);
        refreshSongPlaybackSnapshotAfterTimelineEdit();
        runtime::EngineSessionSequencer sequencer(*auditionEngine);
        session.markSequencerStateDirty(sequencer, false);
        notifyViewChanged();
    }
    else
        requestFullRepaint();
    updateTimelineMouseCursor(position);
    if (drag.active)
        finishSequencerUndoGesture();
}

bool TimelineTrackArea::pressClipHandles(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // Where zones overlap the fade corners win over the edges, the edges over the gain strip.
    if (const auto [handle, item] = audioFadeHandleAt(position); handle != AudioFadeHandle::none)
    {
        beginAudioFadeDrag(item, handle, position.x);
        if (audioFadeDrag.active)
        {
            updateAudioFadeDrag(position.x);
            return true;
        }
    }
    if (const auto edge = resizeEdgeAt(position); edge != ResizeEdge::none)
    {
        beginResizeDrag(edge, modifiers);
        if (resizeDrag.edge != ResizeEdge::none)
        {
            updateResizeDrag(position, modifiers);
            setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
            return true;
        }
        // A clip too short to resize: the press goes no further, as over a live edge.
        return true;
    }
    if (const auto item = audioGainHandleItemAt(position))
    {
        beginAudioGainDrag(*item, position);
        if (audioGainDrag.active)
        {
            updateAudioGainDrag(position);
            return true;
        }
    }
    return false;
}

std::optional<juce::MouseCursor::StandardCursorType> TimelineTrackArea::clipHandleCursorAt(juce::Point<int> position) const
{
    using Cursor = juce::MouseCursor;
    if (const auto [handle, item] = audioFadeHandleAt(position); handle != AudioFadeHandle::none)
        return handle == AudioFadeHandle::fadeOut ? Cursor::TopRightCornerResizeCursor : Cursor::TopLeftCornerResizeCursor;
    if (resizeEdgeAt(position) != ResizeEdge::none)
        return Cursor::LeftRightResizeCursor;
    if (audioGainHandleItemAt(position))
        return Cursor::UpDownResizeCursor;
    return std::nullopt;
}

} // namespace nolk::desktop
