// What the sequencer plays: the active pattern, a sequence, the song, the whole arrangement
// or a listen selection of it; which switches release the sequencer's voices; the song name,
// the song loop, and the song edits forwarded to the sequencer.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/SongLoopLength.h"
#include "sequencer/SongLayoutAnalysis.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
constexpr const char* defaultSongName = "SONG";

// An issue that means the song names something that is not there.
bool hasBrokenReference(const sequencer::SongLayoutAnalysis& layout) noexcept
{
    return layout.has(sequencer::SongLayoutIssue::BrokenReference) || layout.has(sequencer::SongLayoutIssue::MissingSource);
}

std::string trimmedSongName(const std::string& name)
{
    const auto trimmed = juce::String::fromUTF8(name.c_str()).trim();
    return trimmed.isEmpty() ? std::string(defaultSongName) : trimmed.toStdString();
}
} // namespace

// The release reaches the audio thread before the new snapshot, so the old source's voices
// end before the new source schedules. A full ring drops it (counted); the switch still happens.
void PadAuditionEngine::postReleaseAllSequencerVoices()
{
    AudioCommand command;
    command.type = AudioCommandType::releaseAllSequencerVoices;
    postAudioCommand(command);
}

void PadAuditionEngine::clearSequencerListenSelection()
{
    listenFilterActive = false;
    listenPadClipIds.fill(0);
    listenPadClipCount = 0;
    listenMidiClipId = 0;
}

// Pattern and sequence ---------------------------------------------------------------------

std::uint8_t PadAuditionEngine::getSequencerPlaybackSequenceNumber() const
{
    return playbackSequenceNumber;
}

bool PadAuditionEngine::setSequencerPlaybackSequenceNumber(std::uint8_t number)
{
    if (! sequenceEngine.hasSequence(number))
        return false;
    const bool itemChanged = number != playbackSequenceNumber;
    playbackSequenceNumber = number;
    playSequencerLoopSource(SequencerPlaybackSourceKind::sequence, itemChanged);
    return true;
}

void PadAuditionEngine::clearSequencerPlaybackSequence()
{
    postReleaseAllSequencerVoices();
    playbackSequenceNumber = 0;
    stopSequencerLoopSource(SequencerPlaybackSourceKind::sequence);
}

std::uint64_t PadAuditionEngine::getSequencerPlaybackPatternId() const
{
    return patternEngine.hasPattern(playbackPatternId) ? playbackPatternId : 0;
}

bool PadAuditionEngine::setSequencerActivePatternId(std::uint64_t patternId)
{
    if (! patternEngine.hasPattern(patternId))
        return false;
    playbackPatternId = patternId;
    if (playbackSourceKind == SequencerPlaybackSourceKind::pattern)
        publishActiveSequencerPatternSnapshot();
    return true;
}

bool PadAuditionEngine::setSequencerPlaybackPatternId(std::uint64_t patternId)
{
    if (! patternEngine.hasPattern(patternId))
        return false;
    const bool itemChanged = patternId != playbackPatternId;
    playbackPatternId = patternId;
    playSequencerLoopSource(SequencerPlaybackSourceKind::pattern, itemChanged);
    return true;
}

void PadAuditionEngine::clearSequencerPlaybackPattern()
{
    postReleaseAllSequencerVoices();
    playbackPatternId = 0;
    stopSequencerLoopSource(SequencerPlaybackSourceKind::pattern);
}

// A pattern or a sequence: the listen selection ends and the timeline audio stays silent. The
// old voices are released only when another source or another item was playing.
void PadAuditionEngine::playSequencerLoopSource(SequencerPlaybackSourceKind kind, bool itemChanged)
{
    clearSequencerListenSelection();
    if (itemChanged || playbackSourceKind != kind)
    {
        postReleaseAllSequencerVoices();
        playbackSourceKind = kind;
    }
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot();
}

// Clearing the item of a source that is not the one playing leaves the playback as it is.
void PadAuditionEngine::stopSequencerLoopSource(SequencerPlaybackSourceKind kind)
{
    if (playbackSourceKind != kind)
        return;
    clearSequencerListenSelection();
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    playbackScheduler.clearPublishedPattern();
}

SequencerPlaybackSourceKind PadAuditionEngine::getSequencerPlaybackSourceKind() const
{
    return playbackSourceKind;
}

// Song -------------------------------------------------------------------------------------

bool PadAuditionEngine::setSequencerPlaybackSong()
{
    const auto layout = songEngine.analyse(patternEngine, arrangementEngine);
    playSequencerSong(false);
    return ! hasBrokenReference(layout);
}

bool PadAuditionEngine::setSequencerPlaybackArrangementSong()
{
    playSequencerSong(true);
    return true;
}

// The song from its entries or from the whole arrangement; switching between the two keeps
// the voices, as both are the song.
void PadAuditionEngine::playSequencerSong(bool usesArrangement)
{
    clearSequencerListenSelection();
    songPlaybackUsesArrangement = usesArrangement;
    if (playbackSourceKind != SequencerPlaybackSourceKind::song)
    {
        postReleaseAllSequencerVoices();
        playbackSourceKind = SequencerPlaybackSourceKind::song;
    }
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    updateSequencerSongLoopPlaybackBypassForTick(transportTiming.transport().getPlayheadTick());
    publishTimelineAudioLoopMode();
    publishActiveSequencerPatternSnapshot();
}

bool PadAuditionEngine::refreshSequencerPlaybackSongSnapshot()
{
    const bool result =
        songPlaybackUsesArrangement || ! hasBrokenReference(songEngine.analyse(patternEngine, arrangementEngine));
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot();
    return result;
}

bool PadAuditionEngine::refreshSequencerPlaybackArrangementSongSnapshot()
{
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot();
    return true;
}

// Listen modes -----------------------------------------------------------------------------

bool PadAuditionEngine::setSequencerPlaybackArrangementListenPadClips(const std::uint64_t* padClipIds, int count)
{
    if (padClipIds == nullptr || count < 1)
        return false;

    clearSequencerListenSelection();
    for (int input = 0; input < count && listenPadClipCount < listenPadClipCapacity; ++input)
    {
        const auto id = padClipIds[input];
        if (id == 0 || arrangementEngine.findPadClip(id) == nullptr)
            continue;
        const auto taken = listenPadClipIds.begin() + listenPadClipCount;
        if (std::find(listenPadClipIds.begin(), taken, id) != taken)
            continue;
        listenPadClipIds[static_cast<std::size_t>(listenPadClipCount++)] = id;
    }
    if (listenPadClipCount == 0)
    {
        // Nothing to listen to: whatever played before plays on.
        clearSequencerListenSelection();
        return false;
    }

    postReleaseAllSequencerVoices();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    listenFilterActive = true;
    listenMidiClipId = 0;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot();
    return true;
}

bool PadAuditionEngine::setSequencerPlaybackArrangementListenMidiClip(std::uint64_t midiClipId)
{
    if (midiClipId == 0 || arrangementEngine.findMidiClip(midiClipId) == nullptr)
    {
        clearSequencerListenSelection();
        return false;
    }
    postReleaseAllSequencerVoices();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    clearSequencerListenSelection();
    listenFilterActive = true;
    listenMidiClipId = midiClipId;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot();
    return true;
}

bool PadAuditionEngine::setSequencerPlaybackArrangementListenAudioOnly()
{
    postReleaseAllSequencerVoices();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    clearSequencerListenSelection();
    listenFilterActive = true;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSequencerPatternSnapshot(); // nothing to build: only the timeline audio sounds
    return true;
}

void PadAuditionEngine::clearSequencerPlaybackListenFilter()
{
    clearSequencerListenSelection();
}

void PadAuditionEngine::clearSequencerPlaybackSource()
{
    postReleaseAllSequencerVoices();
    clearSequencerListenSelection();
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    songPlaybackUsesArrangement = false;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    playbackScheduler.clearPublishedPattern();
}

std::vector<std::uint64_t> PadAuditionEngine::getSequencerListenPadClipIds() const
{
    const auto count = static_cast<std::size_t>(std::clamp(listenPadClipCount, 0, listenPadClipCapacity));
    return { listenPadClipIds.begin(), listenPadClipIds.begin() + static_cast<std::ptrdiff_t>(count) };
}

bool PadAuditionEngine::isSequencerTimelineAudioPlaybackEnabled() const
{
    return timelineAudioPlaybackEnabled.load(std::memory_order_relaxed);
}

// Song name and loop -----------------------------------------------------------------------

std::string PadAuditionEngine::getSequencerSongName() const
{
    return trimmedSongName(songName);
}

void PadAuditionEngine::setSequencerSongName(const std::string& name)
{
    songName = trimmedSongName(name);
}

bool PadAuditionEngine::getSequencerSongLoopEnabled() const
{
    return songLoopEnabled;
}

void PadAuditionEngine::setSequencerSongLoopEnabled(bool enabled)
{
    if (enabled == songLoopEnabled)
        return;
    songLoopEnabled = enabled;
    updateSequencerSongLoopPlaybackBypassForTick(transportTiming.transport().getPlayheadTick());
    publishTimelineAudioLoopMode();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSequencerPatternSnapshot();
}

void PadAuditionEngine::setSequencerSongLoopRange(std::int64_t startTick, std::int64_t lengthTicks)
{
    const auto start = std::max<std::int64_t>(startTick, 0);
    const auto length = std::max(lengthTicks, minimumSongLoopLengthTicks);
    if (songLoopRangeCustom && start == songLoopStartTick && length == songLoopLengthTicks)
        return;
    songLoopRangeCustom = true;
    songLoopStartTick = start;
    songLoopLengthTicks = length;
    updateSequencerSongLoopPlaybackBypassForTick(transportTiming.transport().getPlayheadTick());
    publishTimelineAudioLoopMode();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSequencerPatternSnapshot();
}

bool PadAuditionEngine::isSequencerSongLoopRangeCustom() const
{
    return songLoopRangeCustom;
}

// The loop that plays, not the stored range: without a custom range it follows the content.
std::int64_t PadAuditionEngine::getSequencerSongLoopStartTick() const
{
    return effectiveSongLoopRange().startTick;
}

std::int64_t PadAuditionEngine::getSequencerSongLoopLengthTicks() const
{
    return effectiveSongLoopRange().lengthTicks;
}

bool PadAuditionEngine::isSequencerSongLoopPlaybackBypassed() const
{
    return songLoopPlaybackBypassed;
}

// Pattern deletion -------------------------------------------------------------------------

bool PadAuditionEngine::deleteSequencerPattern(std::uint64_t patternId)
{
    // Nothing else refers to the pattern once it is gone, so references go first.
    if (! patternEngine.hasPattern(patternId))
        return false;
    arrangementEngine.removeReferencesToPattern(patternId);
    sequenceEngine.removeReferencesToPattern(patternId);
    if (! patternEngine.deletePattern(patternId))
        return false;
    if (playbackPatternId == patternId)
    {
        playbackPatternId = 0;
        if (playbackSourceKind == SequencerPlaybackSourceKind::pattern)
            playbackSourceKind = SequencerPlaybackSourceKind::none;
    }
    publishActiveSequencerPatternSnapshot();
    return true;
}

// Song edits, forwarded ----------------------------------------------------------------------

std::uint64_t PadAuditionEngine::createSequencerSequenceBlock(std::uint64_t patternId, std::int64_t startTick)
{
    return arrangementEngine.createSequenceBlockFromPattern(patternEngine, patternId, startTick);
}

std::uint64_t PadAuditionEngine::createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick)
{
    return arrangementEngine.createDetachedPatternClips(patternEngine, patternId, startTick);
}

std::uint64_t PadAuditionEngine::createSequencerPatternClips(std::uint64_t patternId, std::int64_t startTick,
                                                             std::int64_t lengthTicks)
{
    return arrangementEngine.createDetachedPatternClips(patternEngine, patternId, startTick, lengthTicks);
}

bool PadAuditionEngine::duplicateSequencerSequenceBlock(std::uint64_t blockId, std::int64_t startTick,
                                                        std::uint64_t& newBlockId)
{
    return arrangementEngine.duplicateSequenceBlock(patternEngine, blockId, startTick, newBlockId);
}

bool PadAuditionEngine::deleteSequencerSequenceBlock(std::uint64_t blockId)
{
    return arrangementEngine.deleteSequenceBlock(blockId);
}

sequencer::SongLayoutAnalysis PadAuditionEngine::analyseSequencerSongLayout() const
{
    return songEngine.analyse(patternEngine, arrangementEngine);
}

int PadAuditionEngine::getSequencerSongEntryCount() const
{
    return songEngine.getEntryCount(patternEngine, arrangementEngine);
}

bool PadAuditionEngine::getSequencerSongEntryAt(int index, sequencer::SongEntryView& view) const
{
    return songEngine.getEntryAt(patternEngine, arrangementEngine, index, view);
}

bool PadAuditionEngine::appendSequencerSongPattern(std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId)
{
    return songEngine.appendPattern(patternEngine, arrangementEngine, patternId, repeats, firstBlockId);
}

bool PadAuditionEngine::appendSequencerSongSequence(std::uint8_t sequenceNumber, int repeats,
                                                    std::uint64_t& firstBlockId)
{
    return songEngine.appendSequence(patternEngine, sequenceEngine, arrangementEngine, sequenceNumber, repeats,
                                     firstBlockId);
}

bool PadAuditionEngine::insertSequencerSongPattern(int entryIndex, std::uint64_t patternId, int repeats,
                                                   std::uint64_t& firstBlockId)
{
    return songEngine.insertPatternAtEntry(patternEngine, arrangementEngine, entryIndex, patternId, repeats,
                                           firstBlockId);
}

bool PadAuditionEngine::insertSequencerSongSequence(int entryIndex, std::uint8_t sequenceNumber, int repeats,
                                                    std::uint64_t& firstBlockId)
{
    return songEngine.insertSequenceAtEntry(patternEngine, sequenceEngine, arrangementEngine, entryIndex,
                                            sequenceNumber, repeats, firstBlockId);
}

bool PadAuditionEngine::duplicateSequencerSongEntry(int entryIndex, int copies, std::uint64_t& firstCopyId)
{
    return songEngine.duplicateEntry(patternEngine, arrangementEngine, entryIndex, copies, firstCopyId);
}

bool PadAuditionEngine::removeSequencerSongEntry(int entryIndex)
{
    return songEngine.removeEntry(patternEngine, arrangementEngine, entryIndex);
}

bool PadAuditionEngine::moveSequencerSongEntry(int fromIndex, int toIndex)
{
    return songEngine.moveEntry(patternEngine, arrangementEngine, fromIndex, toIndex);
}

std::uint64_t PadAuditionEngine::getSequencerSongRevision() const
{
    return songEngine.getRevision();
}

} // namespace nolk::audio
