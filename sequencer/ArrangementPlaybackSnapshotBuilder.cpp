/*
 * Turns the song, the whole arrangement, listed pad clips or one MIDI clip into a playback
 * snapshot. Each builder resets the snapshot, finds where it ends, sets its length and loop
 * fields, has the population functions append the notes, then finalises once. The length must be
 * set before the notes, because the population code cuts them at it. The song and arrangement
 * builders differ in their checks and in how they find the end, and share buildTimeline for the
 * rest; the clip builders fill the snapshot themselves and do not loop.
 */
#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"

#include "sequencer/ArrangementTickMath.h"
#include "sequencer/ArrangementTriggerPopulation.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSongEngine.h"

#include <algorithm>

namespace nolk::sequencer
{
namespace
{
using Status = ArrangementSnapshotStatus;

// The full builders leave through here on every path, so the caller's status is always written and
// the returned bool cannot disagree with it.
bool report(Status result, Status& status) noexcept
{
    status = result;
    return result == Status::built;
}

// The end of the arrangement's last item of any kind.
std::int64_t arrangementEnd(const SequencerArrangementEngine& arrangement)
{
    // Stays 0 when no item has a usable range, which the caller reports as nothingToPlay.
    std::int64_t end = 0;
    // Works for all four record types because they share the two timeline field names. Items with
    // a negative start or no length are passed over; muting is not looked at, so a muted MIDI clip
    // still extends the end.
    const auto raise = [&end](const auto* record) {
        if (record->timelineStartTick >= 0 && record->timelineLengthTicks > 0)
            end = std::max(end, record->timelineStartTick + record->timelineLengthTicks);
    };
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        raise(arrangement.getSequenceBlockAt(index));
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        raise(arrangement.getPadClipAt(index));
    // Audio clips give no triggers here but do count for the end, so an arrangement holding only
    // audio still gets a snapshot of its full length.
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
        raise(arrangement.getAudioClipAt(index));
    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
        raise(arrangement.getMidiClipAt(index));
    return end;
}

// The timeline up to `end`, or the loop: the loop is held on the timeline, so that no end
// computed from it can overflow.
Status buildTimeline(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                     std::int64_t end, bool loopEnabled, std::int64_t loopStartTick, std::int64_t loopLengthTicks,
                     std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    // A start of -50 with a length of 0 becomes 0 and 1. The minimum length of 1 keeps a looped
    // snapshot from being empty.
    const auto loopStart = std::clamp<std::int64_t>(loopStartTick, 0, arrangement::timelineLimit);
    const auto loopLength = std::clamp<std::int64_t>(loopLengthTicks, 1, arrangement::timelineLimit);

    snapshot.sourceId = 1;
    snapshot.revision = revision;
    snapshot.originTick = 0;
    // With the loop on, `end` is not used: a loop from 768 lasting 384 gives a length of 1152 and
    // repeats from 768, even if the content ends earlier or later.
    snapshot.playLengthTicks = loopEnabled ? loopStart + loopLength : end;
    snapshot.loopStartTick = loopEnabled ? loopStart : 0;
    snapshot.loopLengthTicks = loopEnabled ? loopLength : end;
    snapshot.looping = loopEnabled;

    // The tick offset of 0 makes snapshot ticks equal timeline ticks, and the null id list means
    // every pad clip. The first status other than built stops the build, leaving the snapshot
    // partly filled.
    if (const auto status = populateArrangementPadTriggers(patterns, arrangement, 0, nullptr, 0, snapshot);
        status != Status::built)
        return status;
    if (const auto status = populateArrangementMidiTriggers(arrangement, 0, 0, false, snapshot); status != Status::built)
        return status;

    // Runs once, after both populations, since they append clip by clip and not in tick order
    // across the timeline.
    finaliseSnapshotTriggers(snapshot);
    // The length decides here, not the number of triggers: a timeline without a single note still
    // counts as built.
    return snapshot.playLengthTicks > 0 ? Status::built : Status::nothingToPlay;
}
} // namespace

bool buildSequenceSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                       const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                                       std::int64_t loopLengthTicks, std::uint64_t revision,
                                       PatternPlaybackSnapshot& snapshot, ArrangementSnapshotStatus& status)
{
    resetPlaybackSnapshot(snapshot);
    const auto analysis = song.analyse(patterns, arrangement);
    // Either issue refuses the whole song, and it is tested before the end so that a broken song
    // is reported as unplayable and not as empty.
    if (analysis.has(SongLayoutIssue::BrokenReference) || analysis.has(SongLayoutIssue::MissingSource))
        return report(Status::unplayableSource, status);
    if (analysis.songEndTickExclusive <= 0)
        return report(Status::nothingToPlay, status);

    return report(buildTimeline(patterns, arrangement, analysis.songEndTickExclusive, loopEnabled, loopStartTick,
                                loopLengthTicks, revision, snapshot),
                  status);
}

bool buildSequenceSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                       const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                                       std::int64_t loopLengthTicks, std::uint64_t revision,
                                       PatternPlaybackSnapshot& snapshot)
{
    // Only there to receive the reason, which this overload does not hand on.
    auto status = Status::built;
    return buildSequenceSongPlaybackSnapshot(patterns, arrangement, song, loopEnabled, loopStartTick, loopLengthTicks,
                                             revision, snapshot, status);
}

bool buildSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                               const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                               std::int64_t loopLengthTicks, std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    return buildSequenceSongPlaybackSnapshot(patterns, arrangement, song, loopEnabled, loopStartTick, loopLengthTicks,
                                             revision, snapshot);
}

bool buildArrangementPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                      bool loopEnabled, std::int64_t loopStartTick, std::int64_t loopLengthTicks,
                                      std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                      ArrangementSnapshotStatus& status)
{
    resetPlaybackSnapshot(snapshot);
    // No song analysis is made here, so a linked clip whose pattern or phrase is gone does not
    // fail the build; populateLinkedClip just adds no notes for it.
    const auto end = arrangementEnd(arrangement);
    if (end <= 0)
        return report(Status::nothingToPlay, status);

    return report(buildTimeline(patterns, arrangement, end, loopEnabled, loopStartTick, loopLengthTicks, revision, snapshot),
                  status);
}

bool buildArrangementPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                      bool loopEnabled, std::int64_t loopStartTick, std::int64_t loopLengthTicks,
                                      std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    auto status = Status::built;
    return buildArrangementPlaybackSnapshot(patterns, arrangement, loopEnabled, loopStartTick, loopLengthTicks, revision,
                                            snapshot, status);
}

bool buildArrangementPadClipPlaybackSnapshot(const SequencerPatternEngine& patterns,
                                             const SequencerArrangementEngine& arrangement, const std::uint64_t* clipIds,
                                             int clipCount, std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                             ArrangementSnapshotStatus& status)
{
    resetPlaybackSnapshot(snapshot);
    if (clipIds == nullptr || clipCount <= 0)
        return report(Status::nothingToPlay, status);

    // Ids that match no clip, or a clip without a usable range, are skipped, and a repeated id
    // changes nothing because only the largest end is kept. The build fails only if none of the
    // ids gives an end.
    std::int64_t end = 0;
    for (int index = 0; index < clipCount; ++index)
        if (const auto* clip = arrangement.findPadClip(clipIds[index]);
            clip != nullptr && clip->timelineStartTick >= 0 && clip->timelineLengthTicks >= 1)
            end = std::max(end, clip->timelineStartTick + clip->timelineLengthTicks);
    if (end <= 0)
        return report(Status::nothingToPlay, status);

    snapshot.sourceId = 1;
    snapshot.revision = revision;
    snapshot.originTick = 0;
    // The clips keep their timeline positions: a single clip at 768 lasting 384 gives a length of
    // 1152, with no note before 768.
    snapshot.playLengthTicks = end;
    snapshot.loopStartTick = 0;
    snapshot.loopLengthTicks = end;
    snapshot.looping = false;
    if (const auto result = populateArrangementPadTriggers(patterns, arrangement, 0, clipIds, clipCount, snapshot);
        result != Status::built)
        return report(result, status);

    finaliseSnapshotTriggers(snapshot);
    return report(Status::built, status);
}

bool buildArrangementPadClipPlaybackSnapshot(const SequencerPatternEngine& patterns,
                                             const SequencerArrangementEngine& arrangement, const std::uint64_t* clipIds,
                                             int clipCount, std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    auto status = Status::built;
    return buildArrangementPadClipPlaybackSnapshot(patterns, arrangement, clipIds, clipCount, revision, snapshot, status);
}

bool buildArrangementMidiClipPlaybackSnapshot(const SequencerArrangementEngine& arrangement, std::uint64_t midiClipId,
                                              std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                              ArrangementSnapshotStatus& status)
{
    resetPlaybackSnapshot(snapshot);
    // Id 0 must not get through to the population call below, where it means every MIDI clip and
    // not one.
    const auto* clip = midiClipId != 0 ? arrangement.findMidiClip(midiClipId) : nullptr;
    if (clip == nullptr || clip->timelineStartTick < 0 || clip->timelineLengthTicks <= 0)
        return report(Status::nothingToPlay, status);

    const auto end = clip->timelineStartTick + clip->timelineLengthTicks;
    snapshot.sourceId = 1;
    snapshot.revision = revision;
    snapshot.originTick = 0;
    snapshot.playLengthTicks = end;
    snapshot.loopStartTick = 0;
    snapshot.loopLengthTicks = end;
    snapshot.looping = false;
    // Naming the clip together with the true flag is what lets a muted clip sound. A clip without
    // notes still ends as built, with no triggers.
    if (const auto result = populateArrangementMidiTriggers(arrangement, 0, midiClipId, true, snapshot);
        result != Status::built)
        return report(result, status);

    finaliseSnapshotTriggers(snapshot);
    return report(Status::built, status);
}

bool buildArrangementMidiClipPlaybackSnapshot(const SequencerArrangementEngine& arrangement, std::uint64_t midiClipId,
                                              std::uint64_t revision, PatternPlaybackSnapshot& snapshot)
{
    auto status = Status::built;
    return buildArrangementMidiClipPlaybackSnapshot(arrangement, midiClipId, revision, snapshot, status);
}

} // namespace nolk::sequencer
