/*
 * Carries out direct commands on the track area: changing zoom and tool, clearing MUTE or SOLO
 * across the project, adding tracks and keeping the input source of audio tracks. Project changes
 * are wrapped in an undo gesture: begin, then the session's calls, then finish if something
 * changed or cancel if nothing did. The undo callbacks are optional and are tested before use.
 * Zoom and tool live in the shared view state, so editToolChanged has to be called after the new
 * tool is stored there.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"
#include "runtime/EngineSessionSequencer.h"

#include <algorithm>
#include <cmath>

// The track area's operations that the workspace calls directly: zoom steps, tool changes, the
// all-tracks mute and solo of the ruler, adding tracks from its menu, and the input and arm
// state the workspace hands through.
namespace nolk::desktop
{

namespace
{
// These repeat the limits in TimelineViewState and have to stay equal to them.
constexpr int minimumPixelsPerBar = 24;
constexpr int maximumPixelsPerBar = 32768;

// A button other than mute reads as solo here, which is why the functions that take a button turn
// other values away first.
bool hasFlag(bool muted, bool soloed, TimelineTrackArea::TrackMixButton button)
{
    return button == TimelineTrackArea::TrackMixButton::mute ? muted : soloed;
}

template <typename MixState>
MixState withFlagCleared(MixState state, TimelineTrackArea::TrackMixButton button)
{
    if (button == TimelineTrackArea::TrackMixButton::mute)
        state.muted = false;
    else
        state.soloed = false;
    return state;
}
} // namespace

// Zooms around the middle of the clip area, so the song position there stays put. From 88 to 176
// pixels per bar with a clip area 800 wide and scrollX 100, the anchor is 400, the content under
// it moves from 500 to 1000, and scrollX becomes 600.
void TimelineTrackArea::zoomBy(float factor)
{
    const int p = viewState.pixelsPerBar;
    const int n = std::clamp(static_cast<int>(std::lround(factor * static_cast<float>(p))), minimumPixelsPerBar,
                             maximumPixelsPerBar);
    // At a limit, or when rounding gives the same width, the view is left alone and no change is
    // announced.
    if (n == p)
        return;
    // Subtracting no more than is there keeps both widths at zero or above in a very small window,
    // so the clamp below gets a valid range.
    const int w = getWidth() - std::min(getWidth(), timelineScrollBarThickness);
    const int clipWidth = w - std::min(w, trackListWidth);
    const int anchor = std::clamp(clipWidth / 2, 0, clipWidth);
    viewState.pixelsPerBar = n;
    viewState.scrollX = static_cast<int>(std::lround(static_cast<float>(n)
                                                     * (static_cast<float>(anchor + viewState.scrollX)
                                                        / static_cast<float>(std::max(p, 1)))))
                        - anchor;
    notifyViewChanged();
}

void TimelineTrackArea::editToolChanged()
{
    const auto tool = viewState.tool;
    // The cut line shows only under the CUT tool.
    clearCutPreview();
    // A DRAW drag goes on under DRAW only; leaving LISTEN stops listening.
    if (gesture != nullptr && !gesture->continuesUnderTool(tool))
        cancelGesture();
    if (tool == TimelineEditTool::DRAW)
    {
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
        requestFullRepaint();
        return;
    }
    switch (tool)
    {
        case TimelineEditTool::CUT:
        case TimelineEditTool::BEND:
            setMouseCursor(juce::MouseCursor::CrosshairCursor);
            break;
        case TimelineEditTool::ERASE:
        case TimelineEditTool::LISTEN:
            setMouseCursor(juce::MouseCursor::PointingHandCursor);
            break;
        // SELECT ends up here; DRAW has already returned above.
        default:
            setMouseCursor(juce::MouseCursor::NormalCursor);
            break;
    }
    requestFullRepaint();
}

// Stops at the first set flag among the groups, their pads and the audio tracks; a button other
// than mute or solo gives false.
bool TimelineTrackArea::hasTimelineMixFlag(TrackMixButton button) const
{
    if (button != TrackMixButton::mute && button != TrackMixButton::solo)
        return false;
    const auto& project = session.getProject();
    for (const auto& group : project.groups())
    {
        if (hasFlag(group.mixState().muted, group.mixState().soloed, button))
            return true;
        for (const auto& pad : group.padTracks())
            if (hasFlag(pad.mixState().muted, pad.mixState().soloed, button))
                return true;
    }
    for (const auto& track : project.audioTracks())
        if (hasFlag(track.mixState().muted, track.mixState().soloed, button))
            return true;
    return false;
}

int TimelineTrackArea::clearTimelineMixFlag(TrackMixButton button)
{
    if (button != TrackMixButton::mute && button != TrackMixButton::solo)
        return 0;
    // Ids are gathered before anything is changed, because the setters may alter the lists being
    // walked. This also lets the function leave without opening an undo gesture when no flag is
    // set.
    std::vector<domain::GroupId> groups;
    std::vector<domain::PadTrackId> pads;
    std::vector<std::uint64_t> tracks;
    for (const auto& group : session.getProject().groups())
        if (hasFlag(group.mixState().muted, group.mixState().soloed, button))
            groups.push_back(group.id());
    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            if (hasFlag(pad.mixState().muted, pad.mixState().soloed, button))
                pads.push_back(pad.id());
    for (const auto& track : session.getProject().audioTracks())
        if (hasFlag(track.mixState().muted, track.mixState().soloed, button))
            tracks.push_back(track.id());
    if (groups.empty() && pads.empty() && tracks.empty())
        return 0;

    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(button == TrackMixButton::mute ? "Change MUTE to OFF for all timeline tracks"
                                                                 : "Change SOLO to OFF for all timeline tracks");
    // Counts only the setters that report success; an item that has gone or whose flag is already
    // off is passed over.
    int changed = 0;
    // Each is looked up again: an earlier change may have changed the project.
    for (const auto id : groups)
        if (const auto* group = session.findGroup(id))
            if (hasFlag(group->mixState().muted, group->mixState().soloed, button)
                && session.setGroupMixState(id, withFlagCleared(group->mixState(), button)))
                ++changed;
    for (const auto& id : pads)
        if (const auto* pad = session.findPadTrack(id))
            if (hasFlag(pad->mixState().muted, pad->mixState().soloed, button)
                && session.setPadMixState(id, withFlagCleared(pad->mixState(), button)))
                ++changed;
    for (const auto id : tracks)
        if (const auto* track = session.findAudioTrack(id))
            if (hasFlag(track->mixState().muted, track->mixState().soloed, button)
                && session.setAudioTrackMixState(id, withFlagCleared(track->mixState(), button)))
                ++changed;

    // When the session accepted none of the changes, the opened gesture is cancelled rather than
    // finished without a change in it.
    if (changed == 0)
    {
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        return 0;
    }
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
    requestFullRepaint();
    if (onTimelineStateChanged)
        onTimelineStateChanged();
    return changed;
}

// The undo gesture is opened before the track is created and closed on both outcomes; the view is
// notified only after a success. The sequencer adapter is built on the engine, so without one
// nothing happens.
void TimelineTrackArea::addAudioTrackFromMenu(domain::AudioTrackChannelMode mode)
{
    if (auditionEngine == nullptr)
        return;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture(mode == domain::AudioTrackChannelMode::mono ? "Add mono audio track"
                                                                              : "Add stereo audio track");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    std::uint64_t newTrackId = 0;
    if (session.createAudioTrackForSongTimeline(sequencer, newTrackId, mode))
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
        notifyViewChanged();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

// Follows the same order as the audio track case: begin, create, then finish or cancel.
void TimelineTrackArea::addInstrumentTrackFromMenu()
{
    if (auditionEngine == nullptr)
        return;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Add instrument track");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    std::uint64_t newTrackId = 0;
    if (session.createInstrumentTrackForSongTimeline(sequencer, newTrackId))
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
        notifyViewChanged();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

// An empty source id is resolved now and stored, so a later change of the default no longer
// reaches this track. Track id 0 is ignored.
void TimelineTrackArea::setAudioTrackInputSourceId(std::uint64_t trackId, const juce::String& sourceId)
{
    if (trackId == 0)
        return;
    auto id = sourceId;
    if (id.isEmpty())
    {
        id = defaultInputSourceIdProvider ? defaultInputSourceIdProvider() : juce::String();
        if (id.isEmpty())
            id = "device:0";
    }
    audioTrackInputSourceIds[trackId] = id;
    requestFullRepaint();
}

// A track with no stored id asks the provider anew on each call, and so follows the default as it
// changes.
juce::String TimelineTrackArea::audioTrackInputSourceId(std::uint64_t trackId) const
{
    if (const auto found = audioTrackInputSourceIds.find(trackId); found != audioTrackInputSourceIds.end())
        return found->second;
    if (defaultInputSourceIdProvider)
        if (auto id = defaultInputSourceIdProvider(); id.isNotEmpty())
            return id;
    return "device:0";
}

int TimelineTrackArea::audioTrackInputChannelStart(std::uint64_t trackId) const
{
    const auto found = audioTrackInputSourceIds.find(trackId);
    if (found == audioTrackInputSourceIds.end())
        return 0;
    // Device inputs name their first channel: "device:N" or "device-mono:N".
    const auto& id = found->second;
    if (!id.startsWith("device:") && !id.startsWith("device-mono:"))
        return 0;
    const auto channelText = id.fromFirstOccurrenceOf(":", false, false);
    // "device-mono:3" gives 3, while "device:" and "device:1x" give 0. containsOnly accepts an
    // empty text, hence the separate test, and the limit of six digits keeps the number well
    // inside an int.
    if (!channelText.containsOnly("0123456789") || channelText.isEmpty() || channelText.length() > 6)
        return 0;
    return std::max(0, channelText.getIntValue());
}

} // namespace nolk::desktop
