/*
 * Works on two shared lists, the clips in padClips and the phrases in localPadPhrases. A clip
 * plays either a pattern's phrase, found through its source ids, or a local phrase, which several
 * clips may share. Every event edit first checks all that can refuse it, then gets a phrase that
 * belongs to this clip alone from ensureWritableLocalPhrase, changes it, sorts it and calls
 * commitChange. The helpers that copy, refresh or free phrases do not commit, so that step is left
 * to their callers. Lookups by id use 0 for "none", and functions that return a new id return 0
 * when they refuse.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/InclusiveRange.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/PadPhrase.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PadAddress.h"

#include <algorithm>

// Local phrases: copying pattern phrases, copy on write, refreshing and freeing them, and
// editing single events through a clip.

namespace nolk::sequencer
{
namespace
{
// Used when a clip's source pattern cannot be found, or reports no length or no steps to derive a
// length from.
constexpr std::int64_t fallbackEventLengthTicks = 24;

// Compares what an event plays and leaves out eventId, so a copy with a fresh id still equals its
// original. A playable field added to PadEvent has to be added here too, or a refresh would miss
// changes to it.
bool haveEqualValues(const PadEvent& a, const PadEvent& b) noexcept
{
    return a.startTick == b.startTick && a.lengthTicks == b.lengthTicks && a.velocity == b.velocity
           && a.nudgePercent == b.nudgePercent && a.key == b.key && a.panPercent == b.panPercent
           && a.sliceNumber == b.sliceNumber;
}

// Compares position by position and also needs equal counts, so both lists must be in the same
// sort order to come out equal.
bool haveEqualValues(const std::vector<PadEvent>& a, const std::vector<PadEvent>& b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PadEvent& x, const PadEvent& y) { return haveEqualValues(x, y); });
}

// Takes plain ints so that a value can be checked before it is narrowed to the small field types
// of PadEvent. The setters at the end of the file repeat these limits one by one, so the two must
// change together.
bool areValidEventValues(int velocity, int nudgePercent, int key, int panPercent, int sliceNumber) noexcept
{
    return isInRange(velocity, 1, 127) && isInRange(nudgePercent, -30, 30) && isInRange(key, 0, 127)
           && isInRange(panPercent, -100, 100) && isInRange(sliceNumber, 0, 64);
}
} // namespace

// Making and freeing local phrases ----------------------------------------------------------

std::uint64_t SequencerArrangementEngine::addLocalPhraseCopy(const PadPhrase& phrase, std::uint64_t originPatternId,
                                                             std::int64_t coordinateLengthTicks)
{
    // An empty phrase, a length of zero or less, or a bad pad index yields 0 before any id is
    // taken. On success no clip refers to the new phrase yet: the caller has to attach it, or the
    // next removeUnusedLocalPhrases drops it.
    if (phrase.events.empty() || coordinateLengthTicks <= 0 || ! isValidGlobalPadIndex(phrase.globalPadIndex))
        return 0;

    // Every event comes along, also those past the coordinate length: they are kept, unheard.
    LocalPadPhrase local;
    local.localPhraseId = nextLocalPhraseId();
    local.globalPadIndex = phrase.globalPadIndex;
    local.probabilityPercent = phrase.probabilityPercent;
    local.coordinateLengthTicks = coordinateLengthTicks;
    local.originPatternId = originPatternId;
    local.originPhraseId = phrase.phraseId;
    local.events = phrase.events;
    // The source's ids belong to the pattern, so each copied event gets an id from the local
    // sequence instead.
    for (auto& event : local.events)
        event.eventId = nextLocalEventId();
    sortLocalPhrase(local);

    localPadPhrases.push_back(std::move(local));
    return localPadPhrases.back().localPhraseId;
}

// Rebuilds the local phrase from the source in a separate list and swaps it in only if something
// differs. False means either refused or already up to date, and in both cases the local phrase is
// untouched. True tells the caller that there is a change to commit.
bool SequencerArrangementEngine::syncLocalPhraseWithSource(LocalPadPhrase& localPhrase, const PadPhrase& sourcePhrase,
                                                           std::uint64_t originPatternId, std::int64_t coordinateLengthTicks)
{
    if (sourcePhrase.events.empty() || coordinateLengthTicks <= 0 || ! isValidGlobalPadIndex(sourcePhrase.globalPadIndex))
        return false;

    // Events that did not change keep their ids; new or changed ones get new ids.
    std::vector<bool> matched(localPhrase.events.size(), false);
    std::vector<PadEvent> rebuilt;
    rebuilt.reserve(sourcePhrase.events.size());
    for (const auto& sourceEvent : sourcePhrase.events)
    {
        PadEvent event = sourceEvent;
        event.eventId = 0;
        // Each local event can hand its id on once, which keeps ids unique among duplicates. With
        // two equal local events, ids 5 and 6, and three such events in the source, the first two
        // take 5 and 6 and the third gets a new id.
        for (std::size_t index = 0; index < localPhrase.events.size(); ++index)
        {
            const auto& candidate = localPhrase.events[index];
            if (! matched[index] && haveEqualValues(candidate, sourceEvent))
            {
                if (candidate.eventId != 0)
                {
                    matched[index] = true;
                    event.eventId = candidate.eventId;
                }
                break;
            }
        }

        if (event.eventId == 0)
            event.eventId = nextLocalEventId();
        rebuilt.push_back(event);
    }
    // Must come before the comparison below, which goes by position. Otherwise a mere difference
    // in order would count as a change.
    std::sort(rebuilt.begin(), rebuilt.end(), eventBefore);

    const auto unchanged = localPhrase.globalPadIndex == sourcePhrase.globalPadIndex
                           && localPhrase.probabilityPercent == sourcePhrase.probabilityPercent
                           && localPhrase.coordinateLengthTicks == coordinateLengthTicks
                           && localPhrase.originPatternId == originPatternId
                           && localPhrase.originPhraseId == sourcePhrase.phraseId
                           && haveEqualValues(localPhrase.events, rebuilt);
    if (unchanged)
        return false;

    localPhrase.globalPadIndex = sourcePhrase.globalPadIndex;
    localPhrase.probabilityPercent = sourcePhrase.probabilityPercent;
    localPhrase.coordinateLengthTicks = coordinateLengthTicks;
    localPhrase.originPatternId = originPatternId;
    localPhrase.originPhraseId = sourcePhrase.phraseId;
    localPhrase.events = std::move(rebuilt);
    return true;
}

// Checks the kind as well as the id, so whatever localPhraseId a linked clip holds is not counted.
// The result includes the clip the caller is asking about: 1 means sole user, 2 or more means
// shared.
int SequencerArrangementEngine::countLocalPhraseReferences(std::uint64_t localPhraseId) const noexcept
{
    return static_cast<int>(std::count_if(padClips.begin(), padClips.end(), [localPhraseId](const PadClip& clip) {
        return clip.contentKind == PadClipContentKind::localPhrase && clip.localPhraseId == localPhraseId;
    }));
}

// The test that ensureWritableLocalPhrase relies on: once it passes, the phrase lookups there are
// dereferenced without a null check. Callers also run it in advance, so that they can refuse
// before anything is copied.
bool SequencerArrangementEngine::canMakeWritable(const SequencerPatternEngine& patterns, const PadClip& clip) const noexcept
{
    if (clip.timelineLengthTicks <= 0 || clip.sourceStartTick < 0)
        return false;

    if (clip.contentKind == PadClipContentKind::localPhrase)
    {
        const auto* phrase = findLocalPadPhrase(clip.localPhraseId);
        return phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex;
    }

    // A linked clip must start inside the pattern, since only one pass of the events is copied.
    // With a pattern of 384 ticks, a source start of 383 passes and 384 is refused.
    const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
    const auto patternLength = patterns.getPatternLengthTicks(clip.sourcePatternId);
    return phrase != nullptr && phrase->globalPadIndex == clip.globalPadIndex && patternLength > 0
           && clip.sourceStartTick < patternLength;
}

// The copy-on-write step. It returns the id of a phrase that this clip alone uses, making and
// attaching a copy if needed, or 0 if the clip cannot have one. It does not call commitChange, so
// a caller that goes on must do so, and one that gives up must undo the copy, as editPadClipEvent
// does.
std::uint64_t SequencerArrangementEngine::ensureWritableLocalPhrase(const SequencerPatternEngine& patterns,
                                                                    std::uint64_t clipId)
{
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || ! canMakeWritable(patterns, *clip))
        return 0;

    LocalPadPhrase copy;
    if (clip->contentKind == PadClipContentKind::linkedPatternPhrase)
    {
        // One pass of the pattern's events; a clip that looped the pattern is silent after it.
        const auto& phrase = *patterns.findPadPhraseById(clip->sourcePatternId, clip->sourcePhraseId);
        copy.globalPadIndex = clip->globalPadIndex;
        copy.probabilityPercent = phrase.probabilityPercent;
        // Long enough for both the whole pattern and the clip's window. For a pattern of 384 ticks
        // and a clip that starts at 96 and lasts 768, this is max(384, 864) = 864.
        copy.coordinateLengthTicks = std::max(patterns.getPatternLengthTicks(clip->sourcePatternId),
                                              clip->sourceStartTick + clip->timelineLengthTicks);
        copy.originPatternId = clip->sourcePatternId;
        copy.originPhraseId = clip->sourcePhraseId;
        copy.events = phrase.events;
    }
    else
    {
        // The count includes this clip, so below 2 nobody else would hear the edit and the phrase
        // can be changed in place, with its event ids intact.
        if (countLocalPhraseReferences(clip->localPhraseId) < 2)
            return clip->localPhraseId;

        copy = *findLocalPadPhrase(clip->localPhraseId);
    }

    copy.localPhraseId = nextLocalPhraseId();
    // Event ids that a caller read through this clip before the copy are out of date from here on
    // and have to be read again.
    for (auto& event : copy.events)
        event.eventId = nextLocalEventId();
    sortLocalPhrase(copy);
    localPadPhrases.push_back(std::move(copy));

    // The clip's source pattern and phrase ids stay as they were. relinkPadClipToPattern needs
    // them to find the way back, and defaultEventLengthForClip still reads the pattern's step
    // length through them.
    clip->contentKind = PadClipContentKind::localPhrase;
    clip->localPhraseId = localPadPhrases.back().localPhraseId;
    return clip->localPhraseId;
}

bool SequencerArrangementEngine::makePadClipIndependent(const SequencerPatternEngine& patterns, std::uint64_t clipId)
{
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr)
        return false;

    // Noted before the call below, which may rewrite the clip's kind and phrase id.
    const auto wasLocal = clip->contentKind == PadClipContentKind::localPhrase;
    const auto previousPhraseId = clip->localPhraseId;
    const auto previousUsers = countLocalPhraseReferences(previousPhraseId);

    const auto writablePhraseId = ensureWritableLocalPhrase(patterns, clipId);
    if (writablePhraseId == 0)
        return false;

    // Nothing was copied, so this succeeds without a commit. A clip that was linked, or that
    // shared its phrase with another, has a new phrase by now and falls through to commitChange.
    if (wasLocal && writablePhraseId == previousPhraseId && previousUsers < 2)
        return true; // already independent

    commitChange();
    return true;
}

// Drops the clip's local edits in favour of the pattern phrase named by its source ids. Returns
// false for a clip that is already linked.
bool SequencerArrangementEngine::relinkPadClipToPattern(const SequencerPatternEngine& patterns, std::uint64_t clipId)
{
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || clip->contentKind == PadClipContentKind::linkedPatternPhrase)
        return false;

    // The change is tried on a copy, so a source range that no longer validates leaves the clip on
    // its local phrase.
    PadClip relinked = *clip;
    relinked.contentKind = PadClipContentKind::linkedPatternPhrase;
    relinked.localPhraseId = 0;
    if (! validateClipSourceRange(patterns, relinked))
        return false;

    *clip = relinked;
    // Has to follow the assignment above: until then the clip still counts as a user of its old
    // phrase. The phrase survives if another clip shares it.
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

// Drops every local phrase that no clip uses. Pointers to local phrases must not be kept across
// this call, since the remaining ones may move.
void SequencerArrangementEngine::removeUnusedLocalPhrases()
{
    std::vector<std::uint64_t> used;
    for (const auto& clip : padClips)
        if (clip.contentKind == PadClipContentKind::localPhrase)
            used.push_back(clip.localPhraseId);
    // binary_search below needs sorted ids. A shared phrase appears here several times, which does
    // no harm.
    std::sort(used.begin(), used.end());

    std::erase_if(localPadPhrases, [&used](const LocalPadPhrase& phrase) {
        return ! std::binary_search(used.begin(), used.end(), phrase.localPhraseId);
    });
}

// Reading the events a clip plays -----------------------------------------------------------

const std::vector<PadEvent>* SequencerArrangementEngine::findEffectiveEvents(const SequencerPatternEngine& patterns,
                                                                             const PadClip& clip) const noexcept
{
    if (clip.contentKind == PadClipContentKind::localPhrase)
    {
        const auto* phrase = findLocalPadPhrase(clip.localPhraseId);
        return phrase != nullptr ? &phrase->events : nullptr;
    }

    const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
    return phrase != nullptr ? &phrase->events : nullptr;
}

// Answers for local clips alone. A linked clip gives null even though it has events, so read those
// through the count and index functions below.
const LocalPadPhrase* SequencerArrangementEngine::getEffectivePadClipPhrase(const SequencerPatternEngine&,
                                                                            std::uint64_t clipId) const noexcept
{
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr || clip->contentKind != PadClipContentKind::localPhrase)
        return nullptr;

    return findLocalPadPhrase(clip->localPhraseId);
}

// Counts every event of the phrase, including those outside the part the clip plays. An unknown
// clip or a missing phrase gives 0, the same as an empty phrase.
int SequencerArrangementEngine::getEffectivePadClipEventCount(const SequencerPatternEngine& patterns,
                                                              std::uint64_t clipId) const noexcept
{
    const auto* clip = findPadClip(clipId);
    const auto* events = clip != nullptr ? findEffectiveEvents(patterns, *clip) : nullptr;
    return events != nullptr ? static_cast<int>(events->size()) : 0;
}

// The index follows the stored order, and an edit sorts the phrase again, so an index may name a
// different event afterwards. On false, event is left as it was.
bool SequencerArrangementEngine::getEffectivePadClipEventAt(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                            int index, PadEvent& event) const noexcept
{
    const auto* clip = findPadClip(clipId);
    const auto* events = clip != nullptr ? findEffectiveEvents(patterns, *clip) : nullptr;
    if (events == nullptr || index < 0 || index >= static_cast<int>(events->size()))
        return false;

    event = (*events)[static_cast<std::size_t>(index)];
    return true;
}

// Takes an id as read from this same clip in its present state: a pattern id while linked, a local
// id once it has its own phrase.
bool SequencerArrangementEngine::findEffectivePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                           std::uint64_t eventId, PadEvent& event) const noexcept
{
    const auto* clip = findPadClip(clipId);
    const auto* found = clip != nullptr ? findEffectiveEvent(patterns, *clip, eventId) : nullptr;
    if (found == nullptr)
        return false;

    event = *found;
    return true;
}

const PadEvent* SequencerArrangementEngine::findEffectiveEvent(const SequencerPatternEngine& patterns,
                                                               const PadClip& clip, std::uint64_t eventId) const noexcept
{
    const auto* events = findEffectiveEvents(patterns, clip);
    // Id 0 stands for "no event" and is refused before the search.
    if (events == nullptr || eventId == 0)
        return nullptr;

    const auto found = std::find_if(events->begin(), events->end(),
                                    [eventId](const PadEvent& event) { return event.eventId == eventId; });
    return found != events->end() ? &*found : nullptr;
}

PadEvent* SequencerArrangementEngine::findLocalEventMutable(LocalPadPhrase& phrase, std::uint64_t eventId) noexcept
{
    for (auto& event : phrase.events)
        if (event.eventId == eventId)
            return &event;

    return nullptr;
}

// Returns the first event with equal values. If there are duplicates it does not matter which one
// is taken, as they differ in id alone.
PadEvent* SequencerArrangementEngine::findMatchingLocalEventMutable(LocalPadPhrase& phrase, const PadEvent& event) noexcept
{
    for (auto& candidate : phrase.events)
        if (haveEqualValues(candidate, event))
            return &candidate;

    return nullptr;
}

// Editing events through a clip -------------------------------------------------------------

bool SequencerArrangementEngine::isEventInsideClipSourceRange(const PadClip& clip, const PadEvent& event) noexcept
{
    // Offsets from the source start, so that no end needs to be summed.
    const auto offset = event.startTick - clip.sourceStartTick;
    // The whole event must fit, not just its start. For a clip with source start 96 and length
    // 192, an event at 240 has offset 144 and 48 ticks of room, so length 48 passes and 49 fails.
    return event.startTick >= clip.sourceStartTick && clip.sourceStartTick >= 0 && offset < clip.timelineLengthTicks
           && event.lengthTicks > 0 && event.lengthTicks <= clip.timelineLengthTicks - offset
           && areValidEventValues(event.velocity, event.nudgePercent, event.key, event.panPercent, event.sliceNumber);
}

// One step of the source pattern, so 384 ticks over 16 steps gives 24. Local clips use their
// remembered source pattern in the same way. The division rounds down and gives 0 if there are
// more steps than ticks, and addPadClipEvent then refuses the event.
std::int64_t SequencerArrangementEngine::defaultEventLengthForClip(const SequencerPatternEngine& patterns,
                                                                   const PadClip& clip) const noexcept
{
    if (patterns.findPattern(clip.sourcePatternId) == nullptr)
        return fallbackEventLengthTicks;

    const auto patternLength = patterns.getPatternLengthTicks(clip.sourcePatternId);
    const auto stepCount = patterns.getPatternStepCount(clip.sourcePatternId);
    if (patternLength < 1 || stepCount < 1)
        return fallbackEventLengthTicks;

    return patternLength / stepCount;
}

// The common path of all edits to an existing event. The change callback gets the clip, its
// writable phrase and the event, and returns false to refuse. It must refuse before it writes
// anything: the rollback below restores the clip and drops a new copy, but does not restore values
// in a phrase edited in place.
template <typename Change>
bool SequencerArrangementEngine::editPadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                  std::uint64_t eventId, Change&& change)
{
    if (eventId == 0)
        return false;

    // Everything that can refuse is checked before the clip is given a writable copy, so
    // that a refused edit never leaves a linked clip cut off from its pattern.
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr)
        return false;

    const auto* event = findEffectiveEvent(patterns, *clip, eventId);
    if (event == nullptr || ! isEventInsideClipSourceRange(*clip, *event) || ! canMakeWritable(patterns, *clip))
        return false;

    // Held by value, because the next call may rewrite the clip and add to localPadPhrases, where
    // the event may be stored.
    const PadClip clipBefore = *clip;
    const PadEvent target = *event;
    const auto phraseCountBefore = localPadPhrases.size();

    const auto writablePhraseId = ensureWritableLocalPhrase(patterns, clipId);
    auto* phrase = findLocalPadPhraseMutable(writablePhraseId);

    // A fresh copy carries new ids, and a pattern event's id may even name another event of
    // the copy (the two id spaces are separate), so a copied event is found by its values.
    const auto copied = clipBefore.contentKind != PadClipContentKind::localPhrase
                        || writablePhraseId != clipBefore.localPhraseId;
    auto* writable = phrase == nullptr ? nullptr
                     : copied          ? findMatchingLocalEventMutable(*phrase, target)
                                       : findLocalEventMutable(*phrase, eventId);

    // After a successful change the event reference may be dead, as a removal erases it, so
    // nothing below uses it.
    if (writable == nullptr || ! change(*findPadClip(clipId), *phrase, *writable))
    {
        *findPadClipMutable(clipId) = clipBefore;
        // A copy is appended at the back, so cutting back to the old count removes just that. With
        // 3 phrases before and 4 now, index 3 goes; after an edit in place the range is empty.
        localPadPhrases.erase(localPadPhrases.begin() + static_cast<std::ptrdiff_t>(phraseCountBefore),
                              localPadPhrases.end());
        return false;
    }

    // A move changes the start tick, so the order has to be restored before the change is
    // committed.
    sortLocalPhrase(*phrase);
    commitChange();
    return true;
}

// Adds an event at a tick counted from the clip's start and returns its id, which is valid in the
// clip's local phrase. A linked clip becomes local by this.
std::uint64_t SequencerArrangementEngine::addPadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                          std::int64_t tickInClip, const PadEventDefaults& defaults)
{
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr || tickInClip < 0 || tickInClip >= clip->timelineLengthTicks)
        return 0;

    // A default length below 1 means "one step of the pattern".
    const auto length = defaults.lengthTicks >= 1 ? defaults.lengthTicks : defaultEventLengthForClip(patterns, *clip);
    // Checked before an id is taken, so bad defaults do not use one up.
    if (! areValidEventValues(defaults.velocity, defaults.nudgePercent, defaults.key, defaults.panPercent,
                              defaults.sliceNumber))
        return 0;

    // Spent even when the event is refused below. The event is cut at the clip's end.
    PadEvent event;
    event.eventId = nextLocalEventId();
    event.startTick = clip->sourceStartTick + tickInClip;
    // In a clip of 96 ticks, a 24 tick event added at tick 84 is cut to 12.
    event.lengthTicks = std::min(clip->timelineLengthTicks - tickInClip, length);
    event.velocity = defaults.velocity;
    event.nudgePercent = defaults.nudgePercent;
    event.key = defaults.key;
    event.panPercent = defaults.panPercent;
    event.sliceNumber = defaults.sliceNumber;
    if (! isEventInsideClipSourceRange(*clip, event) || ! canMakeWritable(patterns, *clip))
        return 0;

    // The phrase is looked up after the copy was made, and the new event goes in last, so it keeps
    // the id taken above while copied events get theirs in ensureWritableLocalPhrase.
    auto* phrase = findLocalPadPhraseMutable(ensureWritableLocalPhrase(patterns, clipId));
    if (phrase == nullptr)
        return 0;

    phrase->events.push_back(event);
    sortLocalPhrase(*phrase);
    commitChange();
    return event.eventId;
}

bool SequencerArrangementEngine::removePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                    std::uint64_t eventId)
{
    return editPadClipEvent(patterns, clipId, eventId, [](const PadClip&, LocalPadPhrase& phrase, PadEvent& event) {
        // The event is an element of phrase.events, so its distance from data() is its index.
        // Removing the last event leaves an empty phrase that the clip still uses, and
        // addPadClipEvent can fill it again.
        phrase.events.erase(phrase.events.begin() + (&event - phrase.events.data()));
        return true;
    });
}

bool SequencerArrangementEngine::movePadClipEvent(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                  std::uint64_t eventId, std::int64_t tickInClip)
{
    return editPadClipEvent(patterns, clipId, eventId, [tickInClip](const PadClip& clip, LocalPadPhrase&, PadEvent& event) {
        // A move may shorten the event to fit the clip's end and never lengthens it back.
        const auto clipLength = clip.timelineLengthTicks;
        // A target outside the clip is pulled in rather than refused. In a clip of 96 ticks,
        // moving a 24 tick event to 90 leaves 6 ticks of it, and moving it to 200 puts it at 95
        // with length 1.
        const auto offset = clipLength < 2 ? 0 : std::clamp<std::int64_t>(tickInClip, 0, clipLength - 1);
        event.startTick = clip.sourceStartTick + offset;
        event.lengthTicks = std::max<std::int64_t>(1, std::min(clipLength - offset, event.lengthTicks));
        return true;
    });
}

// A length that is too long is cut to the clip's end, while one below 1 is refused.
bool SequencerArrangementEngine::setPadClipEventLength(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                       std::uint64_t eventId, std::int64_t lengthTicks)
{
    if (lengthTicks < 1)
        return false;

    return editPadClipEvent(patterns, clipId, eventId, [lengthTicks](const PadClip& clip, LocalPadPhrase&, PadEvent& event) {
        // Ticks from the event's start to the clip's end. With source start 96, clip length 96 and
        // an event at 168, the offset is 72 and the room 24, so a request for 48 gives 24.
        const auto room = clip.timelineLengthTicks - (event.startTick - clip.sourceStartTick);
        if (event.startTick < clip.sourceStartTick || room <= 0)
            return false;

        event.lengthTicks = std::min(lengthTicks, room);
        return true;
    });
}

bool SequencerArrangementEngine::setPadClipEventVelocity(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                         std::uint64_t eventId, int velocity)
{
    // Refused rather than clamped, and before editPadClipEvent, so a bad value cannot cause a
    // copy. The three setters below do the same.
    if (! isInRange(velocity, 1, 127))
        return false;

    return editPadClipEvent(patterns, clipId, eventId, [velocity](const PadClip&, LocalPadPhrase&, PadEvent& event) {
        event.velocity = static_cast<std::uint8_t>(velocity);
        return true;
    });
}

bool SequencerArrangementEngine::setPadClipEventNudge(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                      std::uint64_t eventId, int nudgePercent)
{
    if (! isInRange(nudgePercent, -30, 30))
        return false;

    return editPadClipEvent(patterns, clipId, eventId, [nudgePercent](const PadClip&, LocalPadPhrase&, PadEvent& event) {
        // The check above keeps the value within what int8_t can hold, so the cast loses nothing.
        event.nudgePercent = static_cast<std::int8_t>(nudgePercent);
        return true;
    });
}

bool SequencerArrangementEngine::setPadClipEventKey(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                    std::uint64_t eventId, int key)
{
    if (! isInRange(key, 0, 127))
        return false;

    return editPadClipEvent(patterns, clipId, eventId, [key](const PadClip&, LocalPadPhrase&, PadEvent& event) {
        event.key = static_cast<std::uint8_t>(key);
        return true;
    });
}

bool SequencerArrangementEngine::setPadClipEventPan(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                    std::uint64_t eventId, int panPercent)
{
    if (! isInRange(panPercent, -100, 100))
        return false;

    return editPadClipEvent(patterns, clipId, eventId, [panPercent](const PadClip&, LocalPadPhrase&, PadEvent& event) {
        // Also fits: the limits of -100 and 100 lie within the -128 to 127 of int8_t.
        event.panPercent = static_cast<std::int8_t>(panPercent);
        return true;
    });
}

} // namespace nolk::sequencer
