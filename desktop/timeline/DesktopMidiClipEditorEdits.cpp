// The MIDI clip editor's note edits: clip-local ticks clamped into the clip, keys and
// velocities into their ranges, written through the arrangement; the grid steps and the length
// of a drawn note.
#include "desktop/timeline/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <vector>

namespace nolk::desktop
{
namespace
{
// The result points into the clip's own note list, so it must not be used after the arrangement
// has changed that list.
const sequencer::MidiNoteEvent* findNote(const sequencer::MidiClip& clip, std::uint64_t id)
{
    const auto found = std::find_if(clip.notes.begin(), clip.notes.end(),
                                    [id](const sequencer::MidiNoteEvent& note) { return note.noteId == id; });
    return found != clip.notes.end() ? &*found : nullptr;
}

std::int64_t clipLengthOf(const sequencer::MidiClip& clip)
{
    // At least 1, so that the limits computed from it stay valid for an empty clip.
    return std::max<std::int64_t>(1, clip.timelineLengthTicks);
}

// The latest start that keeps a note of `length` inside the clip, where it fits at all.
std::int64_t clampedStart(std::int64_t tick, std::int64_t clipLength, std::int64_t length)
{
    // In a clip of 384 a note of 96 can start at 288 at the latest, so 400 becomes 288 and -5
    // becomes 0. A note longer than the clip starts at 0.
    return std::clamp<std::int64_t>(tick, 0, std::max<std::int64_t>(0, clipLength - std::max<std::int64_t>(1, length)));
}

int gridPosition(sequencer::SongTimelineGrid grid)
{
    // The enum's numeric value serves as the index into gridOrder, so the two orders must agree. A
    // value outside the array falls back to 5, the Sixteenth entry.
    const auto position = static_cast<int>(grid);
    return position >= 0 && position < static_cast<int>(DesktopMidiClipEditor::gridOrder.size()) ? position : 5;
}
} // namespace

std::int64_t DesktopMidiClipEditor::defaultNoteLengthTicks() const
{
    const auto barTicks = ticksPerBar();
    if (const auto length = sequencer::songTimelineGridTicks(grid, barTicks); length > 0)
        return length;
    // Without a snap length a drawn note gets a sixteenth of the bar, 24 ticks for a bar of 384,
    // and at least one tick.
    return auditionEngine == nullptr ? 24 : std::max<std::int64_t>(1, barTicks / 16);
}

bool DesktopMidiClipEditor::canStepGrid(int delta) const
{
    const auto next = gridPosition(grid) + delta;
    // Stepping stops at the ends and does not wrap: from position 6 a step of 1 gives 7 and is
    // refused.
    return next >= 0 && next < static_cast<int>(gridOrder.size());
}

void DesktopMidiClipEditor::stepGrid(int delta)
{
    if (!canStepGrid(delta))
        return;
    grid = gridOrder[static_cast<std::size_t>(gridPosition(grid) + delta)];
    // The roll's snap comes from the grid, so the timebase must be set again. No note changes,
    // hence no afterEdit.
    refreshFromModel();
}

std::uint64_t DesktopMidiClipEditor::addNote(std::int64_t tick, int key)
{
    const auto* clip = openClip();
    if (clip == nullptr)
        return 0;
    const auto length = defaultNoteLengthTicks();
    const auto start = clampedStart(tick, clipLengthOf(*clip), length);
    // This call is given a song tick, the clip's timeline start plus the local start, unlike the
    // move and range calls below, which take source ticks. In a clip at 768, local tick 96 is
    // passed as 864.
    const auto id = auditionEngine->sequencerArrangement().addMidiClipNote(midiClipId, clip->timelineStartTick + start,
                                                                           length, key, 100);
    // An id of 0 means that nothing was added, so the project is not marked dirty.
    if (id != 0)
        afterEdit();
    return id;
}

void DesktopMidiClipEditor::removeNote(std::uint64_t id)
{
    if (auditionEngine == nullptr || id == 0)
        return;
    if (auditionEngine->sequencerArrangement().removeMidiClipNote(midiClipId, id))
        afterEdit();
}

void DesktopMidiClipEditor::moveNote(std::uint64_t id, std::int64_t tick, int key)
{
    const auto* clip = openClip();
    const auto* note = clip != nullptr ? findNote(*clip, id) : nullptr;
    if (note == nullptr)
        return;
    // Clamped in local ticks first and shifted into source ticks after: with a source start of
    // 100, local 50 is stored as 150. Shifting first would clamp against the wrong range.
    const auto start = clampedStart(tick, clipLengthOf(*clip), note->lengthTicks) + clip->sourceStartTick;
    if (auditionEngine->sequencerArrangement().moveMidiClipNote(midiClipId, id, start, std::clamp(key, 0, 127)))
        afterEdit();
}

void DesktopMidiClipEditor::resizeNote(std::uint64_t id, std::int64_t length)
{
    const auto* clip = openClip();
    const auto* note = clip != nullptr ? findNote(*clip, id) : nullptr;
    if (note == nullptr)
        return;
    // The part of the note before the source window stays: the length is measured from where
    // the note shows.
    const auto localStart = std::max<std::int64_t>(0, note->startTick - clip->sourceStartTick);
    // Limits the visible part to the clip's end: a note at local 300 in a clip of 384 has room for
    // 84, so a request for 200 gives 84.
    const auto room = std::max<std::int64_t>(1, clip->timelineLengthTicks - localStart);
    const auto newLength = length <= 0 ? 1 : std::min(length, room);
    // Ticks before the window are added back because the stored start does not move. With the
    // window at 100, a note at 80 and a requested length of 60, hidden is 20 and the stored length
    // 80, so the note ends at 160.
    const auto hidden = std::max<std::int64_t>(0, clip->sourceStartTick - note->startTick);
    if (auditionEngine->sequencerArrangement().setMidiClipNoteRange(midiClipId, id, note->startTick, hidden + newLength))
        afterEdit();
}

void DesktopMidiClipEditor::setNoteRange(std::uint64_t id, std::int64_t start, std::int64_t length)
{
    if (auditionEngine == nullptr || id == 0)
        return;
    const auto len = std::max<std::int64_t>(1, length);
    const auto* clip = openClip();
    const auto clipLength = clip != nullptr ? clipLengthOf(*clip) : 1;
    const auto offset = clip != nullptr ? clip->sourceStartTick : 0;
    // The start gives way, not the length: in a clip of 384, start 350 with length 96 becomes 288.
    // The source offset is added after clamping.
    const auto s = std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(0, clipLength - len)) + offset;
    if (auditionEngine->sequencerArrangement().setMidiClipNoteRange(midiClipId, id, s, len))
        afterEdit();
}

// Moves each note by the same distance but clamps each one separately, so spacing can shrink at an
// edge: notes at 0 and 48 moved by -48 both end at 0. Ids not found in the clip are skipped.
void DesktopMidiClipEditor::moveSelectedNotesBy(const std::uint64_t* ids, int count, std::int64_t deltaTicks,
                                                int deltaKey)
{
    if (count <= 0 || ids == nullptr)
        return;
    const auto* clip = openClip();
    if (clip == nullptr)
        return;
    struct MoveSnapshot
    {
        std::uint64_t id;
        std::int64_t localStart;
        std::int64_t length;
        std::uint8_t key;
    };
    // Every start is taken before the first move, so one note's move never shifts where another
    // one starts from.
    std::vector<MoveSnapshot> snapshots;
    for (int i = 0; i < count; ++i)
        if (const auto* note = findNote(*clip, ids[i]))
            snapshots.push_back({ note->noteId, std::max<std::int64_t>(0, note->startTick - clip->sourceStartTick),
                                  note->lengthTicks, note->key });
    const auto clipLength = clipLengthOf(*clip);
    // Copied out along with the length, so that the clip pointer is not read again once the moves
    // begin.
    const auto sourceStart = clip->sourceStartTick;
    auto& arrangement = auditionEngine->sequencerArrangement();
    bool changed = false;
    for (const auto& snapshot : snapshots)
    {
        const auto key = std::clamp(static_cast<int>(snapshot.key) + deltaKey, 0, 127);
        const auto start = clampedStart(snapshot.localStart + deltaTicks, clipLength, snapshot.length) + sourceStart;
        // The call stands left of the || so that it runs for each note; the other way round, the
        // first success would skip the rest.
        changed = arrangement.moveMidiClipNote(midiClipId, snapshot.id, start, key) || changed;
    }
    if (changed)
        afterEdit();
}

void DesktopMidiClipEditor::setNoteVelocities(const std::uint64_t* ids, int count, int velocity)
{
    if (auditionEngine == nullptr || count <= 0 || ids == nullptr)
        return;
    // The lower limit is 1 because MIDI treats a note-on with velocity 0 as a note-off.
    const auto v = std::clamp(velocity, 1, 127);
    auto& arrangement = auditionEngine->sequencerArrangement();
    bool changed = false;
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0)
            changed = arrangement.setMidiClipNoteVelocity(midiClipId, ids[i], v) || changed;
    // One notification covers the whole batch, and none is sent when the arrangement refused every
    // change.
    if (changed)
        afterEdit();
}

// Callers come here only after the arrangement reported a change, which also means that
// auditionEngine is set.
void DesktopMidiClipEditor::afterEdit()
{
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    session.markSequencerStateDirty(sequencer, false);
    // The song plays the edit at once.
    if (session.getActivePlaybackTarget().isSong())
        auditionEngine->refreshSequencerPlaybackArrangementSongSnapshot();
    // The owner is told last, when the session is already marked dirty and a playing song has its
    // new snapshot.
    if (onNotesEdited)
        onNotesEdited();
}

} // namespace nolk::desktop
