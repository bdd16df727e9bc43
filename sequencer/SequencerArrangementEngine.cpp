/*
 * Keeps each record in a flat vector and lets lanes and blocks refer to pad clips by id, so a
 * clip's data exists once while its id stands in several lists. Lookups scan those vectors and
 * hand out pointers into them, which adding, erasing or sorting records can invalidate. Edits
 * change records, keep the id lists in step through the attach, detach and delete helpers, and end
 * in commitChange, which restores the order and then raises the revision. The helpers themselves
 * neither sort nor count a change, so several can run within one edit.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/NearlySortedOrder.h"
#include "sequencer/RecordsById.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>
#include <functional>
#include <tuple>

// The engine itself: counters, reading, lane and block bookkeeping, sorting and the source
// test of a pad clip.

namespace nolk::sequencer
{
namespace
{
// Ids of existing clips in timeline order (start, then id). Ids that name no clip can only
// come from a damaged document; they go last, by id, so that the order stays total.
template <typename Clip>
void sortIdsByStart(std::vector<std::uint64_t>& ids, const RecordsById<Clip>& clips)
{
    using Key = std::tuple<bool, std::int64_t, std::uint64_t>;
    // The start ticks are copied into the keys, so comparing two ids needs no lookup. False sorts
    // before true, which puts known clips first: clip 7 at tick 960, clip 9 at tick 0 and an
    // unknown id 3 come out as 9, 7, 3.
    std::vector<Key> keys;
    keys.reserve(ids.size());
    for (const auto id : ids)
    {
        if (const auto* clip = clips.find(id))
            keys.emplace_back(false, clip->timelineStartTick, id);
        else
            keys.emplace_back(true, 0, id);
    }

    // Returns at once when they are in order already.
    sortNearlySorted(keys, std::less<Key> {});
    for (std::size_t index = 0; index < keys.size(); ++index)
        ids[index] = std::get<2>(keys[index]);
}

// Serves const and mutable lists alike, since Element takes its constness from container[0]. An
// index out of range gives null; a negative one is caught before the cast to size_t, which would
// turn it into a huge position.
template <typename Container>
auto* elementAt(Container& container, int index) noexcept
{
    using Element = std::remove_reference_t<decltype(container[0])>;
    if (index < 0 || index >= static_cast<int>(container.size()))
        return static_cast<Element*>(nullptr);

    return &container[static_cast<std::size_t>(index)];
}
} // namespace

// Engine ------------------------------------------------------------------------------------

void SequencerArrangementEngine::clear()
{
    // An engine that is empty already keeps its revision, so nobody who compares revisions sees a
    // change. The grid counts as content here; the id counters do not, and they run on after a
    // clear, so that an id from before it is not handed out again.
    const auto alreadyEmpty = padLanes.empty() && padClips.empty() && sequenceBlocks.empty() && localPadPhrases.empty()
                              && audioAssets.empty() && audioLanes.empty() && audioClips.empty() && midiClips.empty()
                              && timelineGrid == SongTimelineGrid::Sixteenth;
    if (alreadyEmpty)
        return;

    padLanes.clear();
    padClips.clear();
    sequenceBlocks.clear();
    localPadPhrases.clear();
    audioAssets.clear();
    audioLanes.clear();
    audioClips.clear();
    midiClips.clear();
    timelineGrid = SongTimelineGrid::Sixteenth;
    bumpRevision();
}

std::uint64_t SequencerArrangementEngine::getRevision() const noexcept
{
    return revision;
}

void SequencerArrangementEngine::bumpRevision() noexcept
{
    ++revision;
}

// Sorts before the step, so the new revision stands for lists in their final order. Sorting moves
// records: a clip or block pointer taken before this call may point at a different record
// afterwards, so look it up again by id.
void SequencerArrangementEngine::commitChange()
{
    sortAll();
    bumpRevision();
}

// The counters start at 1, which leaves 0 free to mean none, as in a clip's sequenceBlockId or
// localPhraseId.
std::uint64_t SequencerArrangementEngine::nextLaneId() noexcept { return padLaneIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextClipId() noexcept { return padClipIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextBlockId() noexcept { return sequenceBlockIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextLocalPhraseId() noexcept { return localPhraseIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextLocalEventId() noexcept { return localEventIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextAudioLaneId() noexcept { return audioLaneIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextAudioClipId() noexcept { return audioClipIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextMidiClipId() noexcept { return midiClipIdCounter++; }
std::uint64_t SequencerArrangementEngine::nextMidiNoteId() noexcept { return midiNoteIdCounter++; }

// Reading -----------------------------------------------------------------------------------

int SequencerArrangementEngine::getPadLaneCount() const noexcept
{
    return static_cast<int>(padLanes.size());
}

const PadLane* SequencerArrangementEngine::getPadLaneAt(int index) const noexcept
{
    return elementAt(padLanes, index);
}

const PadLane* SequencerArrangementEngine::findPadLaneForGlobalPad(int globalPadIndex) const noexcept
{
    // The const and mutable lookups share one search. The cast changes nothing, as the search only
    // reads, and the result leaves as a pointer to const.
    return const_cast<SequencerArrangementEngine*>(this)->findPadLaneForGlobalPadMutable(globalPadIndex);
}

PadLane* SequencerArrangementEngine::findPadLaneForGlobalPadMutable(int globalPadIndex) noexcept
{
    for (auto& lane : padLanes)
        if (lane.globalPadIndex == globalPadIndex)
            return &lane;

    return nullptr;
}

int SequencerArrangementEngine::getPadClipCount() const noexcept
{
    return static_cast<int>(padClips.size());
}

const PadClip* SequencerArrangementEngine::getPadClipAt(int index) const noexcept
{
    return elementAt(padClips, index);
}

const PadClip* SequencerArrangementEngine::findPadClip(std::uint64_t clipId) const noexcept
{
    return const_cast<SequencerArrangementEngine*>(this)->findPadClipMutable(clipId);
}

PadClip* SequencerArrangementEngine::findPadClipMutable(std::uint64_t clipId) noexcept
{
    for (auto& clip : padClips)
        if (clip.clipId == clipId)
            return &clip;

    return nullptr;
}

int SequencerArrangementEngine::getSequenceBlockCount() const noexcept
{
    return static_cast<int>(sequenceBlocks.size());
}

const SequenceBlock* SequencerArrangementEngine::getSequenceBlockAt(int index) const noexcept
{
    return elementAt(sequenceBlocks, index);
}

const SequenceBlock* SequencerArrangementEngine::findSequenceBlock(std::uint64_t blockId) const noexcept
{
    return const_cast<SequencerArrangementEngine*>(this)->findSequenceBlockMutable(blockId);
}

SequenceBlock* SequencerArrangementEngine::findSequenceBlockMutable(std::uint64_t blockId) noexcept
{
    for (auto& block : sequenceBlocks)
        if (block.blockId == blockId)
            return &block;

    return nullptr;
}

// Goes by the blocks' id lists and not by the clip's own sequenceBlockId, so it shows what the
// lists say. A clip that stands in no block gives null. The cost grows with the total number of
// listed ids.
const SequenceBlock* SequencerArrangementEngine::findOwningBlockForClip(std::uint64_t clipId) const noexcept
{
    for (const auto& block : sequenceBlocks)
        if (std::find(block.padClipIds.begin(), block.padClipIds.end(), clipId) != block.padClipIds.end())
            return &block;

    return nullptr;
}

int SequencerArrangementEngine::getPadClipCountForBlock(std::uint64_t blockId) const noexcept
{
    const auto* block = findSequenceBlock(blockId);
    return block != nullptr ? static_cast<int>(block->padClipIds.size()) : 0;
}

// Works in two steps: the index picks an id from the block's list, then the id is looked up among
// the clips. Null can thus mean an unknown block, an index out of range or an id that names no
// clip, so a loop up to getPadClipCountForBlock must still test each result.
const PadClip* SequencerArrangementEngine::getPadClipForBlockAt(std::uint64_t blockId, int index) const noexcept
{
    const auto* block = findSequenceBlock(blockId);
    if (block == nullptr)
        return nullptr;

    const auto* id = elementAt(block->padClipIds, index);
    return id != nullptr ? findPadClip(*id) : nullptr;
}

int SequencerArrangementEngine::getPadClipCountForLane(int globalPadIndex) const noexcept
{
    const auto* lane = findPadLaneForGlobalPad(globalPadIndex);
    return lane != nullptr ? static_cast<int>(lane->clipIds.size()) : 0;
}

const PadClip* SequencerArrangementEngine::getPadClipForLaneAt(int globalPadIndex, int index) const noexcept
{
    const auto* lane = findPadLaneForGlobalPad(globalPadIndex);
    if (lane == nullptr)
        return nullptr;

    const auto* id = elementAt(lane->clipIds, index);
    return id != nullptr ? findPadClip(*id) : nullptr;
}

// False for an unknown id as well, and so is isPadClipIndependent; one is not simply the opposite
// of the other.
bool SequencerArrangementEngine::isPadClipLinked(std::uint64_t clipId) const noexcept
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && clip->contentKind == PadClipContentKind::linkedPatternPhrase;
}

bool SequencerArrangementEngine::isPadClipIndependent(std::uint64_t clipId) const noexcept
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && clip->contentKind == PadClipContentKind::localPhrase;
}

int SequencerArrangementEngine::getLocalPadPhraseCount() const noexcept
{
    return static_cast<int>(localPadPhrases.size());
}

const LocalPadPhrase* SequencerArrangementEngine::getLocalPadPhraseAt(int index) const noexcept
{
    return elementAt(localPadPhrases, index);
}

const LocalPadPhrase* SequencerArrangementEngine::findLocalPadPhrase(std::uint64_t localPhraseId) const noexcept
{
    return const_cast<SequencerArrangementEngine*>(this)->findLocalPadPhraseMutable(localPhraseId);
}

LocalPadPhrase* SequencerArrangementEngine::findLocalPadPhraseMutable(std::uint64_t localPhraseId) noexcept
{
    for (auto& phrase : localPadPhrases)
        if (phrase.localPhraseId == localPhraseId)
            return &phrase;

    return nullptr;
}

// Source ranges -----------------------------------------------------------------------------

bool SequencerArrangementEngine::validateClipSourceRange(const SequencerPatternEngine& patterns,
                                                         const PadClip& clip) const noexcept
{
    // A local clip whose phrase id is unknown passes null on and is refused there. A linked clip
    // also passes null, but its branch does not read it.
    const auto* localPhrase = clip.contentKind == PadClipContentKind::localPhrase ? findLocalPadPhrase(clip.localPhraseId)
                                                                                   : nullptr;
    return clipSourceRangeFits(patterns, clip, localPhrase);
}

bool SequencerArrangementEngine::clipSourceRangeFits(const SequencerPatternEngine& patterns, const PadClip& clip,
                                                     const LocalPadPhrase* localPhrase) noexcept
{
    if (clip.timelineLengthTicks <= 0 || clip.sourceStartTick < 0)
        return false;

    if (clip.contentKind == PadClipContentKind::localPhrase)
    {
        // Subtracts the start from the phrase length instead of adding start and clip length, so a
        // huge length cannot overflow. The test before it keeps the difference from going
        // negative. In a phrase of 3840 ticks a start at 960 leaves 2880: a clip of 2880 ticks
        // fits, one of 2881 does not.
        return localPhrase != nullptr && localPhrase->globalPadIndex == clip.globalPadIndex
               && clip.sourceStartTick <= localPhrase->coordinateLengthTicks
               && clip.timelineLengthTicks <= localPhrase->coordinateLengthTicks - clip.sourceStartTick;
    }

    const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
    // There is no upper limit on the clip's length here, because a linked clip may loop. The start
    // must lie strictly before the pattern's end, which also refuses a pattern of length 0, and a
    // leftover local phrase id makes the clip invalid.
    return phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex && clip.localPhraseId == 0
           && clip.sourceStartTick < patterns.getPatternLengthTicks(clip.sourcePatternId);
}

bool SequencerArrangementEngine::validateSourceRange(const SequencerPatternEngine& patterns,
                                                     const PadClip& clip) const noexcept
{
    return validateClipSourceRange(patterns, clip);
}

// Lane and block bookkeeping ----------------------------------------------------------------

void SequencerArrangementEngine::attachClipToLane(std::uint64_t clipId, int globalPadIndex)
{
    // The check has to come before findOrCreateLane, which narrows the index to 8 bits unchecked:
    // 256 would match no lane and then be stored as pad 0.
    if (! isValidGlobalPadIndex(globalPadIndex))
        return;

    auto& ids = findOrCreateLane(globalPadIndex).clipIds;
    // Attaching twice leaves one entry. A new id goes to the end of the list whatever its start;
    // sortAll puts it in its place later.
    if (std::find(ids.begin(), ids.end(), clipId) == ids.end())
        ids.push_back(clipId);
}

// The index must be valid already. The reference points into padLanes and holds only until that
// vector next grows, shrinks or is sorted. A new lane stands at the back, out of pad order, until
// sortAll runs.
PadLane& SequencerArrangementEngine::findOrCreateLane(int globalPadIndex)
{
    if (auto* lane = findPadLaneForGlobalPadMutable(globalPadIndex))
        return *lane;

    PadLane lane;
    lane.laneId = nextLaneId();
    lane.globalPadIndex = static_cast<std::uint8_t>(globalPadIndex);
    padLanes.push_back(std::move(lane));
    return padLanes.back();
}

// Leaves the lane in place even when its last id goes; cleanupEmptyPadLanes removes it.
void SequencerArrangementEngine::detachClipFromLane(std::uint64_t clipId, int globalPadIndex)
{
    if (auto* lane = findPadLaneForGlobalPadMutable(globalPadIndex))
        std::erase(lane->clipIds, clipId);
}

// Writes the block's list only. The clip's sequenceBlockId is the caller's to set, and both must
// agree, because deletePadClipInternal uses that field to find the list it has to clear.
void SequencerArrangementEngine::attachClipToBlock(std::uint64_t clipId, std::uint64_t blockId)
{
    auto* block = findSequenceBlockMutable(blockId);
    if (block == nullptr)
        return;

    auto& ids = block->padClipIds;
    if (std::find(ids.begin(), ids.end(), clipId) == ids.end())
        ids.push_back(clipId);
}

void SequencerArrangementEngine::detachClipFromBlock(std::uint64_t clipId, std::uint64_t blockId)
{
    if (auto* block = findSequenceBlockMutable(blockId))
        std::erase(block->padClipIds, clipId);
}

// Finds the lists to clear through the clip's own pad and block fields, so these must still name
// the places where its id stands; otherwise the id stays behind in a list. An emptied lane or
// block and the clip's local phrase are left for the caller to clean up.
void SequencerArrangementEngine::deletePadClipInternal(std::uint64_t clipId)
{
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr)
        return;

    // Detaching comes before the erase because clip points into padClips and its fields are still
    // needed; after the erase it could point at another clip or past the end.
    detachClipFromLane(clipId, clip->globalPadIndex);
    if (clip->sequenceBlockId != 0)
        detachClipFromBlock(clipId, clip->sequenceBlockId);

    std::erase_if(padClips, [clipId](const PadClip& candidate) { return candidate.clipId == clipId; });
}

// Touches lanes only. A block without clips survives this call but not cleanupEmptyContainers.
void SequencerArrangementEngine::cleanupEmptyPadLanes()
{
    std::erase_if(padLanes, [](const PadLane& lane) { return lane.clipIds.empty(); });
}

void SequencerArrangementEngine::cleanupEmptyContainers()
{
    cleanupEmptyPadLanes();
    std::erase_if(sequenceBlocks, [](const SequenceBlock& block) { return block.padClipIds.empty(); });
}

// Sorting -----------------------------------------------------------------------------------

void SequencerArrangementEngine::sortAll()
{
    // The id breaks ties between equal starts, so clips on the same tick keep one fixed order from
    // one edit to the next. The other lists sorted by start do the same.
    sortNearlySorted(padClips, [](const PadClip& a, const PadClip& b) {
        return std::tie(a.timelineStartTick, a.clipId) < std::tie(b.timelineStartTick, b.clipId);
    });
    sortNearlySorted(sequenceBlocks, [](const SequenceBlock& a, const SequenceBlock& b) {
        return std::tie(a.timelineStartTick, a.blockId) < std::tie(b.timelineStartTick, b.blockId);
    });
    sortNearlySorted(padLanes, [](const PadLane& a, const PadLane& b) {
        return std::tie(a.globalPadIndex, a.laneId) < std::tie(b.globalPadIndex, b.laneId);
    });
    sortNearlySorted(audioClips, [](const AudioClip& a, const AudioClip& b) {
        return std::tie(a.timelineStartTick, a.audioClipId) < std::tie(b.timelineStartTick, b.audioClipId);
    });
    sortNearlySorted(audioLanes, [](const AudioLane& a, const AudioLane& b) { return a.audioLaneId < b.audioLaneId; });
    sortNearlySorted(midiClips, [](const MidiClip& a, const MidiClip& b) {
        return std::tie(a.timelineStartTick, a.midiClipId) < std::tie(b.timelineStartTick, b.midiClipId);
    });

    // Built once padClips is in its final order, and no clip moves while the index is in use. One
    // index serves both the lanes and the blocks, which spares a scan of the clips for each listed
    // id.
    const RecordsById<PadClip> padClipsById(padClips, [](const PadClip& clip) { return clip.clipId; });
    for (auto& lane : padLanes)
        sortIdsByStart(lane.clipIds, padClipsById);
    for (auto& block : sequenceBlocks)
        sortIdsByStart(block.padClipIds, padClipsById);

    // Audio clips need an index of their own: their ids come from a separate counter, so an audio
    // clip and a pad clip can both have id 5.
    const RecordsById<AudioClip> audioClipsById(audioClips, [](const AudioClip& clip) { return clip.audioClipId; });
    for (auto& lane : audioLanes)
        sortIdsByStart(lane.audioClipIds, audioClipsById);

    for (auto& clip : midiClips)
        sortMidiClip(clip);
}

// Not part of sortAll, so whoever changes the events of a phrase has to call this for that phrase.
void SequencerArrangementEngine::sortLocalPhrase(LocalPadPhrase& phrase)
{
    std::sort(phrase.events.begin(), phrase.events.end(), eventBefore);
}

// Runs for every MIDI clip on each commit, edited or not, so notes may be appended in any order
// before commitChange.
void SequencerArrangementEngine::sortMidiClip(MidiClip& clip)
{
    sortNearlySorted(clip.notes, noteBefore);
}

} // namespace nolk::sequencer
