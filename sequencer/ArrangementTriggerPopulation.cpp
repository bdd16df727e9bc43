/*
 * Writes the notes of pad clips and MIDI clips into a playback snapshot as pairs of note-on and
 * note-off triggers. Pad clips go through PadNoteWriter, which cuts each note to its clip and to
 * the snapshot; linked clips repeat their pattern phrase, local clips play theirs once. MIDI notes
 * are cut in their own loop. Both paths end in appendNote, which makes room before it writes. The
 * caller must have set playLengthTicks beforehand. Content that cannot play is skipped with the
 * status built, so only running out of room ends a population early.
 */
#include "sequencer/ArrangementTriggerPopulation.h"

#include "sequencer/ArrangementIdLookup.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PadEventTiming.h"

#include <algorithm>
#include <vector>

namespace nolk::sequencer
{
namespace
{
using Status = ArrangementSnapshotStatus;

// The grid of every arrangement snapshot (1/16).
constexpr std::int64_t snapshotGridTicks = 24;

// Room for one more note-on and note-off, doubling the snapshot when it is full.
bool makeRoomForNote(PatternPlaybackSnapshot& snapshot)
{
    // With 1024 places and 1023 used, one pair needs 1025, so 2048 are asked for, or the largest
    // capacity if that is less. Taking the larger of the double and the need also covers a
    // capacity of 0.
    const auto capacity = snapshotTriggerCapacity(snapshot);
    if (snapshot.triggerCount + 2 <= capacity)
        return true;

    const auto wanted = std::min(std::max(capacity * 2, snapshot.triggerCount + 2), PatternPlaybackSnapshot::largestTriggerCapacity);
    // The count is checked again after growing, because the capped size may still be too small for
    // the pair.
    return growSnapshotTriggerCapacity(snapshot, wanted) && snapshot.triggerCount + 2 <= snapshotTriggerCapacity(snapshot);
}

Status appendNote(PatternPlaybackSnapshot& snapshot, const PlaybackTrigger& noteOn, std::int64_t offTick)
{
    // Room for both triggers is secured first, so a note-on is never written without its note-off.
    if (! makeRoomForNote(snapshot))
        return Status::tooManyNotes;

    // The copy keeps the note-on's noteOnTick, event id and pad, so the note-off still tells which
    // note it ends.
    auto noteOff = noteOn;
    noteOff.tick = offTick;
    noteOff.noteOn = false;
    appendPlaybackTrigger(snapshot, noteOn);
    appendPlaybackTrigger(snapshot, noteOff);
    snapshot.lastTriggerTick = std::max(snapshot.lastTriggerTick, offTick);
    return Status::built;
}

// How the events of one clip are placed: its pattern's grid and swing, its phrase's probability.
struct ClipTiming
{
    // These defaults stay in force for a local clip whose source pattern no longer exists.
    std::int64_t gridTicks { snapshotGridTicks };
    std::int32_t swingPercent { 50 };
    TimingDivision timing { TimingDivision::Sixteenth };
    std::int32_t probabilityPercent { 0 };
};

// Swing is worked out from the event's written start, and the nudge is added to it. The result is
// not held to any range: populateLinkedClip wraps it into the pattern, while for local clips emit
// drops what falls outside the clip.
std::int64_t movedStart(const PadEvent& event, const ClipTiming& timing) noexcept
{
    return event.startTick + swingOffsetTicks(event.startTick, timing.gridTicks, timing.swingPercent, timing.timing)
           + nudgeOffsetTicks(event.nudgePercent, timing.gridTicks);
}

// Places single pad notes in the snapshot for both kinds of clip, so that the cutting rules exist
// once. It holds a reference to the snapshot and must not outlive it.
class PadNoteWriter
{
public:
    PadNoteWriter(PatternPlaybackSnapshot& target, std::int64_t offset) : snapshot(target), tickOffset(offset) {}

    // The timeline tick of a clip offset, as the snapshot counts it.
    std::int64_t snapshotTick(const PadClip& clip, std::int64_t clipOffset) const noexcept
    {
        return clipOffset + clip.timelineStartTick - tickOffset;
    }

    // A note at clip offset o, cut at the clip's end and at the snapshot's end.
    Status emit(const PadClip& clip, const PadEvent& event, std::int64_t offset, const ClipTiming& timing)
    {
        const auto clipLength = clip.timelineLengthTicks;
        // A note outside its clip is not an error: built tells the caller's loop to go on with the
        // next one.
        if (offset < 0 || offset >= clipLength || event.lengthTicks <= 0)
            return Status::built;

        const auto on = snapshotTick(clip, offset);
        if (on < 0 || on >= snapshot.playLengthTicks)
            return Status::built;

        // For a clip at 384 lasting 96, an event at offset 72 with length 48 starts at 456 and has
        // 24 ticks left in the clip, so it ends at 480, or sooner if the snapshot does.
        const auto off = std::min(on + std::min(event.lengthTicks, clipLength - offset), snapshot.playLengthTicks);
        if (off <= on)
            return Status::built;

        PlaybackTrigger noteOn;
        noteOn.tick = on;
        noteOn.noteOnTick = on;
        // The step comes from the written start, so swing and nudge do not shift it: start 48 on a
        // grid of 24 is step 2. The other branch avoids a division by zero.
        noteOn.stepIndex = static_cast<std::int32_t>(timing.gridTicks >= 1 ? event.startTick / timing.gridTicks
                                                                           : on / snapshotGridTicks);
        noteOn.eventId = event.eventId;
        noteOn.globalPadIndex = clip.globalPadIndex;
        noteOn.probabilityPercent = timing.probabilityPercent;
        noteOn.velocity = event.velocity;
        noteOn.key = event.key;
        noteOn.panPercent = event.panPercent;
        noteOn.nudgePercent = event.nudgePercent;
        noteOn.sliceNumber = event.sliceNumber;
        return appendNote(snapshot, noteOn, off);
    }

    std::int64_t playLength() const noexcept { return snapshot.playLengthTicks; }

private:
    PatternPlaybackSnapshot& snapshot;
    // Timeline tick that counts as tick 0 of the snapshot.
    std::int64_t tickOffset;
};

// A linked clip repeats its pattern phrase every pattern length from its source start.
Status populateLinkedClip(const SequencerPatternEngine& patterns, const PadClip& clip, PadNoteWriter& writer)
{
    const auto* pattern = patterns.findPattern(clip.sourcePatternId);
    const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
    // The phrase must still be on the clip's own pad; otherwise the clip stays silent.
    if (pattern == nullptr || phrase == nullptr || phrase->globalPadIndex != clip.globalPadIndex)
        return Status::built;

    const auto metrics = patternMetrics(*pattern);
    const auto period = metrics.lengthTicks;
    // The loop below advances by the period, so a period of 0 would never end.
    if (period <= 0 || metrics.gridTicks <= 0 || clip.sourceStartTick < 0 || clip.sourceStartTick >= period)
        return Status::built;

    const ClipTiming timing { metrics.gridTicks, pattern->swingPercent, pattern->timing, phrase->probabilityPercent };
    for (const auto& event : phrase->events)
    {
        if (event.eventId == 0 || event.startTick < 0 || event.startTick >= period || event.lengthTicks <= 0)
            continue;

        // An event moved before 0 or past the pattern's end comes round to the other side instead
        // of being lost, as the pattern repeats.
        const auto start = arrangement::wrapIntoPeriod(movedStart(event, timing), period);
        // Later passes start later still: once one lies past the snapshot's end, so do the rest.
        for (auto offset = arrangement::wrapIntoPeriod(start - clip.sourceStartTick, period);
             offset < clip.timelineLengthTicks && writer.snapshotTick(clip, offset) < writer.playLength(); offset += period)
            if (const auto status = writer.emit(clip, event, offset, timing); status != Status::built)
                return status;
    }
    return Status::built;
}

// A local clip plays its phrase once, placed by the swing of the pattern it came from.
Status populateLocalClip(const SequencerPatternEngine& patterns, const PadClip& clip, const LocalPadPhrase* phrase,
                         PadNoteWriter& writer)
{
    if (phrase == nullptr)
        return Status::built;

    ClipTiming timing;
    timing.probabilityPercent = phrase->probabilityPercent;
    // The pattern is needed only for its feel; the events come from the clip's own phrase.
    if (const auto* pattern = patterns.findPattern(clip.sourcePatternId))
    {
        timing.timing = pattern->timing;
        timing.swingPercent = pattern->swingPercent;
        timing.gridTicks = gridTicks(pattern->timing);
    }

    for (const auto& event : phrase->events)
    {
        if (event.eventId == 0 || event.lengthTicks <= 0)
            continue;

        // Nothing is wrapped here: an event placed at 24 in a clip with source start 48 gets
        // offset -24, and emit leaves it out.
        if (const auto status = writer.emit(clip, event, movedStart(event, timing) - clip.sourceStartTick, timing);
            status != Status::built)
            return status;
    }
    return Status::built;
}
} // namespace

ArrangementSnapshotStatus populateArrangementPadTriggers(const SequencerPatternEngine& patterns,
                                                         const SequencerArrangementEngine& arrangement,
                                                         std::int64_t tickOffset, const std::uint64_t* clipIds,
                                                         int clipCount, PatternPlaybackSnapshot& snapshot)
{
    std::vector<std::uint64_t> listed;
    if (clipIds != nullptr && clipCount > 0)
        listed.assign(clipIds, clipIds + clipCount);
    // The binary search below needs sorted ids, and sorting a copy leaves the caller's array as it
    // was.
    std::sort(listed.begin(), listed.end());

    const ArrangementIdLookup lookup(arrangement);
    PadNoteWriter writer(snapshot, tickOffset);
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
    {
        const auto& clip = *arrangement.getPadClipAt(index);
        if (! isValidGlobalPadIndex(clip.globalPadIndex) || clip.timelineLengthTicks <= 0)
            continue;

        // A null list lets every clip through, whereas a list that is given but has no entries
        // lets none through.
        if (clipIds != nullptr && ! std::binary_search(listed.begin(), listed.end(), clip.clipId))
            continue;

        // Any content kind other than linkedPatternPhrase is played as a local clip.
        const auto status = clip.contentKind == PadClipContentKind::linkedPatternPhrase
                                ? populateLinkedClip(patterns, clip, writer)
                                : populateLocalClip(patterns, clip, lookup.findLocalPadPhrase(clip.localPhraseId), writer);
        if (status != Status::built)
            return status;
    }
    return Status::built;
}

ArrangementSnapshotStatus populateArrangementMidiTriggers(const SequencerArrangementEngine& arrangement,
                                                          std::int64_t tickOffset, std::uint64_t onlyMidiClipId,
                                                          bool includeMuted, PatternPlaybackSnapshot& snapshot)
{
    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
    {
        const auto& clip = *arrangement.getMidiClipAt(index);
        // The flag works only together with a clip id; with id 0, muted clips stay silent whatever
        // the flag says.
        const bool playsMuted = onlyMidiClipId != 0 && includeMuted;
        if (clip.audioTrackId == 0 || clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0
            || (onlyMidiClipId != 0 && clip.midiClipId != onlyMidiClipId) || clip.notes.empty()
            || (clip.muted && ! playsMuted))
            continue;

        const auto clipStart = clip.timelineStartTick;
        const auto clipEnd = clipStart + clip.timelineLengthTicks;
        for (const auto& note : clip.notes)
        {
            if (note.noteId == 0 || note.lengthTicks <= 0)
                continue;

            // A note reaching into the window from before starts at the clip start; one
            // running past the clip end stops there.
            auto on = clipStart + note.startTick - clip.sourceStartTick;
            // For a clip at 960 with source start 96, a note at 48 lasting 96 runs from 912 to
            // 1008 and is then cut to start at 960.
            auto off = on + note.lengthTicks;
            if (off <= clipStart || on >= clipEnd)
                continue;

            on = std::max(on, clipStart) - tickOffset;
            off = std::min(off, clipEnd) - tickOffset;
            off = std::min(off, snapshot.playLengthTicks);
            // Also drops notes that start at or after the snapshot's end, since their end was just
            // pulled back to it.
            if (off <= on)
                continue;

            // Pairs the note-on with its note-off for the instrument; never 0.
            const auto folded = static_cast<std::uint32_t>(((note.noteId >> 32) ^ note.noteId) & 0x3FFFFFFFu);
            PlaybackTrigger noteOn;
            noteOn.tick = on;
            noteOn.noteOnTick = on;
            noteOn.stepIndex = static_cast<std::int32_t>(on / snapshotGridTicks);
            noteOn.eventId = note.noteId;
            noteOn.velocity = note.velocity;
            noteOn.key = note.key;
            noteOn.instrumentTrack = true;
            noteOn.audioTrackId = clip.audioTrackId;
            // The fold keeps 30 bits, so the largest sum is 1073841823, which fits a signed 32-bit
            // value.
            noteOn.noteTag = static_cast<std::int32_t>(folded) + 100000 + (folded == 0 ? 1 : 0);
            if (const auto status = appendNote(snapshot, noteOn, off); status != Status::built)
                return status;
        }
    }
    return Status::built;
}

} // namespace nolk::sequencer
