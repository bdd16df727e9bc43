/*
 * Edits MIDI clips and their notes on the song timeline and holds the snap grid setting. A clip is
 * a window, given by its timeline start and length, onto a note area of sourceLengthTicks ticks;
 * sourceStartTick says where the window begins in that area, and notes count their starts from the
 * area's tick 0. Edits that resize a clip or its note area in place first save a copy, then change
 * the live clip and pass both to commitMidiClipIfValid, which keeps the change or restores the
 * copy. Splits and duplicates are built aside and validated before they are stored.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementTickMath.h"

#include <algorithm>

// MIDI clips and their notes, and the snap grid of the song timeline.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{

// The timeline tick at which the clip's source tick 0 lies.
std::int64_t originOf(const MidiClip& clip) noexcept
{
    // Can be negative, because a clip may start on the timeline at a smaller tick than its
    // sourceStartTick: 240 - 480 gives -240.
    return clip.timelineStartTick - clip.sourceStartTick;
}

bool isValidKey(int key) noexcept
{
    return key >= 0 && key <= 127;
}

// Velocity 0 is refused because MIDI reads a note-on with velocity 0 as a note-off.
bool isValidVelocity(int velocity) noexcept
{
    return velocity >= 1 && velocity <= 127;
}

// The pointer leads into clip.notes, so it is stale once that list grows or is replaced, as a
// rollback in commitMidiClipIfValid does.
MidiNoteEvent* findNote(MidiClip& clip, std::uint64_t noteId) noexcept
{
    for (auto& note : clip.notes)
        if (note.noteId == noteId)
            return &note;

    return nullptr;
}

// Run on every copied clip, since the copy would otherwise hold notes with the same ids as its
// source.
void giveNotesNewIds(MidiClip& clip, SequencerArrangementEngine& engine)
{
    for (auto& note : clip.notes)
        note.noteId = engine.nextMidiNoteId();
}
} // namespace

// Clips -------------------------------------------------------------------------------------

bool SequencerArrangementEngine::validateMidiClip(const MidiClip& clip) const noexcept
{
    // The note area is held to the timeline's limit as well, so no note end can overflow.
    if (clip.midiClipId == 0 || clip.audioTrackId == 0
        || ! isRangeOnTimeline(clip.timelineStartTick, clip.timelineLengthTicks, timelineLimit)
        || clip.sourceStartTick < 0 || clip.sourceLengthTicks <= 0 || clip.sourceLengthTicks > timelineLimit
        || clip.sourceStartTick > clip.sourceLengthTicks - clip.timelineLengthTicks)
        return false;

    // Notes must lie in the note area, not in the visible window, so a trimmed clip keeps its
    // hidden notes. The length is compared with the room left after startTick, which avoids adding
    // two unchecked numbers: in an area of 1920 a note at 1800 may be 120 long, but not 240. A
    // clip without notes passes.
    return std::all_of(clip.notes.begin(), clip.notes.end(), [&clip](const MidiNoteEvent& note) {
        return note.noteId != 0 && note.startTick >= 0 && note.lengthTicks > 0 && note.startTick <= clip.sourceLengthTicks
               && note.lengthTicks <= clip.sourceLengthTicks - note.startTick && isValidKey(note.key)
               && isValidVelocity(note.velocity);
    });
}

// Expects clip to be the live element, already edited, and saved to be a copy taken before the
// first change. On false the clip is back as it was, but ids drawn during the edit are not
// returned.
bool SequencerArrangementEngine::commitMidiClipIfValid(MidiClip& clip, MidiClip&& saved)
{
    if (! validateMidiClip(clip))
    {
        // This replaces the note list too, so callers must not use a note pointer they found
        // earlier after a refusal.
        clip = std::move(saved);
        return false;
    }

    commitChange();
    return true;
}

std::uint64_t SequencerArrangementEngine::createMidiClip(std::uint64_t audioTrackId, std::int64_t timelineStartTick,
                                                         std::int64_t timelineLengthTicks)
{
    // Spent even when the clip is refused.
    const auto clipId = nextMidiClipId();
    if (audioTrackId == 0 || ! isRangeOnTimeline(timelineStartTick, timelineLengthTicks, timelineLimit))
        return 0;

    MidiClip clip;
    clip.midiClipId = clipId;
    clip.audioTrackId = audioTrackId;
    clip.timelineStartTick = timelineStartTick;
    clip.timelineLengthTicks = timelineLengthTicks;
    // The note area starts out exactly as large as the window; later trims and notes can make it
    // larger.
    clip.sourceStartTick = 0;
    clip.sourceLengthTicks = timelineLengthTicks;
    midiClips.push_back(std::move(clip));
    commitChange();
    return clipId;
}

const MidiClip* SequencerArrangementEngine::findMidiClip(std::uint64_t midiClipId) const noexcept
{
    // The mutable finder only reads, so the cast changes nothing and both versions share one
    // search.
    return const_cast<SequencerArrangementEngine*>(this)->findMidiClipMutable(midiClipId);
}

MidiClip* SequencerArrangementEngine::findMidiClipMutable(std::uint64_t midiClipId) noexcept
{
    for (auto& clip : midiClips)
        if (clip.midiClipId == midiClipId)
            return &clip;

    return nullptr;
}

// Notes are stored relative to the clip, so changing the start alone carries them along. Moving to
// the current position counts as no change and returns false.
bool SequencerArrangementEngine::moveMidiClip(std::uint64_t midiClipId, std::int64_t timelineStartTick)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || timelineStartTick == clip->timelineStartTick
        || ! isRangeOnTimeline(timelineStartTick, clip->timelineLengthTicks, timelineLimit))
        return false;

    clip->timelineStartTick = timelineStartTick;
    commitChange();
    return true;
}

// Keeps the clip's end fixed. The start may go inward, which hides notes without deleting them, or
// outward past the note area, which then grows at its front.
bool SequencerArrangementEngine::trimMidiClipStart(std::uint64_t midiClipId, std::int64_t timelineStartTick)
{
    const auto* clip = findMidiClip(midiClipId);
    if (clip == nullptr)
        return false;

    // The note area in timeline ticks: a clip at 960 with sourceStartTick 240 and
    // sourceLengthTicks 1920 has its area from 720 to 2640.
    const auto origin = originOf(*clip);
    return setMidiClipTimelineRangeWithinSource(midiClipId, timelineStartTick, endOf(*clip), origin,
                                                origin + clip->sourceLengthTicks);
}

// Mirror of trimMidiClipStart: the start stays fixed, and an end beyond the note area extends the
// area to it.
bool SequencerArrangementEngine::trimMidiClipEnd(std::uint64_t midiClipId, std::int64_t endTick)
{
    const auto* clip = findMidiClip(midiClipId);
    if (clip == nullptr)
        return false;

    const auto origin = originOf(*clip);
    return setMidiClipTimelineRangeWithinSource(midiClipId, clip->timelineStartTick, endTick, origin,
                                                origin + clip->sourceLengthTicks);
}

bool SequencerArrangementEngine::setMidiClipTimelineRangeWithinSource(std::uint64_t midiClipId, std::int64_t startTick,
                                                                      std::int64_t endTick, std::int64_t sourceOriginTick,
                                                                      std::int64_t sourceEndTick)
{
    // The area's end gets twice the limit because the area may begin as late as the limit and
    // itself be as long as the limit. These tests come before any arithmetic on the values.
    if (sourceOriginTick >= sourceEndTick || startTick >= endTick || startTick < 0 || endTick > timelineLimit
        || ! isTickWithinLimit(sourceOriginTick, timelineLimit) || ! isTickWithinLimit(sourceEndTick, 2 * timelineLimit))
        return false;

    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || (clip->timelineStartTick == startTick && endOf(*clip) == endTick))
        return false;

    // Taken before the notes are shifted below, so that a refusal undoes the shift as well.
    auto saved = *clip;

    // Starting before the note area's origin grows the area at its front; the notes keep
    // their timeline positions.
    if (startTick < sourceOriginTick)
        for (auto& note : clip->notes)
            note.startTick += sourceOriginTick - startTick;

    // Take a clip at 960 of length 960 whose area is 960 to 1920. Starting it at 480 moves the
    // notes by 480 and gives sourceStartTick 0 and both lengths 1440. Starting it at 1200 instead
    // leaves the notes alone and gives sourceStartTick 240, timeline length 720 and an area still
    // 960 long.
    const auto newOrigin = std::min(startTick, sourceOriginTick);
    clip->timelineStartTick = startTick;
    clip->timelineLengthTicks = endTick - startTick;
    clip->sourceStartTick = startTick - newOrigin;
    clip->sourceLengthTicks = std::max(endTick, sourceEndTick) - newOrigin;
    return commitMidiClipIfValid(*clip, std::move(saved));
}

// Unlike trimMidiClipEnd, this recomputes the note area, so the area can shrink as well as grow.
bool SequencerArrangementEngine::setMidiClipTimelineLength(std::uint64_t midiClipId, std::int64_t timelineLengthTicks)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || timelineLengthTicks <= 0 || timelineLengthTicks == clip->timelineLengthTicks
        || timelineLengthTicks > timelineLimit)
        return false;

    auto saved = *clip;
    std::int64_t latestNoteEnd = 0;
    for (const auto& note : clip->notes)
        latestNoteEnd = std::max(latestNoteEnd, note.startTick + note.lengthTicks);

    clip->timelineLengthTicks = timelineLengthTicks;
    // The area shrinks no further than the end of the last note, or validation would refuse the
    // clip. With sourceStartTick 0, a new length of 960 and a note ending at 1200, it becomes
    // 1200.
    clip->sourceLengthTicks = std::max(clip->sourceStartTick + timelineLengthTicks, latestNoteEnd);
    return commitMidiClipIfValid(*clip, std::move(saved));
}

bool SequencerArrangementEngine::splitMidiClipAtTick(std::uint64_t midiClipId, std::int64_t tick,
                                                     std::uint64_t& newMidiClipId)
{
    // Cleared first, so the caller reads 0 after any failure. A split exactly on either edge is
    // refused because one part would be empty.
    newMidiClipId = 0;
    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || tick <= clip->timelineStartTick || tick >= endOf(*clip))
        return false;

    // Both parts keep the whole note list; each shows its own window of it.
    const auto leftLength = tick - clip->timelineStartTick;
    // Splitting a clip at 0 of length 1920 at tick 480 leaves 480 ticks on the left; the right
    // part starts at 480 with sourceStartTick 480 and length 1440. Both origins stay equal, so no
    // note changes its timeline position.
    MidiClip right = *clip;
    right.midiClipId = nextMidiClipId();
    right.timelineStartTick = tick;
    right.sourceStartTick = clip->sourceStartTick + leftLength;
    right.timelineLengthTicks = clip->timelineLengthTicks - leftLength;
    giveNotesNewIds(right, *this);

    // The left part keeps the old clip id and note ids. It is built as a copy so that the live
    // clip is untouched if either part fails.
    MidiClip left = *clip;
    left.timelineLengthTicks = leftLength;
    if (! validateMidiClip(left) || ! validateMidiClip(right))
        return false;

    *clip = std::move(left);
    // The left part was written through clip before the list grows below; clip must not be used
    // after the push_back.
    newMidiClipId = right.midiClipId;
    midiClips.push_back(std::move(right));
    commitChange();
    return true;
}

std::uint64_t SequencerArrangementEngine::duplicateMidiClip(std::uint64_t midiClipId, std::int64_t timelineStartTick)
{
    const auto* source = findMidiClip(midiClipId);
    if (source == nullptr)
        return 0;

    return duplicateMidiClipToAudioTrack(midiClipId, source->audioTrackId, timelineStartTick);
}

std::uint64_t SequencerArrangementEngine::duplicateMidiClipToAudioTrack(std::uint64_t midiClipId,
                                                                        std::uint64_t audioTrackId,
                                                                        std::int64_t timelineStartTick)
{
    // These cases are refused before any id is drawn. The end of the copy is checked against the
    // timeline limit later, by validateMidiClip.
    const auto* source = findMidiClip(midiClipId);
    if (source == nullptr || timelineStartTick < 0 || audioTrackId == 0)
        return 0;

    // The ids stay spent when the copy is refused.
    MidiClip copy = *source;
    copy.midiClipId = nextMidiClipId();
    copy.timelineStartTick = timelineStartTick;
    copy.audioTrackId = audioTrackId;
    giveNotesNewIds(copy, *this);
    if (! validateMidiClip(copy))
        return 0;

    const auto copyId = copy.midiClipId;
    midiClips.push_back(std::move(copy));
    commitChange();
    return copyId;
}

bool SequencerArrangementEngine::setMidiClipMuted(std::uint64_t midiClipId, bool muted)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || clip->muted == muted)
        return false;

    clip->muted = muted;
    // Muting leaves the clip's extent alone, so it raises the revision without a full
    // commitChange. Removing a note and changing its key or velocity do the same.
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::deleteMidiClip(std::uint64_t midiClipId)
{
    if (std::erase_if(midiClips, [midiClipId](const MidiClip& clip) { return clip.midiClipId == midiClipId; }) == 0)
        return false;

    commitChange();
    return true;
}

// Returns false when the track had no clips, so a caller can tell whether anything was removed.
bool SequencerArrangementEngine::deleteMidiClipsForAudioTrack(std::uint64_t audioTrackId)
{
    if (audioTrackId == 0
        || std::erase_if(midiClips, [audioTrackId](const MidiClip& clip) { return clip.audioTrackId == audioTrackId; }) == 0)
        return false;

    commitChange();
    return true;
}

// Notes -------------------------------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::addMidiClipNote(std::uint64_t midiClipId, std::int64_t timelineTick,
                                                          std::int64_t lengthTicks, int key, int velocity)
{
    // timelineTick is a position on the song timeline, whereas setMidiClipNoteRange and
    // moveMidiClipNote take ticks within the note area. The clip is widened where needed to show
    // the whole note.
    if (! isValidVelocity(velocity) || ! isValidKey(key) || ! isRangeOnTimeline(timelineTick, lengthTicks, timelineLimit))
        return 0;

    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr)
        return 0;

    auto saved = *clip;
    const auto oldStart = clip->timelineStartTick;
    const auto oldEnd = endOf(*clip);
    const auto noteEnd = timelineTick + lengthTicks;

    // Before the note area's origin: move the origin, the notes keep their timeline positions.
    const auto origin = originOf(*clip);
    if (timelineTick < origin)
    {
        // Notes, window start and area length all grow by the same shift, so sourceStartTick still
        // points at the same note content.
        const auto shift = origin - timelineTick;
        for (auto& note : clip->notes)
            note.startTick += shift;
        clip->sourceStartTick += shift;
        clip->sourceLengthTicks += shift;
    }

    if (timelineTick < oldStart)
    {
        // Opens the window to the left. Take a clip at 960 of length 960 with sourceStartTick 0
        // and a new note at 480: the shift above made sourceStartTick 480, this brings it back to
        // 0, and the window becomes 480 to 1920. If the note also runs past the old end, it spans
        // the whole window, whose length is then the note's.
        clip->timelineStartTick = timelineTick;
        clip->sourceStartTick -= oldStart - timelineTick;
        clip->timelineLengthTicks += oldStart - timelineTick;
        if (noteEnd > oldEnd)
            clip->timelineLengthTicks = lengthTicks;
    }
    else if (noteEnd > oldEnd)
    {
        clip->timelineLengthTicks = noteEnd - oldStart;
    }

    MidiNoteEvent note;
    // Converts to note area ticks with the updated window. In the example above this is 480 - 480
    // + 0 = 0.
    note.startTick = timelineTick - clip->timelineStartTick + clip->sourceStartTick;
    note.lengthTicks = lengthTicks;
    note.key = static_cast<std::uint8_t>(key);
    note.velocity = static_cast<std::uint8_t>(velocity);
    // Needed when the note ends beyond the area; without it validateMidiClip would refuse the
    // clip.
    clip->sourceLengthTicks = std::max(clip->sourceLengthTicks, note.startTick + lengthTicks);
    note.noteId = nextMidiNoteId();
    clip->notes.push_back(note);

    const auto noteId = note.noteId;
    return commitMidiClipIfValid(*clip, std::move(saved)) ? noteId : 0;
}

// The clip keeps its window and note area even when its last note goes.
bool SequencerArrangementEngine::removeMidiClipNote(std::uint64_t midiClipId, std::uint64_t noteId)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (clip == nullptr || noteId == 0
        || std::erase_if(clip->notes, [noteId](const MidiNoteEvent& note) { return note.noteId == noteId; }) == 0)
        return false;

    bumpRevision();
    return true;
}

// startTick counts from the note area's tick 0, so a note can be placed outside the visible
// window. The area grows for it but does not shrink when the note becomes shorter.
bool SequencerArrangementEngine::setMidiClipNoteRange(std::uint64_t midiClipId, std::uint64_t noteId,
                                                      std::int64_t startTick, std::int64_t lengthTicks)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (! isRangeOnTimeline(startTick, lengthTicks, timelineLimit) || noteId == 0 || clip == nullptr)
        return false;

    auto* note = findNote(*clip, noteId);
    if (note == nullptr || (note->startTick == startTick && note->lengthTicks == lengthTicks))
        return false;

    // The note area grows to hold the note; the window stays.
    auto saved = *clip;
    note->startTick = startTick;
    note->lengthTicks = lengthTicks;
    clip->sourceLengthTicks = std::max(clip->sourceLengthTicks, startTick + lengthTicks);
    return commitMidiClipIfValid(*clip, std::move(saved));
}

// Only the start is checked here. If the unchanged length carries the end past the limit, the
// enlarged note area fails validation and the whole edit is undone.
bool SequencerArrangementEngine::moveMidiClipNote(std::uint64_t midiClipId, std::uint64_t noteId, std::int64_t startTick,
                                                  int key)
{
    auto* clip = findMidiClipMutable(midiClipId);
    if (! isValidKey(key) || startTick < 0 || startTick > timelineLimit || noteId == 0 || clip == nullptr)
        return false;

    auto* note = findNote(*clip, noteId);
    if (note == nullptr || (note->startTick == startTick && note->key == key))
        return false;

    auto saved = *clip;
    note->startTick = startTick;
    note->key = static_cast<std::uint8_t>(key);
    clip->sourceLengthTicks = std::max(clip->sourceLengthTicks, startTick + note->lengthTicks);
    return commitMidiClipIfValid(*clip, std::move(saved));
}

bool SequencerArrangementEngine::setMidiClipNoteKey(std::uint64_t midiClipId, std::uint64_t noteId, int key)
{
    auto* clip = findMidiClipMutable(midiClipId);
    // A missing clip, a zero id and an unknown note all end as a null note, which the next test
    // refuses.
    auto* note = clip != nullptr && noteId != 0 ? findNote(*clip, noteId) : nullptr;
    if (! isValidKey(key) || note == nullptr || note->key == key)
        return false;

    note->key = static_cast<std::uint8_t>(key);
    bumpRevision();
    return true;
}

bool SequencerArrangementEngine::setMidiClipNoteVelocity(std::uint64_t midiClipId, std::uint64_t noteId, int velocity)
{
    auto* clip = findMidiClipMutable(midiClipId);
    auto* note = clip != nullptr && noteId != 0 ? findNote(*clip, noteId) : nullptr;
    if (! isValidVelocity(velocity) || note == nullptr || note->velocity == velocity)
        return false;

    note->velocity = static_cast<std::uint8_t>(velocity);
    bumpRevision();
    return true;
}

// Queries -----------------------------------------------------------------------------------

int SequencerArrangementEngine::getMidiClipCount() const noexcept
{
    return static_cast<int>(midiClips.size());
}

const MidiClip* SequencerArrangementEngine::getMidiClipAt(int index) const noexcept
{
    if (index < 0 || index >= getMidiClipCount())
        return nullptr;

    return &midiClips[static_cast<std::size_t>(index)];
}

int SequencerArrangementEngine::getMidiClipCountForAudioTrack(std::uint64_t audioTrackId) const noexcept
{
    return static_cast<int>(std::count_if(midiClips.begin(), midiClips.end(),
                                          [audioTrackId](const MidiClip& clip) { return clip.audioTrackId == audioTrackId; }));
}

// Numbers only the clips of this track, in the order they are stored, from 0 to
// getMidiClipCountForAudioTrack - 1.
const MidiClip* SequencerArrangementEngine::getMidiClipForAudioTrackAt(std::uint64_t audioTrackId, int index) const noexcept
{
    if (index < 0)
        return nullptr;

    // index is lowered only when the track matches, since && skips the right side otherwise. With
    // index 1 the first match lowers it to 0 and the second is returned.
    for (const auto& clip : midiClips)
        if (clip.audioTrackId == audioTrackId && index-- == 0)
            return &clip;

    return nullptr;
}

// Snap grid ---------------------------------------------------------------------------------

SongTimelineGrid SequencerArrangementEngine::songTimelineGrid() const noexcept
{
    return timelineGrid;
}

// Setting the grid already in use returns true, unlike the clip edits, where no change means
// false; the revision stays as it is then.
bool SequencerArrangementEngine::setSongTimelineGrid(SongTimelineGrid grid)
{
    if (! isValidSongTimelineGrid(grid))
        return false;

    if (grid != timelineGrid)
    {
        timelineGrid = grid;
        bumpRevision();
    }
    return true;
}

} // namespace nolk::sequencer
