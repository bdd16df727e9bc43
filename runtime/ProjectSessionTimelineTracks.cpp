// Audio and instrument tracks of the song timeline: create, rename, delete, and clip mutes.
#include "runtime/ProjectSession.h"

#include "runtime/NameLengthLimit.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::runtime
{

// Passing 0 as the preceding track makes the new one go to the end of the list.
bool ProjectSession::createAudioTrackForSongTimeline(SessionSequencerEngine& engine, std::uint64_t& newTrackId,
                                                     domain::AudioTrackChannelMode channelMode)
{
    return createAudioTrackForSongTimelineAfter(engine, 0, newTrackId, channelMode);
}

// The output id is cleared first and set last, so a caller sees 0 after each refusal and a real id
// only once both the lane and the track exist.
bool ProjectSession::createAudioTrackForSongTimelineAfter(SessionSequencerEngine& engine, std::uint64_t afterTrackId,
                                                          std::uint64_t& newTrackId,
                                                          domain::AudioTrackChannelMode channelMode)
{
    newTrackId = 0;

    const auto id = nextTimelineTrackId(project);
    if (id == 0)
        return false;

    // Looked up before the lane is made, so a refusal leaves the arrangement untouched.
    auto& tracks = project.audioTracks();
    auto position = tracks.end();
    if (afterTrackId != 0)
    {
        const auto after = timelineTrackPosition(tracks, afterTrackId);
        if (after == tracks.end())
            return false;
        // Insertion goes before the given position, hence one past the named track. With tracks 4,
        // 7 and 9 and afterTrackId 7, the order becomes 4, 7, new, 9.
        position = std::next(after);
    }

    // The last step that can refuse. It runs before the insertion so that a 0 from it leaves the
    // track list as it was.
    if (engine.sequencerArrangement().createAudioLane(id, false) == 0)
        return false;

    // The id is part of the default name, so id 5 gives "AUDIO 5".
    tracks.insert(position, defaultTimelineTrack(id, "AUDIO " + std::to_string(id), channelMode,
                                                 domain::AudioTrackKind::audio));

    markSequencerStateDirty(engine, withoutPatternResync);
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();
    newTrackId = id;
    return true;
}

// Makes no arrangement lane, which is why the engine stays unused and the change is recorded with
// markChanged instead of markSequencerStateDirty.
bool ProjectSession::createInstrumentTrackForSongTimeline(SessionSequencerEngine&, std::uint64_t& newTrackId)
{
    newTrackId = 0;

    const auto id = nextTimelineTrackId(project);
    if (id == 0)
        return false;

    project.addAudioTrack(defaultTimelineTrack(id, "INSTRUMENT " + std::to_string(id),
                                               domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::instrument));

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();
    newTrackId = id;
    return true;
}

// The length limit is tested on the trimmed name, so spaces around it do not count. An unknown
// track, a blank name or the name it already has returns false, and no listener is called.
bool ProjectSession::renameAudioTrack(std::uint64_t trackId, juce::String name)
{
    auto* track = findMutableAudioTrack(trackId);
    if (isTooLongAName(name.trim()))
        return false;
    auto trimmed = name.trim().toStdString();
    if (track == nullptr || trimmed.empty() || trimmed == track->name())
        return false;

    track->setName(std::move(trimmed));
    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();
    return true;
}

// The track's lanes and MIDI clips are removed from the arrangement before the track leaves the
// list, and listeners are told only after all three are gone.
bool ProjectSession::deleteAudioTrackFromSongTimeline(SessionSequencerEngine& engine, std::uint64_t trackId)
{
    if (trackId == 0 || findAudioTrack(trackId) == nullptr)
        return false;

    auto& arrangement = engine.sequencerArrangement();
    // The range is evaluated once, ahead of the first deletion. The id is used to delete each lane
    // in turn.
    for (const auto laneId : timelineAudioLaneIdsForTrack(arrangement, trackId))
        arrangement.deleteAudioLane(laneId, true);
    arrangement.deleteMidiClipsForAudioTrack(trackId);

    std::erase_if(project.audioTracks(), [trackId](const auto& track) { return track.id() == trackId; });

    // The track itself is gone, so something always changed here.
    markSequencerStateDirty(engine, withoutPatternResync);
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();
    return true;
}

// Returns true only when at least one clip really changed. An empty set, or clips already in the
// wanted state, leaves the sequencer state unmarked.
bool ProjectSession::setTimelineAudioClipsMuted(SessionSequencerEngine& engine,
                                                const std::set<std::uint64_t>& audioClipIds, bool muted)
{
    auto& arrangement = engine.sequencerArrangement();

    bool changed = false;
    // The call stands left of the ||, so it runs for each clip. The other way round,
    // short-circuiting would skip every clip after the first one that changed.
    for (const auto clipId : audioClipIds)
        changed = arrangement.setAudioClipMuted(clipId, muted) || changed;

    if (! changed)
        return false;

    markSequencerStateDirty(engine, withoutPatternResync);
    return true;
}

} // namespace nolk::runtime
