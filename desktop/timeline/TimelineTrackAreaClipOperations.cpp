/*
 * Changes clips from the timeline and gathers the clips and tick range for a stem bounce. An edit
 * first checks its targets, then opens an undo gesture, changes the arrangement or the session,
 * publishes the result, closes the gesture and repaints. Once a gesture is open, each way out has
 * to close it, also when nothing changed. Most edits use the sequencer gesture; separating
 * channels uses the project gesture, which is rolled back on failure. Clips with a pending stretch
 * are left out of reverse, hold tempo and separation.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The clip operations of the clip menu: mute of audio and MIDI clips, reverse, hold tempo,
// left/right separation and the stem selection. Each is one undo step.
namespace nolk::desktop
{

namespace
{
// Used in undo names: 1 gives "timeline audio clip" without a number, 3 gives "3 timeline audio
// clips".
juce::String audioClipCountLabel(std::size_t count)
{
    return count == 1 ? juce::String("timeline audio clip")
                      : juce::String(static_cast<int>(count)) + " timeline audio clips";
}

juce::String onOff(bool value) { return value ? "ON" : "OFF"; }

// The planned change for one clip. The first pass of toggleAudioClipHoldTempoTargets fills these,
// the second applies them.
struct HoldTempoTarget
{
    std::uint64_t audioClipId = 0;
    std::int64_t lengthTicks = 0; // 0 keeps the length
};
} // namespace

// Returns a pointer into the view model's own map, so use it at once and don't keep it. An asset
// without an entry gives nullptr, which canSeparateAudioClipChannels takes as a refusal.
const sequencer::AudioAssetMetadata* TimelineTrackArea::cachedAudioMetadataForClip(const sequencer::AudioClip& clip) const
{
    const auto& metadata = arrangementViewModel().audioAssetMetadataById;
    const auto found = metadata.find(clip.audioAssetId);
    return found != metadata.end() ? &found->second : nullptr;
}

// Unmutes only when each target exists and is muted already; a mixed selection becomes fully
// muted. With one muted and one sounding clip, the first call mutes both and the next unmutes
// both. An id that isn't found counts as not muted.
bool TimelineTrackArea::toggleAudioClipMuteTargets(const std::set<std::uint64_t>& targets)
{
    bool allMuted = auditionEngine != nullptr && !targets.empty();
    if (allMuted)
        for (const auto id : targets)
            if (const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(id);
                clip == nullptr || !clip->muted)
                allMuted = false;
    return setAudioClipMuteTargets(targets, !allMuted);
}

// Sets one state for the whole set through the session, not clip by clip on the arrangement. The
// undo name counts the ids passed in, whether or not they were found.
bool TimelineTrackArea::setAudioClipMuteTargets(const std::set<std::uint64_t>& targets, bool muted)
{
    if (auditionEngine == nullptr || targets.empty())
        return false;
    beginSequencerUndoGesture("Change MUTE to " + onOff(muted) + " for " + audioClipCountLabel(targets.size()));
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    if (!session.setTimelineAudioClipsMuted(sequencer, targets, muted))
    {
        // The gesture is already open here, so it must be closed before leaving, even though the
        // session refused the change.
        finishSequencerUndoGesture();
        return false;
    }
    refreshSongPlaybackSnapshotAfterTimelineEdit();
    notifyViewChanged();
    finishSequencerUndoGesture();
    requestFullRepaint();
    return true;
}

bool TimelineTrackArea::toggleMidiClipMuted(std::uint64_t midiClipId)
{
    if (auditionEngine == nullptr)
        return false;
    const auto* clip = auditionEngine->getSequencerArrangement().findMidiClip(midiClipId);
    return clip != nullptr && setMidiClipMuted(midiClipId, !clip->muted);
}

bool TimelineTrackArea::setMidiClipMuted(std::uint64_t midiClipId, bool muted)
{
    if (auditionEngine == nullptr || midiClipId == 0)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto* clip = arrangement.findMidiClip(midiClipId);
    // A clip already in the wanted state ends here, before the gesture opens, so a call without
    // effect opens no undo step.
    if (clip == nullptr || clip->muted == muted)
        return false;
    beginSequencerUndoGesture("Change MUTE to " + onOff(muted) + " for timeline MIDI clip");
    if (!arrangement.setMidiClipMuted(midiClipId, muted))
    {
        finishSequencerUndoGesture();
        return false;
    }
    publishTimelineEdit(false);
    finishSequencerUndoGesture();
    requestFullRepaint();
    return true;
}

// Tells only whether there are targets. The checks for a pending stretch come later in
// toggleAudioClipReverseTargets, so reverseSelectedAudioClip can still return false after this
// said true.
bool TimelineTrackArea::canReverseSelectedAudioClip() const
{
    return !audioClipSelectionTargetIds(0, {}).empty();
}

bool TimelineTrackArea::reverseSelectedAudioClip()
{
    const auto targets = audioClipSelectionTargetIds(0, {});
    return toggleAudioClipReverseTargets(targets, primaryAudioClipOfTargets(targets, 0));
}

// The primary clip picks the direction and the targets all get that same value; they aren't
// flipped one by one. If the primary plays forward and another target is already reversed, both
// end up reversed.
bool TimelineTrackArea::toggleAudioClipReverseTargets(const std::set<std::uint64_t>& targets, std::uint64_t primary)
{
    if (auditionEngine == nullptr || primary == 0 || targets.empty())
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto* primaryClip = arrangement.findAudioClip(primary);
    // A pending stretch on the primary clip refuses the whole operation; on another target it
    // merely skips that clip in the loop below.
    if (primaryClip == nullptr || isAudioStretchPending(primary))
        return false;
    const bool reverse = !primaryClip->reverse;
    beginSequencerUndoGesture("Change REVERSE to " + onOff(reverse) + " for " + audioClipCountLabel(targets.size()));
    bool changed = false;
    // The setter stands left of the "or" so that it runs for each clip. With "changed" first, the
    // evaluation would stop short after the first success and leave the rest untouched.
    for (const auto id : targets)
        if (arrangement.findAudioClip(id) != nullptr && !isAudioStretchPending(id))
            changed = arrangement.setAudioClipReverse(id, reverse) || changed;
    if (!changed)
    {
        finishSequencerUndoGesture();
        return false;
    }
    publishTimelineEdit(false);
    finishSequencerUndoGesture();
    requestFullRepaint();
    return true;
}

// Works in two passes: the first computes and checks the lengths without touching the arrangement,
// the second applies them within one undo gesture. As with reverse, the primary clip's present
// state decides the direction for all targets.
bool TimelineTrackArea::toggleAudioClipHoldTempoTargets(const std::set<std::uint64_t>& targets, std::uint64_t primary)
{
    if (auditionEngine == nullptr || primary == 0 || targets.empty())
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto* primaryClip = arrangement.findAudioClip(primary);
    if (primaryClip == nullptr || isAudioStretchPending(primary))
        return false;
    const bool held = primaryClip->holdTempo;
    const double bpm = auditionEngine->getSequencerTempoBpm();

    // Releasing gives each clip back its natural length at the song's tempo; one clip whose
    // length cannot be worked out stops the whole operation before anything changed.
    std::vector<HoldTempoTarget> entries;
    for (const auto id : targets)
    {
        const auto* clip = arrangement.findAudioClip(id);
        if (clip == nullptr || isAudioStretchPending(id))
            continue;
        HoldTempoTarget target { id, 0 };
        if (held)
        {
            sequencer::AudioAssetMetadata metadata;
            // Writing the test as "not greater than zero" also rejects a NaN tempo or sample rate,
            // which a plain "less or equal" would let through.
            if (!arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata) || !(bpm > 0.0)
                || !(metadata.sourceSampleRate > 0.0) || clip->sourceLengthSamples < 1)
                return false;
            // Seconds of source times beats per second times 96 ticks per beat. At 120 BPM, 48000
            // samples recorded at 48000 Hz last one second, which is 2 beats or 192 ticks.
            const double length = bpm * static_cast<double>(clip->sourceLengthSamples) * 96.0
                                  / (metadata.sourceSampleRate * 60.0);
            // Checked before rounding, because llround has no defined result for a value outside
            // the integer range. Half the range leaves headroom for adding a start tick.
            if (!std::isfinite(length) || length > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
                return false;
            // At least one tick, since 0 would be read as "keep the length" in the second pass.
            target.lengthTicks = std::max<std::int64_t>(1, std::llround(length));
        }
        entries.push_back(target);
    }
    if (entries.empty())
        return false;

    beginSequencerUndoGesture("Change HOLD TEMPO to " + onOff(!held) + " for " + audioClipCountLabel(entries.size()));
    bool changed = false;
    for (const auto& target : entries)
    {
        const auto* clip = arrangement.findAudioClip(target.audioClipId);
        if (clip == nullptr)
            continue;
        if (target.lengthTicks > 0 && target.lengthTicks != clip->timelineLengthTicks)
        {
            if (!arrangement.setAudioClipTimelineLength(target.audioClipId, target.lengthTicks))
            {
                // Clips handled before the refused one stay changed, so they still have to be
                // published before the gesture closes.
                if (changed)
                    publishTimelineEdit(false);
                finishSequencerUndoGesture();
                return false;
            }
            changed = true;
            // Looked up again after the length edit, so that the test of the hold flag below reads
            // the clip's present state.
            clip = arrangement.findAudioClip(target.audioClipId);
        }
        if (clip != nullptr && clip->holdTempo != !held)
            changed = arrangement.setAudioClipHoldTempo(target.audioClipId, !held) || changed;
    }
    if (!changed)
    {
        finishSequencerUndoGesture();
        return false;
    }
    publishTimelineEdit(false);
    finishSequencerUndoGesture();
    requestFullRepaint();
    return true;
}

// The clip needs a valid source range, a lane, a stereo track that isn't an instrument track, and
// cached metadata with more than one channel.
bool TimelineTrackArea::canSeparateAudioClipChannels(std::uint64_t clipId) const
{
    if (clipId == 0 || auditionEngine == nullptr || isAudioStretchPending(clipId))
        return false;
    const auto& model = arrangementViewModel();
    const auto found = model.audioClipsById.find(clipId);
    if (found == model.audioClipsById.end() || found->second == nullptr)
        return false;
    const auto& clip = *found->second;
    if (clip.sourceLengthSamples <= 0 || clip.sourceStartSample < 0)
        return false;
    const auto* lane = auditionEngine->getSequencerArrangement().findAudioLane(clip.audioLaneId);
    if (lane == nullptr)
        return false;
    const auto* track = session.findAudioTrack(lane->outputRouteId);
    if (track == nullptr || track->isInstrumentTrack() || track->channelMode() != domain::AudioTrackChannelMode::stereo)
        return false;
    const auto* metadata = cachedAudioMetadataForClip(clip);
    // The source must cover the whole used range. With 48000 samples in the asset, a clip starting
    // at sample 40000 and using 10000 would need 50000 and is refused.
    return metadata != nullptr && metadata->numChannels > 1 && metadata->sourceLengthSamples > 0
           && metadata->sourceLengthSamples >= clip.sourceStartSample + clip.sourceLengthSamples;
}

bool TimelineTrackArea::separateAudioClipChannels(std::uint64_t clipId)
{
    if (auditionEngine == nullptr || !canSeparateAudioClipChannels(clipId))
        return false;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Separate L/R for timeline audio clip");
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    const auto result = session.separateTimelineAudioClipChannelsToMonoTracks(sequencer, clipId);
    if (!result.ok)
    {
        // Unlike the sequencer edits, a failure here restores the state from the start of the
        // gesture, so a partly done separation doesn't remain.
        cancelProjectUndoGestureRestoringStart();
        if (onShowMessage)
            onShowMessage(result.message.isNotEmpty() ? result.message
                                                      : juce::String("Could not separate the audio clip."));
        return false;
    }
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    refreshSongPlaybackSnapshotAfterTimelineEdit();
    // The rows are rebuilt before the view is notified, so listeners meet rows that match the new
    // tracks.
    rebuildRows();
    notifyViewChanged();
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
    requestFullRepaint();
    return true;
}

// Selected audio clips win; clipId is a fallback for when none is selected. With clips 4 and 5
// selected and clipId 9, the result holds 4 and 5 but not 9.
std::optional<TimelineBounceSelection> TimelineTrackArea::buildAudioClipStemSelection(std::uint64_t clipId) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    std::set<std::uint64_t> ids;
    for (const auto& item : normalizedTimelineItems(selectedTimelineItems))
        if (item.isAudioClip() && arrangement.findAudioClip(item.audioClipId) != nullptr)
            ids.insert(item.audioClipId);
    if (ids.empty() && clipId != 0 && arrangement.findAudioClip(clipId) != nullptr)
        ids.insert(clipId);
    return buildStemSelectionForAudioClipIds(ids);
}

// The range runs from the earliest start to the latest end, gaps included: clips at 0 to 384 and
// 768 to 1152 give 0 to 1152. Missing clips and clips without length are dropped.
std::optional<TimelineBounceSelection>
TimelineTrackArea::buildStemSelectionForAudioClipIds(const std::set<std::uint64_t>& ids) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    TimelineBounceSelection selection;
    // Start and end begin at opposite extremes so that the first accepted clip replaces both.
    auto start = std::numeric_limits<std::int64_t>::max();
    auto end = std::numeric_limits<std::int64_t>::min();
    for (const auto id : ids)
    {
        const auto* clip = arrangement.findAudioClip(id);
        if (clip == nullptr || clip->timelineLengthTicks <= 0)
            continue;
        selection.audioClipIds.insert(id);
        start = std::min(start, clip->timelineStartTick);
        end = std::max(end, clip->timelineStartTick + clip->timelineLengthTicks);
    }
    if (selection.audioClipIds.empty() || start >= end)
        return std::nullopt;
    selection.startTick = start;
    selection.endTick = end;
    return selection;
}

} // namespace nolk::desktop
