/*
 * Holds the choice of what the sequencer plays (nothing, a pattern, a sequence or the song) and
 * turns it into a snapshot for the scheduler. A change of source, loop or listen selection leads
 * to publishActiveSnapshot(), which builds the scratch snapshot, notes the patterns behind it and
 * publishes it; later pattern edits are checked against those notes. Voices of an old source are
 * released before the new snapshot goes out. On the rendering side, scheduleBlock() runs the
 * scheduler into a fixed event buffer, and pads are read from a separately published table between
 * takePads() and releasePads(). The song loop folds the transport's tick, so the tick heard can
 * differ from it.
 */
#include "audio/engine/SequencerPlayback.h"

#include "audio/engine/SongLoopLength.h"
#include "audio/engine/TransportTiming.h"
#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"
#include "sequencer/PlaybackSnapshotBuilders.h"
#include "sequencer/SongLayoutAnalysis.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/TickConstants.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace nolk::audio
{

namespace
{
constexpr const char* defaultSongName = "SONG";
constexpr int largestMidiInstrumentLatencyMs = 100;
constexpr std::int64_t shortestClipLoopTicks = 6;

// An issue that means the song names something that is not there.
bool hasBrokenReference(const sequencer::SongLayoutAnalysis& layout) noexcept
{
    return layout.has(sequencer::SongLayoutIssue::BrokenReference)
           || layout.has(sequencer::SongLayoutIssue::MissingSource);
}

// A name that is empty or holds only blanks becomes the default, so the result always has
// something to show.
std::string trimmedSongName(const std::string& name)
{
    const auto trimmed = juce::String::fromUTF8(name.c_str()).trim();
    return trimmed.isEmpty() ? std::string(defaultSongName) : trimmed.toStdString();
}

bool isSequencerPadIndex(int index) noexcept
{
    return index >= 0 && index < sequencer::globalPadCount;
}
} // namespace

SequencerPlayback::SequencerPlayback(Effects& playbackEffects, const TransportTiming& transportTiming)
    : effects(playbackEffects),
      timing(transportTiming),
      snapshotScratch(std::make_unique<sequencer::PatternPlaybackSnapshot>())
{
    patternEngine.setListener(this);
}

SequencerPlayback::~SequencerPlayback()
{
    // Detached before the members are destroyed, so that no late notification reaches an object
    // that is going away.
    patternEngine.setListener(nullptr);
}

// Pad table ----------------------------------------------------------------------------------

void SequencerPlayback::setPad(int globalPadIndex, PreparedPadPlayback playback)
{
    if (! isSequencerPadIndex(globalPadIndex))
        return;
    pads[static_cast<std::size_t>(globalPadIndex)] = std::move(playback);
    publishPads();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSnapshot(); // the latency table follows the pad
}

void SequencerPlayback::clearPad(int globalPadIndex)
{
    setPad(globalPadIndex, PreparedPadPlayback {});
}

// Unlike setPad(), this leaves the snapshot alone even while the song plays, so a changed MIDI
// latency reaches the scheduler only when the song's snapshot is next published.
void SequencerPlayback::storePad(int globalPadIndex, const PreparedPadPlayback& playback)
{
    if (! isSequencerPadIndex(globalPadIndex))
        return;
    pads[static_cast<std::size_t>(globalPadIndex)] = playback;
    publishPads();
}

void SequencerPlayback::publishPads()
{
    padSnapshots.publish(pads);
}

// No value means that no table could be read. A cleared pad still gives a value, the default
// PreparedPadPlayback that clearPad() put there.
std::optional<PreparedPadPlayback> SequencerPlayback::publishedPad(int globalPadIndex)
{
    const auto access = padSnapshots.read();
    if (! access)
        return std::nullopt;
    return access->at(static_cast<std::size_t>(globalPadIndex));
}

void SequencerPlayback::takePads() noexcept
{
    // Given back before the next table is read. emplace() alone would evaluate read() first and
    // destroy the old access afterwards, so two accesses would overlap for a moment.
    padAccess.reset();
    padAccess.emplace(padSnapshots.read()); // held until the block is done
    heldPads = padAccess->get();
}

void SequencerPlayback::releasePads() noexcept
{
    // The pointer goes before the access that keeps its table, so heldPad() cannot return an entry
    // of a table already given back.
    heldPads = nullptr;
    padAccess.reset();
}

// Gives null for an index outside the pad range and whenever no table is held. The pointer is good
// only until releasePads() or the next takePads().
const PreparedPadPlayback* SequencerPlayback::heldPad(int globalPadIndex) const noexcept
{
    if (heldPads == nullptr || ! isSequencerPadIndex(globalPadIndex))
        return nullptr;
    return &(*heldPads)[static_cast<std::size_t>(globalPadIndex)];
}

// Resets only the selection's own fields. Releasing voices, choosing the source and publishing are
// left to the callers, and those that set a new selection must call this first.
void SequencerPlayback::clearListenSelection()
{
    listenFilterActive = false;
    listenPadClips.fill(0);
    listenPadClipCount = 0;
    listenMidiClipId = 0;
}

// Pattern and sequence ---------------------------------------------------------------------

bool SequencerPlayback::setSequenceNumber(std::uint8_t number)
{
    if (! sequenceEngine.hasSequence(number))
        return false;
    // Compared before the number is overwritten. Choosing the sequence that already plays then
    // only rebuilds the snapshot, and its sounding voices are not cut.
    const bool itemChanged = number != playbackSequenceNumber;
    playbackSequenceNumber = number;
    playLoopSource(SequencerPlaybackSourceKind::sequence, itemChanged);
    return true;
}

void SequencerPlayback::clearSequence()
{
    effects.postSequencerVoiceRelease();
    playbackSequenceNumber = 0;
    stopLoopSource(SequencerPlaybackSourceKind::sequence);
}

// The remembered id may outlive its pattern, so it is checked against the engine and reported as 0
// once the pattern is gone.
std::uint64_t SequencerPlayback::patternId() const
{
    return patternEngine.hasPattern(playbackPatternId) ? playbackPatternId : 0;
}

// Changes which pattern is selected without making patterns the source: a playing sequence or song
// goes on untouched. Unlike setPatternId(), it releases no voices and keeps the listen selection.
bool SequencerPlayback::setActivePatternId(std::uint64_t patternId)
{
    if (! patternEngine.hasPattern(patternId))
        return false;
    playbackPatternId = patternId;
    if (playbackSourceKind == SequencerPlaybackSourceKind::pattern)
        publishActiveSnapshot();
    return true;
}

bool SequencerPlayback::setPatternId(std::uint64_t patternId)
{
    if (! patternEngine.hasPattern(patternId))
        return false;
    const bool itemChanged = patternId != playbackPatternId;
    playbackPatternId = patternId;
    playLoopSource(SequencerPlaybackSourceKind::pattern, itemChanged);
    return true;
}

void SequencerPlayback::clearPattern()
{
    effects.postSequencerVoiceRelease();
    playbackPatternId = 0;
    stopLoopSource(SequencerPlaybackSourceKind::pattern);
}

// A pattern or a sequence: the listen selection ends and the timeline audio stays silent. The
// old voices are released only when another source or another item was playing.
void SequencerPlayback::playLoopSource(SequencerPlaybackSourceKind kind, bool itemChanged)
{
    clearListenSelection();
    if (itemChanged || playbackSourceKind != kind)
    {
        effects.postSequencerVoiceRelease();
        playbackSourceKind = kind;
    }
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSnapshot();
}

// Clearing the item of a source that is not the one playing leaves the playback as it is.
void SequencerPlayback::stopLoopSource(SequencerPlaybackSourceKind kind)
{
    if (playbackSourceKind != kind)
        return;
    clearListenSelection();
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    playbackScheduler.clearPublishedPattern();
}

// Song -------------------------------------------------------------------------------------

bool SequencerPlayback::setSong()
{
    // The song starts even when one of its entries names something missing; the result only
    // reports whether the references hold.
    const auto layout = songLayout.analysis(songEngine, patternEngine, arrangementEngine);
    playSong(false);
    return ! hasBrokenReference(layout);
}

bool SequencerPlayback::setArrangementSong()
{
    playSong(true);
    return true;
}

// The song from its entries or from the whole arrangement; switching between the two keeps
// the voices, as both are the song.
void SequencerPlayback::playSong(bool usesArrangement)
{
    clearListenSelection();
    songPlaybackUsesArrangement = usesArrangement;
    if (playbackSourceKind != SequencerPlaybackSourceKind::song)
    {
        effects.postSequencerVoiceRelease();
        playbackSourceKind = SequencerPlaybackSourceKind::song;
    }
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    // The bypass is settled before the next two calls because the clips' loop and the snapshot
    // both depend on it. The source is already the song here, so playheadTick() gives the position
    // folded into the loop, not the transport's running tick.
    updateLoopBypassForTick(static_cast<std::int64_t>(playheadTick()));
    effects.songLoopChanged();
    publishActiveSnapshot();
}

// Rebuilds the song in whichever form it last had, entries or arrangement. Unlike setSong(), it
// releases no voices and keeps the listen selection. The layout is analysed only for the entry
// form; the arrangement form reports true.
bool SequencerPlayback::refreshSongSnapshot()
{
    const bool result =
        songPlaybackUsesArrangement
        || ! hasBrokenReference(songLayout.analysis(songEngine, patternEngine, arrangementEngine));
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSnapshot();
    return result;
}

// As refreshSongSnapshot(), but it also switches the song to its arrangement form.
bool SequencerPlayback::refreshArrangementSongSnapshot()
{
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSnapshot();
    return true;
}

// Listen modes -----------------------------------------------------------------------------

bool SequencerPlayback::listenToPadClips(const std::uint64_t* padClipIds, int count)
{
    // Refused before anything is touched, so an earlier listen selection survives a call without
    // ids.
    if (padClipIds == nullptr || count < 1)
        return false;

    clearListenSelection();
    // Ids that are 0, unknown or already taken are skipped, and the loop stops once the list is
    // full. With clips 7 and 9 in the arrangement, the input 7, 0, 7, 9 leaves 7, 9. Only the
    // filled part of the array is searched for repeats.
    for (int input = 0; input < count && listenPadClipCount < listenPadClipCapacity; ++input)
    {
        const auto id = padClipIds[input];
        if (id == 0 || arrangementEngine.findPadClip(id) == nullptr)
            continue;
        const auto taken = listenPadClips.begin() + listenPadClipCount;
        if (std::find(listenPadClips.begin(), taken, id) != taken)
            continue;
        listenPadClips[static_cast<std::size_t>(listenPadClipCount++)] = id;
    }
    if (listenPadClipCount == 0)
    {
        // Nothing to listen to: whatever played before plays on.
        clearListenSelection();
        return false;
    }

    effects.postSequencerVoiceRelease();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    listenFilterActive = true;
    listenMidiClipId = 0;
    // The timeline's own audio is silenced so that the chosen clips are heard alone.
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSnapshot();
    return true;
}

bool SequencerPlayback::listenToMidiClip(std::uint64_t midiClipId)
{
    if (midiClipId == 0 || arrangementEngine.findMidiClip(midiClipId) == nullptr)
    {
        clearListenSelection();
        return false;
    }
    effects.postSequencerVoiceRelease();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    // Must come before the two assignments below, which it would otherwise undo. It also drops pad
    // clips chosen earlier.
    clearListenSelection();
    listenFilterActive = true;
    listenMidiClipId = midiClipId;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    publishActiveSnapshot();
    return true;
}

bool SequencerPlayback::listenToAudioOnly()
{
    effects.postSequencerVoiceRelease();
    playbackSourceKind = SequencerPlaybackSourceKind::song;
    songPlaybackUsesArrangement = true;
    clearListenSelection();
    // An active filter with neither pad clips nor a MIDI clip stands for audio only.
    // buildActiveSnapshot() then asks for zero pad clips, while heardTick() still follows the song
    // loop, as no clip is being listened to.
    listenFilterActive = true;
    timelineAudioPlaybackEnabled.store(true, std::memory_order_relaxed);
    publishActiveSnapshot(); // nothing to build: only the timeline audio sounds
    return true;
}

void SequencerPlayback::clearSource()
{
    effects.postSequencerVoiceRelease();
    clearListenSelection();
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    songPlaybackUsesArrangement = false;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
    playbackScheduler.clearPublishedPattern();
}

std::vector<std::uint64_t> SequencerPlayback::listenPadClipIds() const
{
    const auto count = static_cast<std::size_t>(std::clamp(listenPadClipCount, 0, listenPadClipCapacity));
    return { listenPadClips.begin(), listenPadClips.begin() + static_cast<std::ptrdiff_t>(count) };
}

// Song name and loop -----------------------------------------------------------------------

std::string SequencerPlayback::songName() const
{
    return trimmedSongName(storedSongName);
}

void SequencerPlayback::setSongName(const std::string& name)
{
    storedSongName = trimmedSongName(name);
}

void SequencerPlayback::setLoopEnabled(bool enabled)
{
    if (enabled == songLoopEnabled)
        return;
    // The transport's tick runs on past the loop end, so a loop change can give the same tick
    // another meaning. With the song looping from 0 to 384 and the transport at 1000, the listener
    // hears 1000 - 2 * 384 = 232. Once the loop is off, 1000 means 1000, and keepHeardPosition()
    // moves the transport to 232.
    const double transportTick = timing.transport().getPlayheadTickExactForAudio();
    const double heardBefore = songTick(transportTick);
    songLoopEnabled = enabled;
    // Judged by the position heard before the change. Switching the loop on with the playhead
    // already past its end sets the bypass, so the song plays straight on and is not folded back.
    updateLoopBypassForTick(static_cast<std::int64_t>(heardBefore));
    effects.songLoopChanged();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSnapshot();
    keepHeardPosition(transportTick, heardBefore);
}

void SequencerPlayback::setLoopRange(std::int64_t startTick, std::int64_t lengthTicks)
{
    const auto start = std::max<std::int64_t>(startTick, 0);
    const auto length = std::max(lengthTicks, minimumSongLoopLengthTicks);
    // The limited values are compared, so a request that comes out as the present custom range
    // does nothing. The first custom range always passes, even when it equals the automatic one.
    if (songLoopRangeCustom && start == songLoopStartTick && length == songLoopLengthTicks)
        return;
    const double transportTick = timing.transport().getPlayheadTickExactForAudio();
    const double heardBefore = songTick(transportTick);
    songLoopRangeCustom = true;
    songLoopStartTick = start;
    songLoopLengthTicks = length;
    updateLoopBypassForTick(static_cast<std::int64_t>(heardBefore));
    effects.songLoopChanged();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSnapshot();
    keepHeardPosition(transportTick, heardBefore);
}

// Pattern deletion -------------------------------------------------------------------------

bool SequencerPlayback::deletePattern(std::uint64_t patternId)
{
    // Nothing else refers to the pattern once it is gone, so references go first.
    if (! patternEngine.hasPattern(patternId))
        return false;
    arrangementEngine.removeReferencesToPattern(patternId);
    sequenceEngine.removeReferencesToPattern(patternId);
    if (! patternEngine.deletePattern(patternId))
        return false;
    // The selection is dropped whatever is playing, but the source ends only if it was this
    // pattern.
    if (playbackPatternId == patternId)
    {
        playbackPatternId = 0;
        if (playbackSourceKind == SequencerPlaybackSourceKind::pattern)
            playbackSourceKind = SequencerPlaybackSourceKind::none;
    }
    // When the source has just become none, nothing can be built and the old snapshot is
    // withdrawn. A sequence or the song is built again without the references removed above.
    publishActiveSnapshot();
    return true;
}

// Song edits, forwarded ----------------------------------------------------------------------

sequencer::SongLayoutAnalysis SequencerPlayback::analyseSongLayout() const
{
    return songLayout.analysis(songEngine, patternEngine, arrangementEngine);
}

int SequencerPlayback::songEntryCount() const
{
    return songEngine.getEntryCount(patternEngine, arrangementEngine);
}

bool SequencerPlayback::songEntryAt(int index, sequencer::SongEntryView& view) const
{
    return songEngine.getEntryAt(patternEngine, arrangementEngine, index, view);
}

// The song edits from here on go straight to the song engine and do not call
// publishActiveSnapshot() themselves; refreshSongSnapshot() builds the song again after them.
bool SequencerPlayback::appendSongPattern(std::uint64_t patternId, int repeats, std::uint64_t& firstBlockId)
{
    return songEngine.appendPattern(patternEngine, arrangementEngine, patternId, repeats, firstBlockId);
}

bool SequencerPlayback::appendSongSequence(std::uint8_t sequenceNumber, int repeats, std::uint64_t& firstBlockId)
{
    return songEngine.appendSequence(patternEngine, sequenceEngine, arrangementEngine, sequenceNumber, repeats,
                                     firstBlockId);
}

bool SequencerPlayback::insertSongPattern(int entryIndex, std::uint64_t patternId, int repeats,
                                          std::uint64_t& firstBlockId)
{
    return songEngine.insertPatternAtEntry(patternEngine, arrangementEngine, entryIndex, patternId, repeats,
                                           firstBlockId);
}

bool SequencerPlayback::insertSongSequence(int entryIndex, std::uint8_t sequenceNumber, int repeats,
                                           std::uint64_t& firstBlockId)
{
    return songEngine.insertSequenceAtEntry(patternEngine, sequenceEngine, arrangementEngine, entryIndex,
                                            sequenceNumber, repeats, firstBlockId);
}

bool SequencerPlayback::duplicateSongEntry(int entryIndex, int copies, std::uint64_t& firstCopyId)
{
    return songEngine.duplicateEntry(patternEngine, arrangementEngine, entryIndex, copies, firstCopyId);
}

bool SequencerPlayback::removeSongEntry(int entryIndex)
{
    return songEngine.removeEntry(patternEngine, arrangementEngine, entryIndex);
}

bool SequencerPlayback::moveSongEntry(int fromIndex, int toIndex)
{
    return songEngine.moveEntry(patternEngine, arrangementEngine, fromIndex, toIndex);
}

SequencerPlayback::SongLoopRange SequencerPlayback::effectiveLoopRange() const
{
    // The minimum is applied again on reading because adopt() stores the loaded length as it was
    // given.
    if (songLoopRangeCustom)
        return { songLoopStartTick, std::max(songLoopLengthTicks, minimumSongLoopLengthTicks) };

    const auto& layout = songLayout.analysis(songEngine, patternEngine, arrangementEngine);
    // The automatic loop runs from 0 to the end of the content, or to the song's end when there is
    // no content. In 4/4 with 384 ticks to the bar, content ending at 400 gives a loop of 768
    // ticks; an empty song loops over one default bar.
    const auto end = layout.contentEndTickExclusive > 0 ? layout.contentEndTickExclusive : layout.songEndTickExclusive;
    // Whole bars of the engine's signature, so that the loop closes on a bar line in 6/8 too.
    return { 0, end > 0
                    ? sequencer::tickRoundedUpToBarEnd(end, timing.signatureNumerator(), timing.signatureDenominator())
                    : sequencer::defaultBarTicks };
}

// Returns whether the bypass changed; telling the clips and the scheduler is the caller's task.
// With a loop from 0 to 384, tick 384 keeps the loop and tick 385 bypasses it. A tick before the
// loop start does not bypass it, so playback can run into the loop.
bool SequencerPlayback::updateLoopBypassForTick(std::int64_t tick)
{
    const auto at = std::max<std::int64_t>(tick, 0);
    bool bypassed = false;
    if (songLoopEnabled)
    {
        const auto range = effectiveLoopRange();
        // A tick right at the loop end is still inside the loop.
        bypassed = range.lengthTicks > 0 && at > range.startTick + range.lengthTicks;
    }
    if (bypassed == songLoopPlaybackBypassed)
        return false;
    songLoopPlaybackBypassed = bypassed;
    return true;
}

// Clips and scheduler are told only when the bypass flips, so a move that stays on the same side
// of the loop end costs no rebuild. The transport is not moved here.
void SequencerPlayback::refreshLoopBypassForTick(std::int64_t tick)
{
    if (! updateLoopBypassForTick(tick))
        return;
    effects.songLoopChanged();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSnapshot();
}

void SequencerPlayback::ensureDefaultSequence()
{
    std::uint8_t number = 0;
    // Sequence 1 is preferred, then the first one in the engine's list, and only an empty engine
    // gets a new one.
    if (sequenceEngine.hasSequence(1))
        number = 1;
    else if (sequenceEngine.getSequenceCount() > 0)
        number = sequenceEngine.getSequenceNumberAt(0);
    else
        number = sequenceEngine.createSequence("SEQUENCE 1");

    // If creating a sequence gave no valid number, the source stays as it was.
    if (sequencer::isValidSequenceNumber(number))
        setSequenceNumber(number);
}

// The song loop as clips play it: while the loop is in effect its range, otherwise its start
// and the song's end, which playback does not use.
TimelineAudioLoopRange SequencerPlayback::clipLoopRange() const
{
    const auto range = effectiveLoopRange();
    TimelineAudioLoopRange loop;
    loop.loopStartTick = range.startTick;
    if (loopInEffect())
    {
        // The lower limit keeps the length positive, so the loop is always enabled in this branch.
        loop.loopLengthTicks = std::max(range.lengthTicks, shortestClipLoopTicks);
        loop.loopEnabled = loop.loopLengthTicks > 0;
    }
    else
    {
        loop.loopLengthTicks = songLayout.analysis(songEngine, patternEngine, arrangementEngine).songEndTickExclusive;
        loop.loopEnabled = false;
    }
    return loop;
}

// The playhead as the listener hears it ----------------------------------------------------

double SequencerPlayback::heardTick(double transportTick) const
{
    // A tick that is negative, infinite or not a number counts as the beginning, which keeps the
    // fmod below to finite input.
    if (! std::isfinite(transportTick) || transportTick <= 0.0)
        return 0.0;
    double start = 0.0;
    double length = 0.0;
    switch (playbackSourceKind)
    {
        case SequencerPlaybackSourceKind::pattern:
            length = static_cast<double>(patternEngine.getPatternLengthTicks(playbackPatternId));
            break;
        case SequencerPlaybackSourceKind::sequence:
            length = static_cast<double>(sequenceEngine.getSequenceLengthTicks(patternEngine, playbackSequenceNumber));
            break;
        case SequencerPlaybackSourceKind::song:
        {
            // Listened-to clips play once, straight on.
            const bool listensToClips = listenFilterActive && (listenPadClipCount > 0 || listenMidiClipId != 0);
            if (listensToClips || ! loopInEffect())
                return transportTick;
            const auto range = effectiveLoopRange();
            start = static_cast<double>(range.startTick);
            length = static_cast<double>(range.lengthTicks);
            break;
        }
        case SequencerPlaybackSourceKind::none:
        default:
            return transportTick;
    }
    // Each pass after the first plays the stretch from the loop start again: material before
    // the loop start plays in the first pass only.
    if (! (length > 0.0) || transportTick < start + length)
        return transportTick;
    // With a loop from 384 over 768 ticks, a transport tick of 2000 is 1616 ticks past the start;
    // two whole passes take 1536 of them, leaving 80, so tick 464 is heard. A tick of exactly
    // 1152, the loop end, gives 384 again.
    return start + std::fmod(transportTick - start, length);
}

double SequencerPlayback::songTick(double transportTick) const
{
    // For a pattern or a sequence the tick is passed through, so a change of the song loop cannot
    // make keepHeardPosition() move the transport under them.
    return playbackSourceKind == SequencerPlaybackSourceKind::song ? heardTick(transportTick) : transportTick;
}

double SequencerPlayback::heardPlayheadTick() const
{
    return heardTick(timing.transport().getPlayheadTickExactForAudio());
}

// Agrees with heardPlayheadTick() for the song only. For a pattern of 384 ticks with the transport
// at 1000, this gives 1000 while heardPlayheadTick() gives 232.
double SequencerPlayback::playheadTick() const
{
    return songTick(timing.transport().getPlayheadTickExactForAudio());
}

// Taken from the same published tick before and after, so that a block the audio thread ran
// meanwhile is not mistaken for a move.
void SequencerPlayback::keepHeardPosition(double transportTick, double heardBefore)
{
    // Comparing doubles exactly works here: both values come from the same transport tick, so an
    // unchanged loop yields the identical number. A move drops the fraction, so 232.7 becomes tick
    // 232.
    if (songTick(transportTick) != heardBefore)
        effects.moveTransportTo(static_cast<std::int64_t>(heardBefore));
}

// The snapshot the scheduler plays --------------------------------------------------------

void SequencerPlayback::sequencerPatternEngineChanged()
{
    // Edits to patterns that the snapshot does not use end here without a rebuild.
    bool gone = false;
    if (! snapshotPatternsChanged(gone))
        return;
    // While the transport stands still, an edit only marks the snapshot as pending, so a run of
    // edits costs one rebuild at the next start. A vanished pattern, a requested start or a
    // playing transport has it published at once.
    if (! gone && ! startRequested && ! timing.transport().isPlaying())
    {
        snapshotPending = true;
        return;
    }
    publishActiveSnapshot();
}

void SequencerPlayback::transportStarting()
{
    // The pending edits go out before the start. The flag set next covers the time until the
    // transport reports that it is playing: edits arriving in between are published directly and
    // not left pending.
    publishPendingSnapshot();
    startRequested = true;
}

void SequencerPlayback::publishPendingSnapshot()
{
    if (snapshotPending)
        publishActiveSnapshot();
}

// Records the patterns behind the snapshot just built, each with the pointer the engine hands out
// for it now. snapshotPatternsChanged() later compares these pointers, so it depends on the engine
// handing out a different one after an edit.
void SequencerPlayback::noteSnapshotPatterns()
{
    snapshotPatterns.clear();
    snapshotPatternsKnown = true;
    std::vector<std::uint64_t> ids;
    switch (playbackSourceKind)
    {
        case SequencerPlaybackSourceKind::pattern: ids.push_back(playbackPatternId); break;
        case SequencerPlaybackSourceKind::sequence:
            if (const auto* sequence = sequenceEngine.findSequence(playbackSequenceNumber))
                for (const auto& slot : sequence->patternSlots)
                    ids.push_back(slot.patternId);
            break;
        case SequencerPlaybackSourceKind::song:
            // Every pattern the song or the arrangement names, whatever part of it plays.
            for (int index = 0; index < arrangementEngine.getPadClipCount(); ++index)
                if (const auto* clip = arrangementEngine.getPadClipAt(index))
                    ids.push_back(clip->sourcePatternId);
            for (int index = 0; index < arrangementEngine.getSequenceBlockCount(); ++index)
                if (const auto* block = arrangementEngine.getSequenceBlockAt(index))
                    ids.push_back(block->sourcePatternId);
            break;
        case SequencerPlaybackSourceKind::none:
        default: break;
    }
    // Sorted so that repeats stand together and unique() can drop them; the ids 5, 0, 3, 5 become
    // 0, 3, 5, and the loop below skips the 0.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // An id for which the engine returns null is recorded too, so its pattern turning up later
    // counts as a change.
    for (const auto id : ids)
        if (id != 0)
            snapshotPatterns.emplace_back(id, patternEngine.sharedPattern(id));
}

bool SequencerPlayback::snapshotPatternsChanged(bool& gone) const
{
    gone = false;
    // Nothing is recorded after a failed build, so any edit counts as a change and leads to
    // another attempt.
    if (! snapshotPatternsKnown)
        return true;
    bool changed = false;
    for (const auto& [id, pattern] : snapshotPatterns)
    {
        const auto now = patternEngine.sharedPattern(id);
        if (now != pattern)
        {
            changed = true;
            // Only a pattern that was there and now is not counts as gone; one that was missing
            // all along does not.
            gone = gone || (pattern != nullptr && now == nullptr);
        }
    }
    return changed;
}

void SequencerPlayback::publishActiveSnapshot()
{
    // Both marks are reset before the build, so that they are right on the failing path too:
    // nothing is pending, and no recorded patterns describe a snapshot that was withdrawn.
    // noteSnapshotPatterns() sets the second mark again after a successful build.
    snapshotPending = false;
    snapshotPatternsKnown = false;
    if (snapshotScratch == nullptr || ! buildActiveSnapshot(*snapshotScratch))
    {
        playbackScheduler.clearPublishedPattern();
        return;
    }
    noteSnapshotPatterns();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        addMidiInstrumentLatencies(*snapshotScratch);
    playbackScheduler.publishPatternSnapshot(*snapshotScratch);
}

// A source that vanished (deleted through the accessors) ends playback of that source.
void SequencerPlayback::clearPublishedPlayback()
{
    // Only records that the source ended. buildActiveSnapshot() returns false right after, and
    // publishActiveSnapshot() then withdraws the snapshot itself.
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
}

bool SequencerPlayback::buildActiveSnapshot(sequencer::PatternPlaybackSnapshot& snapshot)
{
    // Revision keys: the scheduler tells a changed snapshot by them. Unsigned arithmetic wraps.
    const auto patterns = patternEngine.getRevision();
    switch (playbackSourceKind)
    {
        case SequencerPlaybackSourceKind::pattern:
        {
            const auto* pattern = patternEngine.findPattern(playbackPatternId);
            if (pattern == nullptr)
            {
                playbackPatternId = 0;
                clearPublishedPlayback();
                return false;
            }
            return sequencer::buildPatternPlaybackSnapshot(*pattern, patterns, snapshot);
        }
        case SequencerPlaybackSourceKind::sequence:
        {
            if (! sequenceEngine.hasSequence(playbackSequenceNumber))
            {
                playbackSequenceNumber = 0;
                clearPublishedPlayback();
                return false;
            }
            // The shift keeps equal revisions from cancelling out: 4 and 4 would give 4 ^ 4 = 0,
            // while 4 ^ (4 << 1) gives 12. The song's key below shifts its third revision by two
            // for the same effect.
            const auto key = patterns ^ (sequenceEngine.getRevision() << 1);
            return sequencer::buildSequencePlaybackSnapshot(patternEngine, sequenceEngine, playbackSequenceNumber, key,
                                                            snapshot);
        }
        case SequencerPlaybackSourceKind::song:
        {
            const auto key = patterns ^ (arrangementEngine.getRevision() << 1) ^ (songEngine.getRevision() << 2);
            // A listen selection takes precedence over both forms of the song and is built without
            // a loop. The MIDI clip is tested first; otherwise the pad clip list is used, even
            // when it is empty, as listenToAudioOnly() leaves it.
            if (listenFilterActive && listenMidiClipId != 0)
                return sequencer::buildArrangementMidiClipPlaybackSnapshot(arrangementEngine, listenMidiClipId, key,
                                                                           snapshot);
            if (listenFilterActive)
                return sequencer::buildArrangementPadClipPlaybackSnapshot(patternEngine, arrangementEngine,
                                                                          listenPadClips.data(), listenPadClipCount,
                                                                          key, snapshot);
            const bool loopActive = songLoopEnabled && ! songLoopPlaybackBypassed;
            const auto loop = effectiveLoopRange();
            if (songPlaybackUsesArrangement)
                return sequencer::buildArrangementPlaybackSnapshot(patternEngine, arrangementEngine, loopActive,
                                                                   loop.startTick, loop.lengthTicks, key, snapshot);
            return sequencer::buildSequenceSongPlaybackSnapshot(patternEngine, arrangementEngine, songEngine,
                                                                loopActive, loop.startTick, loop.lengthTicks, key,
                                                                snapshot);
        }
        case SequencerPlaybackSourceKind::none:
        default:
            return false;
    }
}

// External MIDI instruments answer late; the scheduler starts their notes that much earlier.
void SequencerPlayback::addMidiInstrumentLatencies(sequencer::PatternPlaybackSnapshot& snapshot) const
{
    // The scratch snapshot is reused from build to build, so values of an earlier table must go
    // before the pads are read; pads skipped below then keep 0.
    snapshot.padLatencyMs.fill(0);
    snapshot.maxPadLatencyMs = 0;
    for (std::size_t pad = 0; pad < pads.size() && pad < snapshot.padLatencyMs.size(); ++pad)
    {
        const auto& playback = pads[pad];
        if (! playback.valid || ! playback.hasMidiInstrument)
            continue;
        // Limited to 0..100 before the cast, so the value fits the eight bits stored for each pad.
        // Latencies of 20, 130 and -5 ms become 20, 100 and 0, with a maximum of 100.
        const auto latency = static_cast<std::uint8_t>(
            std::clamp(playback.midiInstrument.latencyCompensationMs, 0, largestMidiInstrumentLatencyMs));
        snapshot.padLatencyMs[pad] = latency;
        snapshot.maxPadLatencyMs = std::max(snapshot.maxPadLatencyMs, latency);
    }
}

std::uint64_t SequencerPlayback::addEventWithPlaybackSuppression(
    std::uint64_t patternId, int globalPadIndex, std::int64_t tick, const sequencer::PadEventDefaults& defaults,
    std::int64_t suppressUntilTick)
{
    // Detached while adding, so no snapshot holding the event is published before its
    // suppression is in place.
    patternEngine.setListener(nullptr);
    std::uint64_t eventId = 0;
    // A std::exception from addEvent() is turned into id 0, so that control still reaches the line
    // below that attaches the listener again.
    try
    {
        eventId = patternEngine.addEvent(patternId, globalPadIndex, tick, defaults);
    }
    catch (const std::exception&)
    {
        eventId = 0;
    }
    if (eventId != 0 && suppressUntilTick > 0)
        suppressions.suppressUntil(eventId, suppressUntilTick);
    patternEngine.setListener(this);
    // The engine's own notification was missed while the listener was detached, so the snapshot is
    // published here, even when the transport is stopped.
    if (eventId != 0)
        publishActiveSnapshot();
    return eventId;
}

sequencer::SequencerValidationResult SequencerPlayback::validate(sequencer::SequencerValidationProfile profile) const
{
    return sequencer::validateSequencerState(patternEngine, arrangementEngine, songEngine, profile);
}

// Replacing the content ------------------------------------------------------------------------

void SequencerPlayback::adopt(sequencer::SequencerPatternEngine&& loadedPatterns,
                              sequencer::SequencerSequenceEngine&& loadedSequences,
                              sequencer::SequencerArrangementEngine&& loadedArrangement, const SongSettings& settings)
{
    patternEngine = std::move(loadedPatterns);
    // The listener is this object's and not part of the loaded content, so it is set again after
    // the move. adopt() publishes nothing; playStoredSource() chooses a source from the new
    // content.
    patternEngine.setListener(this);
    sequenceEngine = std::move(loadedSequences);
    arrangementEngine = std::move(loadedArrangement);
    // Kept as loaded; songName() trims it and falls back to the default when it is read.
    storedSongName = settings.name;
    songLoopEnabled = settings.loopEnabled;
    songLoopRangeCustom = settings.loopRangeCustom;
    songLoopPlaybackBypassed = false;
    songLoopStartTick = settings.loopStartTick;
    songLoopLengthTicks = settings.loopLengthTicks;
}

// Tries the stored sequence, then the first sequence there is, then the stored pattern. If none of
// them exists, no source plays.
void SequencerPlayback::playStoredSource(std::uint8_t storedSequenceNumber, std::uint64_t storedPatternId)
{
    auto number = storedSequenceNumber;
    if (! sequenceEngine.hasSequence(number) && sequenceEngine.getSequenceCount() > 0)
        number = sequenceEngine.getSequenceNumberAt(0);
    playbackPatternId = patternEngine.hasPattern(storedPatternId) ? storedPatternId : 0;
    // Set to none first so that playLoopSource() sees a change of source and releases the old
    // voices, even when the stored number equals the one that was playing.
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    if (sequenceEngine.hasSequence(number))
        setSequenceNumber(number);
    else if (playbackPatternId != 0)
        setPatternId(playbackPatternId);
    else
        clearSequence();
}

void SequencerPlayback::clearContent()
{
    patternEngine.clear(); // notifies: the cleared source publishes nothing
    sequenceEngine.clear();
    arrangementEngine.clear();
    storedSongName = defaultSongName;
    songLoopEnabled = false;
    songLoopPlaybackBypassed = false;
    patternEngine.setListener(this);
}

void SequencerPlayback::playDefaultSource()
{
    playbackPatternId = 0;
    clearListenSelection();
    // As in playStoredSource(), this makes the default sequence count as a new source, so voices
    // still sounding are released.
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    ensureDefaultSequence();
}

// Rendering thread -----------------------------------------------------------------------------

int SequencerPlayback::scheduleBlock(const sequencer::TransportBlockInfo& block) noexcept
{
    // The event buffer has a fixed size and its capacity is passed along. The result is kept so
    // that scheduledEventCount() can be asked about this block afterwards.
    blockResult =
        playbackScheduler.processBlock(block, scheduledEvents.data(), static_cast<int>(scheduledEvents.size()));
    return blockResult.count;
}

int SequencerPlayback::scheduledEventCount() const noexcept
{
    // The scheduler's count is limited to the buffer, so a reader looping up to it stays within
    // scheduledEvents.
    return std::clamp(blockResult.count, 0, static_cast<int>(scheduledEvents.size()));
}

} // namespace nolk::audio
