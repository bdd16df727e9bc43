// What the sequencer plays, the song's name and loop and the song edits, as the facade gives
// them; they live in SequencerPlayback.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

std::uint8_t PadAuditionEngine::getSequencerPlaybackSequenceNumber() const
{
    return sequencerPlayback.sequenceNumber();
}

// The number is not checked here; the result is SequencerPlayback's own answer, as with the other
// setters below that return bool.
bool PadAuditionEngine::setSequencerPlaybackSequenceNumber(std::uint8_t number)
{
    return sequencerPlayback.setSequenceNumber(number);
}

void PadAuditionEngine::clearSequencerPlaybackSequence()
{
    sequencerPlayback.clearSequence();
}

std::uint64_t PadAuditionEngine::getSequencerPlaybackPatternId() const
{
    return sequencerPlayback.patternId();
}

// Separate from setSequencerPlaybackPatternId below: the two reach different setters of
// SequencerPlayback and cannot stand in for each other.
bool PadAuditionEngine::setSequencerActivePatternId(std::uint64_t patternId)
{
    return sequencerPlayback.setActivePatternId(patternId);
}

bool PadAuditionEngine::setSequencerPlaybackPatternId(std::uint64_t patternId)
{
    return sequencerPlayback.setPatternId(patternId);
}

void PadAuditionEngine::clearSequencerPlaybackPattern()
{
    sequencerPlayback.clearPattern();
}

// Tells which kind of source is set, so a caller can ask this before it reads the sequence number
// or the pattern id.
SequencerPlaybackSourceKind PadAuditionEngine::getSequencerPlaybackSourceKind() const
{
    return sequencerPlayback.sourceKind();
}

bool PadAuditionEngine::setSequencerPlaybackSong()
{
    return sequencerPlayback.setSong();
}

bool PadAuditionEngine::setSequencerPlaybackArrangementSong()
{
    return sequencerPlayback.setArrangementSong();
}

// Refreshes the snapshot for the song source; the arrangement song has its own refresh below, and
// the caller must pick the one that belongs to the source it set.
bool PadAuditionEngine::refreshSequencerPlaybackSongSnapshot()
{
    return sequencerPlayback.refreshSongSnapshot();
}

bool PadAuditionEngine::refreshSequencerPlaybackArrangementSongSnapshot()
{
    return sequencerPlayback.refreshArrangementSongSnapshot();
}

// Pointer and count go on unchecked, so the caller must pass an array with at least count ids that
// stays valid during the call.
bool PadAuditionEngine::setSequencerPlaybackArrangementListenPadClips(const std::uint64_t* padClipIds, int count)
{
    return sequencerPlayback.listenToPadClips(padClipIds, count);
}

bool PadAuditionEngine::setSequencerPlaybackArrangementListenMidiClip(std::uint64_t midiClipId)
{
    return sequencerPlayback.listenToMidiClip(midiClipId);
}

bool PadAuditionEngine::setSequencerPlaybackArrangementListenAudioOnly()
{
    return sequencerPlayback.listenToAudioOnly();
}

// Clears the listen selection alone, whereas clearSequencerPlaybackSource below clears the source.
void PadAuditionEngine::clearSequencerPlaybackListenFilter()
{
    sequencerPlayback.clearListenSelection();
}

void PadAuditionEngine::clearSequencerPlaybackSource()
{
    sequencerPlayback.clearSource();
}

// Returned by value, so the caller's list does not change when the selection does.
std::vector<std::uint64_t> PadAuditionEngine::getSequencerListenPadClipIds() const
{
    return sequencerPlayback.listenPadClipIds();
}

bool PadAuditionEngine::isSequencerTimelineAudioPlaybackEnabled() const
{
    return sequencerPlayback.timelineAudioEnabled();
}

// Song name and loop -----------------------------------------------------------------------

std::string PadAuditionEngine::getSequencerSongName() const
{
    return sequencerPlayback.songName();
}

void PadAuditionEngine::setSequencerSongName(const std::string& name)
{
    sequencerPlayback.setSongName(name);
}

// The loop switch as it is stored. Whether the loop really plays is a different question, answered
// by getSequencerSongLoopPlaybackEnabled.
bool PadAuditionEngine::getSequencerSongLoopEnabled() const
{
    return sequencerPlayback.loopEnabled();
}

void PadAuditionEngine::setSequencerSongLoopEnabled(bool enabled)
{
    sequencerPlayback.setLoopEnabled(enabled);
}

// Both values are in ticks, and the second is a length, not an end: a loop from tick 960 to tick
// 2880 is passed as 960 and 1920.
void PadAuditionEngine::setSequencerSongLoopRange(std::int64_t startTick, std::int64_t lengthTicks)
{
    sequencerPlayback.setLoopRange(startTick, lengthTicks);
}

bool PadAuditionEngine::isSequencerSongLoopRangeCustom() const
{
    return sequencerPlayback.isLoopRangeCustom();
}

// The loop that plays, not the stored range: without a custom range it follows the content.
std::int64_t PadAuditionEngine::getSequencerSongLoopStartTick() const
{
    return sequencerPlayback.effectiveLoopRange().startTick;
}

// Taken from the same effective range as the start, so the loop's end is the start plus this
// length. Each getter works the range out anew, so read both again after an edit.
std::int64_t PadAuditionEngine::getSequencerSongLoopLengthTicks() const
{
    return sequencerPlayback.effectiveLoopRange().lengthTicks;
}

bool PadAuditionEngine::isSequencerSongLoopPlaybackBypassed() const
{
    return sequencerPlayback.isLoopBypassed();
}

// Asks for the loop in effect, unlike getSequencerSongLoopEnabled, which gives the switch.
bool PadAuditionEngine::getSequencerSongLoopPlaybackEnabled() const
{
    return sequencerPlayback.loopInEffect();
}

// Edits --------------------------------------------------------------------------------------

bool PadAuditionEngine::deleteSequencerPattern(std::uint64_t patternId)
{
    return sequencerPlayback.deletePattern(patternId);
}

// Block and clip edits go straight to the arrangement, which is handed the patterns it has to
// read. The result is the arrangement's id for what it made.
std::uint64_t PadAuditionEngine::createSequencerSequenceBlock(std::uint64_t patternId, std::int64_t startTick)
{
    return sequencerPlayback.arrangement().createSequenceBlockFromPattern(sequencerPlayback.patterns(), patternId,
                                                                          startTick);
}

// Makes detached clips instead of a block that plays the pattern. This form gives no length and
// leaves it to the arrangement.
std::uint64_t PadAuditionEngine::createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick)
{
    return sequencerPlayback.arrangement().createDetachedPatternClips(sequencerPlayback.patterns(), patternId,
                                                                      startTick);
}

// The same edit with the length chosen by the caller, in ticks like the start.
std::uint64_t PadAuditionEngine::createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick,
                                                             std::int64_t lengthTicks)
{
    return sequencerPlayback.arrangement().createDetachedPatternClips(sequencerPlayback.patterns(), patternId,
                                                                      startTick, lengthTicks);
}

// Success comes back as the result and the new id through newBlockId. The facade does not set the
// id itself, so read it only after true.
bool PadAuditionEngine::duplicateSequencerSequenceBlock(std::uint64_t blockId, std::int64_t startTick,
                                                        std::uint64_t& newBlockId)
{
    return sequencerPlayback.arrangement().duplicateSequenceBlock(sequencerPlayback.patterns(), blockId, startTick,
                                                                  newBlockId);
}

// Needs no patterns, unlike the edits that make blocks or clips.
bool PadAuditionEngine::deleteSequencerSequenceBlock(std::uint64_t blockId)
{
    return sequencerPlayback.arrangement().deleteSequenceBlock(blockId);
}

sequencer::SongLayoutAnalysis PadAuditionEngine::analyseSequencerSongLayout() const
{
    return sequencerPlayback.analyseSongLayout();
}

int PadAuditionEngine::getSequencerSongEntryCount() const
{
    return sequencerPlayback.songEntryCount();
}

// The view is filled in by SequencerPlayback; check the result before using it. Indices belong to
// the song as it is now, so an edit may make a remembered index stand for another entry.
bool PadAuditionEngine::getSequencerSongEntryAt(int index, sequencer::SongEntryView& view) const
{
    return sequencerPlayback.songEntryAt(index, view);
}

// Song entries are edited through SequencerPlayback itself and not through its arrangement. The id
// of the first block comes back in firstBlockId, with the result telling whether it counts.
bool PadAuditionEngine::appendSequencerSongPattern(std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId)
{
    return sequencerPlayback.appendSongPattern(patternId, repeats, firstBlockId);
}

bool PadAuditionEngine::appendSequencerSongSequence(std::uint8_t sequenceNumber, int repeats,
                                                    std::uint64_t& firstBlockId)
{
    return sequencerPlayback.appendSongSequence(sequenceNumber, repeats, firstBlockId);
}

// Like the append, with a place in the song. The index is passed on unchecked, and a refusal shows
// in the result.
bool PadAuditionEngine::insertSequencerSongPattern(int entryIndex, std::uint64_t patternId, int repeats,
                                                   std::uint64_t& firstBlockId)
{
    return sequencerPlayback.insertSongPattern(entryIndex, patternId, repeats, firstBlockId);
}

bool PadAuditionEngine::insertSequencerSongSequence(int entryIndex, std::uint8_t sequenceNumber, int repeats,
                                                    std::uint64_t& firstBlockId)
{
    return sequencerPlayback.insertSongSequence(entryIndex, sequenceNumber, repeats, firstBlockId);
}

// Takes the number of copies, not of repeats, and hands back the id of the first copy.
bool PadAuditionEngine::duplicateSequencerSongEntry(int entryIndex, int copies, std::uint64_t& firstCopyId)
{
    return sequencerPlayback.duplicateSongEntry(entryIndex, copies, firstCopyId);
}

bool PadAuditionEngine::removeSequencerSongEntry(int entryIndex)
{
    return sequencerPlayback.removeSongEntry(entryIndex);
}

// Both indices go on as given, with no adjustment here for the gap that the moved entry leaves.
bool PadAuditionEngine::moveSequencerSongEntry(int fromIndex, int toIndex)
{
    return sequencerPlayback.moveSongEntry(fromIndex, toIndex);
}

// Lets a caller compare this number with one it read earlier, instead of comparing the song entry
// by entry.
std::uint64_t PadAuditionEngine::getSequencerSongRevision() const
{
    return sequencerPlayback.songRevision();
}

} // namespace nolk::audio
