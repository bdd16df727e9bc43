/*
 * Pointer handling for the handles of audio clips on the timeline. A position is first resolved to
 * a row, then to that lane's clips with their painted rectangles, and the fade and gain tests walk
 * this list and return the first clip they hit. The press and the hover cursor both ask fade, then
 * edge, then gain, so the cursor announces the handle a press would try first. The hit tests are
 * const and change nothing; the press alone opens a drag.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>

// The three handles of an audio clip: the fade-in and fade-out corners and the gain strip along
// its top, and the clip edges beside them: their zones, their cursors, and the press that grabs
// one (the drags in gestures/).
namespace nolk::desktop
{

namespace
{
// Fills only the kind, clip id and start tick; the other fields keep their defaults.
SelectedTimelineItem audioClipItem(std::uint64_t clipId, std::int64_t startTick)
{
    SelectedTimelineItem item;
    item.kind = TimelineItemKind::audioClip;
    item.audioClipId = clipId;
    item.startTick = startTick;
    return item;
}
} // namespace

// Collects the clips of the audio lane under the pointer, last in the lane's list first, so that
// on overlap the later clip is tried before the earlier one. Being in the list does not mean the
// pointer is inside the rectangle: callers test their own zones, which reach slightly beyond it.
// The clip pointers are borrowed from the arrangement model and are meant for immediate use.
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
    // A clip with a stretch or bend job running is left out, so its fades and gain cannot be
    // grabbed while it is shown at its coming range.
    for (auto clip = lane->second.rbegin(); clip != lane->second.rend(); ++clip)
        if (*clip != nullptr && audioStretchPreviews.count((*clip)->audioClipId) == 0)
            candidates.emplace_back(*clip, audioClipBounds(canvas, rowRect, **clip));
    return candidates;
}

// Box of 16 by 16 pixels around the end of a fade, centred 4 pixels below the clip's top. A clip
// without length or without that fade has none.
std::optional<juce::Rectangle<int>> TimelineTrackArea::audioClipFadeHandleDotBounds(int x, int y, int width,
                                                                                   const sequencer::AudioClip& clip,
                                                                                   AudioFadeHandle handle) const
{
    const auto fade = handle == AudioFadeHandle::fadeIn ? clip.fadeInTicks : clip.fadeOutTicks;
    if (clip.timelineLengthTicks <= 0 || fade <= 0 || handle == AudioFadeHandle::none)
        return std::nullopt;
    // Three pixels are kept free at either side. With width 106, inner is 100; a half-bar fade at
    // 80 pixels per bar gives p = 40, so the fade-in dot centres at x + 43 and the fade-out dot at
    // x + 63.
    const int inner = std::max(0, width - 6);
    const auto pixels = static_cast<int>(std::lround(static_cast<double>(viewState.pixelsPerBar)
                                                     * static_cast<double>(fade)
                                                     / static_cast<double>(songTicksPerBar())));
    // A fade longer than the clip stops at the far side, and a tiny one still moves one pixel in.
    // The min and max keep the bounds in order when inner is 0, as std::clamp requires.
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
        // Corner zones are 6 to 14 pixels wide: a clip 20 wide gets 10 each. At 8 wide the two
        // zones of 6 overlap, and the fade-in, tested first, wins.
        const int zoneWidth = std::min(14, std::max(6, w / 2));
        const int zoneHeight = std::min(14, std::max(6, rect.getHeight() / 2)) + 4;
        const int top = rect.getY() - 2;
        const bool inBand = position.y >= top && position.y < top + zoneHeight;
        auto handle = AudioFadeHandle::none;
        // Corners come before the dots, so a fade of zero length, which has no dot, can still be
        // pulled out of its corner.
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
        // The item carries the start tick of the painted range, not one read from the clip
        // directly.
        if (handle != AudioFadeHandle::none)
            return { handle, audioClipItem(clip->audioClipId, audioClipPaintRange(*clip).startTick) };
    }
    return { AudioFadeHandle::none, {} };
}

std::optional<SelectedTimelineItem> TimelineTrackArea::audioGainHandleItemAt(juce::Point<int> position) const
{
    for (const auto& [clip, rect] : audioClipHandleCandidatesAt(position))
    {
        // The strip starts 2 pixels above the clip and takes a third of its height, held to 4 to
        // 8, plus 2. A clip 30 high is grabbed from y - 2 up to, but not including, y + 10.
        const int bottom = rect.getY() + std::clamp(rect.getHeight() / 3, 4, 8) + 2;
        if (position.x >= rect.getX() && position.x < rect.getRight() && position.y >= rect.getY() - 2
            && position.y < bottom)
            return audioClipItem(clip->audioClipId, audioClipPaintRange(*clip).startTick);
    }
    return std::nullopt;
}

// Returns true when the press is used up. A fade or gain drag that refuses to begin lets the press
// fall through to the next test, whereas an edge takes it either way.
bool TimelineTrackArea::pressClipHandles(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // Where zones overlap the fade corners win over the edges, the edges over the gain strip.
    if (const auto [handle, item] = audioFadeHandleAt(position);
        handle != AudioFadeHandle::none && beginAudioFadeDrag(item, handle, position.x))
    {
        // The drag is updated at once with the press position, so it takes effect before the
        // pointer moves.
        updateAudioFadeDrag(position.x);
        return true;
    }
    if (const auto edge = resizeEdgeAt(position); edge != ResizeEdge::none)
    {
        if (beginResizeDrag(edge, modifiers))
        {
            updateResizeDrag(position, modifiers);
            setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        }
        // A clip too short to resize: the press goes no further, as over a live edge.
        return true;
    }
    if (const auto item = audioGainHandleItemAt(position); item && beginAudioGainDrag(*item, position))
    {
        updateAudioGainDrag(position);
        return true;
    }
    return false;
}

// Must keep the order of tests in pressClipHandles, or the cursor would promise a different handle
// than the press grabs. It does not check whether a drag could begin, and returns nothing when no
// handle is under the pointer.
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
