/*
 * Checks how edits made through an arrangement clip reach the notes it plays. A linked clip reads
 * its events from the pattern; an edit through it first copies them into a local phrase in the
 * arrangement, so the pattern stays as it was. Duplicated or split clips share one local phrase
 * until an edit through one of them gives that clip its own copy. Event ids change at such a copy,
 * so the tests read ids again afterwards. The revision counter and before-and-after snapshots show
 * whether a call changed anything.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// A one-bar 4/4 pattern on the 1/16 grid with pad 0 hits at ticks 0, 96 and 200.
class ArrangementLocalPhrasesTest : public ArrangementTest
{
protected:
    void SetUp() override { pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 96 }, { 0, 200 } }); }

    // Uses EXPECT_NE because a gtest ASSERT returns without a value and so can't be used in a
    // function that returns an id.
    std::uint64_t linkedClip(std::int64_t startTick = 0)
    {
        const auto clip = arrangement.createDetachedPatternClips(patterns, pattern, startTick);
        EXPECT_NE(clip, 0u);
        return clip;
    }

    // Dereferences without a null check, so the pattern must still exist. A test that needs the
    // state before an edit stores the result in a plain auto, which copies it out of the
    // reference.
    const PadPhrase& patternPhrase() const { return *patterns.findPadPhrase(pattern, 0); }
    const PadClip& clipRecord(std::uint64_t clipId) const { return *arrangement.findPadClip(clipId); }
    // Valid for a clip that has a local phrase. A linked clip has localPhraseId 0, and looking
    // that up would give no phrase to dereference.
    const LocalPadPhrase& phraseOf(std::uint64_t clipId) const
    {
        return *arrangement.findLocalPadPhrase(clipRecord(clipId).localPhraseId);
    }

    std::uint64_t pattern { 0 };
};

TEST_F(ArrangementLocalPhrasesTest, AnEditThroughASharerCopiesThePhrase)
{
    const auto first = linkedClip();
    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, first));
    // The duplicate points at the same local phrase as the first clip, which makes the next edit a
    // copy instead of a change in place.
    const auto second = arrangement.duplicatePadClip(first, 1000);
    const auto sharedId = clipRecord(first).localPhraseId;
    ASSERT_EQ(clipRecord(second).localPhraseId, sharedId);
    // Copied by value, so it still holds the old events when the stored phrase is compared with it
    // after the edit.
    const auto shared = *arrangement.findLocalPadPhrase(sharedId);

    // The id passed in belongs to the shared phrase, yet the change has to land on the matching
    // event of the copy, which has another id.
    ASSERT_TRUE(arrangement.setPadClipEventVelocity(patterns, first, shared.events[1].eventId, 64));

    const auto& copy = phraseOf(first);
    EXPECT_NE(copy.localPhraseId, sharedId);
    ASSERT_EQ(copy.events.size(), shared.events.size());
    for (std::size_t index = 0; index < copy.events.size(); ++index)
        EXPECT_NE(copy.events[index].eventId, shared.events[index].eventId) << "a copy gives every event a new id";
    EXPECT_EQ(copy.events[1].velocity, 64);
    EXPECT_EQ(copy.events[1].startTick, 96);
    EXPECT_EQ(*arrangement.findLocalPadPhrase(sharedId), shared) << "the other clip keeps the old phrase as it was";
    EXPECT_EQ(clipRecord(second).localPhraseId, sharedId);
    // The edited clip moved its reference from the old phrase to the new one, so the count of two
    // became one on each side.
    EXPECT_EQ(arrangement.countLocalPhraseReferences(sharedId), 1);
    EXPECT_EQ(arrangement.countLocalPhraseReferences(copy.localPhraseId), 1);

    // Now private, the next edit finds the event by its id.
    const auto revision = arrangement.getRevision();
    ASSERT_TRUE(arrangement.setPadClipEventKey(patterns, first, copy.events[1].eventId, 0));
    EXPECT_EQ(phraseOf(first).events[1].key, 0);
    EXPECT_EQ(phraseOf(first).localPhraseId, copy.localPhraseId);
    EXPECT_EQ(arrangement.getRevision(), revision + 1);
}

TEST_F(ArrangementLocalPhrasesTest, MakingALoopingClipIndependentKeepsOnePass)
{
    // 768 ticks is two passes of the 384-tick bar. The local phrase takes 768 as its length but
    // holds the three hits once, not six.
    const auto clip = arrangement.createDetachedPatternClips(patterns, pattern, 0, 768);
    const auto revision = arrangement.getRevision();

    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
    EXPECT_EQ(arrangement.getRevision(), revision + 1);
    EXPECT_TRUE(arrangement.isPadClipIndependent(clip));
    EXPECT_EQ(clipRecord(clip).sourcePatternId, pattern) << "the pattern stays the clip's origin";
    const auto& phrase = phraseOf(clip);
    EXPECT_EQ(phrase.coordinateLengthTicks, 768);
    EXPECT_EQ(phrase.events.size(), 3u);
    EXPECT_EQ(phrase.originPatternId, pattern);
    EXPECT_EQ(phrase.originPhraseId, patternPhrase().phraseId);

    // Asking again succeeds without work: the call returns true and the revision stays put. An
    // unknown clip id returns false instead.
    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
    EXPECT_EQ(arrangement.getRevision(), revision + 1) << "already independent";
    EXPECT_FALSE(arrangement.makePadClipIndependent(patterns, 999));

    // Pattern edits no longer reach it.
    ASSERT_NE(patterns.addEvent(pattern, 0, 300, {}), 0u);
    // The pattern now has four hits while the local phrase still has its own three.
    EXPECT_EQ(phraseOf(clip).events.size(), 3u);
}

TEST_F(ArrangementLocalPhrasesTest, RemovingAnEventOfALinkedClipLeavesThePattern)
{
    const auto clip = linkedClip();
    const auto patternBefore = patternPhrase();

    // The clip is still linked here, so the id comes from the pattern. The removal makes the clip
    // independent and drops the hit at 96 from the copy.
    ASSERT_TRUE(arrangement.removePadClipEvent(patterns, clip, patternBefore.events[1].eventId));
    EXPECT_EQ(patternPhrase(), patternBefore);
    EXPECT_TRUE(arrangement.isPadClipIndependent(clip));
    const auto& events = phraseOf(clip).events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].startTick, 0);
    EXPECT_EQ(events[1].startTick, 200);
    // The count follows the content the clip now plays: two local events, although the pattern
    // still has three.
    EXPECT_EQ(arrangement.getEffectivePadClipEventCount(patterns, clip), 2);
}

// Uses its own engines instead of the fixture, because the fixture's pattern already holds events
// and this case depends on which event gets id 1.
TEST(ArrangementEventIdSpacesTest, AnEditFindsTheEventByItsValuesAfterACopy)
{
    // Pattern events are numbered by the pattern engine, local events by the arrangement. Here
    // the pattern's event at 96 has id 1, and the copy gives id 1 to the event at 0.
    SequencerPatternEngine patterns;
    SequencerArrangementEngine arrangement;
    const auto pattern = makePattern(patterns, 0, 1, {});
    // Added before the event at 0 so that id order and tick order differ. The copy numbers events
    // by tick, which hands id 1 to the other event.
    const auto atNinetySix = patterns.addEvent(pattern, 0, 96, {});
    ASSERT_EQ(atNinetySix, 1u);
    ASSERT_NE(patterns.addEvent(pattern, 0, 0, {}), 0u);
    const auto clip = arrangement.createDetachedPatternClips(patterns, pattern, 0);

    // Id 1 means the event at 96 in the pattern but the event at 0 in the copy. Searching the copy
    // for the same id would set velocity 33 on the wrong hit.
    ASSERT_TRUE(arrangement.setPadClipEventVelocity(patterns, clip, atNinetySix, 33));
    const auto* phrase = arrangement.getEffectivePadClipPhrase(patterns, clip);
    ASSERT_NE(phrase, nullptr);
    ASSERT_EQ(phrase->events.size(), 2u);
    EXPECT_EQ(phrase->events[0].eventId, 1u);
    EXPECT_EQ(phrase->events[0].velocity, 127) << "the event at 0 is not the one edited";
    EXPECT_EQ(phrase->events[1].startTick, 96);
    EXPECT_EQ(phrase->events[1].velocity, 33);
    expectArrangementInvariants(arrangement);
}

// Every refused edit leaves the clip, the local phrases and the revision exactly as they
// were, whether the clip is linked or shares its phrase with another clip.
TEST_F(ArrangementLocalPhrasesTest, RefusedEventEditsChangeNothing)
{
    using Edit = std::function<bool(SequencerArrangementEngine&, std::uint64_t clip, std::uint64_t event)>;
    struct Case
    {
        std::string name;
        Edit edit;
        bool useLateEvent; // the event at 200, which lies outside a window of [0, 150)
    };
    // Each case has one thing wrong. Several values sit one step past a limit: velocity 0 and 128,
    // nudge 31, pan -101, key 128. The add at 150 tests the half-open window, whose last valid
    // tick is 149.
    const std::vector<Case> cases = {
        { "velocity 0", [this](auto& a, auto c, auto e) { return a.setPadClipEventVelocity(patterns, c, e, 0); }, false },
        { "velocity 128", [this](auto& a, auto c, auto e) { return a.setPadClipEventVelocity(patterns, c, e, 128); }, false },
        { "nudge 31", [this](auto& a, auto c, auto e) { return a.setPadClipEventNudge(patterns, c, e, 31); }, false },
        { "pan -101", [this](auto& a, auto c, auto e) { return a.setPadClipEventPan(patterns, c, e, -101); }, false },
        { "key 128", [this](auto& a, auto c, auto e) { return a.setPadClipEventKey(patterns, c, e, 128); }, false },
        { "length 0", [this](auto& a, auto c, auto e) { return a.setPadClipEventLength(patterns, c, e, 0); }, false },
        { "event id 0", [this](auto& a, auto c, auto) { return a.setPadClipEventVelocity(patterns, c, 0, 10); }, false },
        { "missing event", [this](auto& a, auto c, auto) { return a.removePadClipEvent(patterns, c, 9999); }, false },
        { "missing clip", [this](auto& a, auto, auto e) { return a.movePadClipEvent(patterns, 9999, e, 0); }, false },
        { "event outside the window", [this](auto& a, auto c, auto e) { return a.setPadClipEventVelocity(patterns, c, e, 10); }, true },
        { "remove outside the window", [this](auto& a, auto c, auto e) { return a.removePadClipEvent(patterns, c, e); }, true },
        { "add at the clip's length", [this](auto& a, auto c, auto) { return a.addPadClipEvent(patterns, c, 150, {}) != 0; }, false },
        { "add before the clip", [this](auto& a, auto c, auto) { return a.addPadClipEvent(patterns, c, -1, {}) != 0; }, false },
        { "add with velocity 0", [this](auto& a, auto c, auto) {
             PadEventDefaults defaults;
             defaults.velocity = 0;
             return a.addPadClipEvent(patterns, c, 10, defaults) != 0;
         }, false },
    };

    for (const bool shared : { false, true })
    {
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(testCase.name + (shared ? " on a shared clip" : " on a linked clip"));
            // A fresh engine for each case keeps clips and phrases of earlier cases out of the
            // snapshots. The pattern engine is kept, since no edit here may change it.
            arrangement = SequencerArrangementEngine {};
            const auto clip = linkedClip();
            // Cuts the window to [0, 150). The event at 200 stays in the phrase but can't be
            // edited through this clip.
            ASSERT_TRUE(arrangement.trimPadClipEnd(clip, 150));
            if (shared)
            {
                ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
                // With a second user of the phrase, an edit that copied before checking its
                // arguments would show up as an extra phrase.
                ASSERT_NE(arrangement.duplicatePadClip(clip, 1000), 0u);
            }
            PadEvent event;
            // The index counts all events of the phrase, including those outside the window: 1 is
            // the hit at 96, 2 the hit at 200. Reading through the clip gives a pattern id when
            // linked and a local id when shared.
            ASSERT_TRUE(arrangement.getEffectivePadClipEventAt(patterns, clip, testCase.useLateEvent ? 2 : 1, event));
            const auto before = capturePadSide(arrangement);

            EXPECT_FALSE(testCase.edit(arrangement, clip, event.eventId));
            const auto after = capturePadSide(arrangement);
            EXPECT_EQ(clipRecord(clip).contentKind, shared ? PadClipContentKind::localPhrase
                                                           : PadClipContentKind::linkedPatternPhrase);
            EXPECT_EQ(after.clips, before.clips);
            EXPECT_EQ(after.phrases, before.phrases);
            EXPECT_EQ(after.revision, before.revision);
        }
    }
}

TEST_F(ArrangementLocalPhrasesTest, AcceptedEventEdits)
{
    // Placed at tick 1000 to show that event positions don't depend on where the clip stands: the
    // moves below still end at 0 and 383.
    const auto clip = linkedClip(1000);
    PadEvent event;
    ASSERT_TRUE(arrangement.findEffectivePadClipEvent(patterns, clip, patternPhrase().events[1].eventId, event));

    ASSERT_TRUE(arrangement.setPadClipEventKey(patterns, clip, event.eventId, 0));
    // Read after the first edit, which replaced the pattern ids with local ones. No other clip
    // shares the phrase, so the later edits happen in place and this id stays valid.
    const auto localId = phraseOf(clip).events[1].eventId;
    struct Case
    {
        std::string name;
        std::function<bool()> edit;
        std::function<void(const PadEvent&)> check;
    };
    // The order matters, as each case starts from the result of the one before. Length 10000 is
    // cut to 384 - 96 = 288, the move to -50 stops at 0 and keeps 288, and the move to 5000 stops
    // at 383, where one tick is left.
    const std::vector<Case> cases = {
        { "nudge", [&] { return arrangement.setPadClipEventNudge(patterns, clip, localId, -30); },
          [](const PadEvent& e) { EXPECT_EQ(e.nudgePercent, -30); } },
        { "pan", [&] { return arrangement.setPadClipEventPan(patterns, clip, localId, 100); },
          [](const PadEvent& e) { EXPECT_EQ(e.panPercent, 100); } },
        { "same velocity again", [&] { return arrangement.setPadClipEventVelocity(patterns, clip, localId, 127); },
          [](const PadEvent& e) { EXPECT_EQ(e.velocity, 127); } },
        { "length cut at the clip's end", [&] { return arrangement.setPadClipEventLength(patterns, clip, localId, 10000); },
          [](const PadEvent& e) { EXPECT_EQ(e.lengthTicks, 384 - 96); } },
        { "move before the clip", [&] { return arrangement.movePadClipEvent(patterns, clip, localId, -50); },
          [](const PadEvent& e) { EXPECT_EQ(e.startTick, 0); EXPECT_EQ(e.lengthTicks, 288) << "a move never lengthens"; } },
        { "move beyond the clip", [&] { return arrangement.movePadClipEvent(patterns, clip, localId, 5000); },
          [](const PadEvent& e) { EXPECT_EQ(e.startTick, 383); EXPECT_EQ(e.lengthTicks, 1); } },
    };
    for (const auto& testCase : cases)
    {
        const auto revision = arrangement.getRevision();
        ASSERT_TRUE(testCase.edit()) << testCase.name;
        // Holds for the unchanged velocity too: an accepted edit raises the revision by one even
        // if the value stays the same.
        EXPECT_EQ(arrangement.getRevision(), revision + 1) << testCase.name;
        PadEvent edited;
        ASSERT_TRUE(arrangement.findEffectivePadClipEvent(patterns, clip, localId, edited)) << testCase.name;
        SCOPED_TRACE(testCase.name);
        testCase.check(edited);
    }
    EXPECT_EQ(patternPhrase().events[1].key, 60) << "the pattern never changes";
}

TEST_F(ArrangementLocalPhrasesTest, AddingEventsThroughAClip)
{
    const auto clip = linkedClip();
    ASSERT_TRUE(arrangement.trimPadClipStart(clip, 100)); // window [100, 384) of the source
    const auto length = clipRecord(clip).timelineLengthTicks;
    ASSERT_EQ(length, 284);

    // Ticks passed to an add count from the clip's start, so 284 is one past the last valid tick,
    // 283.
    EXPECT_EQ(arrangement.addPadClipEvent(patterns, clip, length, {}), 0u);
    EXPECT_TRUE(arrangement.isPadClipLinked(clip)) << "a refused add leaves the clip linked";

    // Clip tick 283 becomes source tick 100 + 283 = 383. A 24-tick event there would end at 407,
    // past the source end at 384, so one tick remains.
    const auto last = arrangement.addPadClipEvent(patterns, clip, length - 1, {});
    ASSERT_NE(last, 0u);
    PadEvent event;
    ASSERT_TRUE(arrangement.findEffectivePadClipEvent(patterns, clip, last, event));
    EXPECT_EQ(event.startTick, 383);
    EXPECT_EQ(event.lengthTicks, 1) << "one step of 24, cut at the source end";

    PadEventDefaults defaults;
    defaults.lengthTicks = 50;
    defaults.key = 10;
    // Clip tick 0 is source tick 100, and 50 ticks end at 150, well inside the source, so the
    // length is kept whole.
    const auto placed = arrangement.addPadClipEvent(patterns, clip, 0, defaults);
    ASSERT_TRUE(arrangement.findEffectivePadClipEvent(patterns, clip, placed, event));
    EXPECT_EQ(event.startTick, 100);
    EXPECT_EQ(event.lengthTicks, 50);
    EXPECT_EQ(event.key, 10);
    EXPECT_EQ(arrangement.defaultEventLengthForClip(patterns, clipRecord(clip)), 24);
}

TEST_F(ArrangementLocalPhrasesTest, RelinkingGivesAClipBackToItsPattern)
{
    const auto clip = linkedClip();
    ASSERT_TRUE(arrangement.removePadClipEvent(patterns, clip, patternPhrase().events[0].eventId));
    // Saved before relinking, which resets the clip's own phrase id to 0.
    const auto localId = clipRecord(clip).localPhraseId;

    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, clip));
    EXPECT_TRUE(arrangement.isPadClipLinked(clip));
    EXPECT_EQ(clipRecord(clip).localPhraseId, 0u);
    EXPECT_EQ(arrangement.findLocalPadPhrase(localId), nullptr) << "the unused phrase is freed";
    // The removed hit is back because the clip reads the pattern's three events again; the local
    // edit went away with its phrase.
    EXPECT_EQ(arrangement.getEffectivePadClipEventCount(patterns, clip), 3);
    // Unlike making a clip independent twice, relinking a linked clip returns false.
    EXPECT_FALSE(arrangement.relinkPadClipToPattern(patterns, clip)) << "already linked";

    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
    // With the origin pattern gone there is nothing to link to. The clip has to keep its local
    // phrase, or it would lose its notes.
    ASSERT_TRUE(patterns.deletePattern(pattern));
    const auto before = capturePadSide(arrangement);
    EXPECT_FALSE(arrangement.relinkPadClipToPattern(patterns, clip));
    EXPECT_TRUE(capturePadSide(arrangement) == before);
    EXPECT_TRUE(arrangement.isPadClipIndependent(clip));
}

TEST_F(ArrangementLocalPhrasesTest, RefreshingALocalPhraseFromItsSource)
{
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);
    // A copy by value. The sync works on the phrase passed to it, so the one stored for the
    // block's clip isn't the object being changed here.
    auto local = *arrangement.findLocalPadPhrase(clipsOfBlock(arrangement, block)[0].localPhraseId);
    const auto original = local;

    // The return value tells whether the phrase changed: the source still matches, so it is false.
    EXPECT_FALSE(arrangement.syncLocalPhraseWithSource(local, patternPhrase(), pattern, 384));
    EXPECT_EQ(local, original);

    ASSERT_TRUE(patterns.setEventVelocity(pattern, patternPhrase().events[2].eventId, 90));
    EXPECT_TRUE(arrangement.syncLocalPhraseWithSource(local, patternPhrase(), pattern, 384));
    ASSERT_EQ(local.events.size(), 3u);
    EXPECT_EQ(local.events[0].eventId, original.events[0].eventId);
    EXPECT_EQ(local.events[1].eventId, original.events[1].eventId);
    EXPECT_NE(local.events[2].eventId, original.events[2].eventId);
    EXPECT_EQ(local.events[2].velocity, 90);
    // The next free id goes to the one event that differs. Had the two unchanged events been
    // numbered again, this id would be higher.
    EXPECT_EQ(local.events[2].eventId, original.events[2].eventId + 1) << "unchanged events took no ids";

    // A different length alone counts as a change; a length of 0 is refused with false.
    EXPECT_TRUE(arrangement.syncLocalPhraseWithSource(local, patternPhrase(), pattern, 200));
    EXPECT_EQ(local.coordinateLengthTicks, 200);
    EXPECT_FALSE(arrangement.syncLocalPhraseWithSource(local, patternPhrase(), pattern, 0));
}

TEST_F(ArrangementLocalPhrasesTest, ReadingTheEventsAClipPlays)
{
    const auto clip = linkedClip();
    ASSERT_TRUE(arrangement.trimPadClipEnd(clip, 150));
    EXPECT_EQ(arrangement.getEffectivePadClipEventCount(patterns, clip), 3) << "also events outside the window";
    EXPECT_EQ(arrangement.getEffectivePadClipPhrase(patterns, clip), nullptr) << "a linked clip has no local phrase";
    PadEvent event;
    EXPECT_TRUE(arrangement.getEffectivePadClipEventAt(patterns, clip, 2, event));
    EXPECT_EQ(event.startTick, 200);
    // Three events make 0 to 2 the valid indexes, so 3 and -1 both fail.
    EXPECT_FALSE(arrangement.getEffectivePadClipEventAt(patterns, clip, 3, event));
    EXPECT_FALSE(arrangement.getEffectivePadClipEventAt(patterns, clip, -1, event));
    EXPECT_FALSE(arrangement.findEffectivePadClipEvent(patterns, clip, 0, event));
    EXPECT_EQ(arrangement.getEffectivePadClipEventCount(patterns, 999), 0);

    // The window is [0, 150), so 96 lies inside and 200 outside.
    EXPECT_TRUE(arrangement.isEventInsideClipSourceRange(clipRecord(clip), patternPhrase().events[1]));
    EXPECT_FALSE(arrangement.isEventInsideClipSourceRange(clipRecord(clip), patternPhrase().events[2]));
}

TEST_F(ArrangementLocalPhrasesTest, SplitPartsShareUntilOneIsEdited)
{
    const auto clip = linkedClip();
    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
    std::uint64_t right = 0;
    ASSERT_TRUE(arrangement.splitPadClipAtTick(clip, 150, right));
    const auto sharedId = clipRecord(clip).localPhraseId;
    ASSERT_EQ(clipRecord(right).localPhraseId, sharedId);

    // The right part's window [150, 384) holds only the event at 200.
    const auto shared = *arrangement.findLocalPadPhrase(sharedId);
    // The event at 0 is in the shared phrase but belongs to the left part's window, so the right
    // part can't edit it.
    EXPECT_FALSE(arrangement.setPadClipEventVelocity(patterns, right, shared.events[0].eventId, 5));
    ASSERT_TRUE(arrangement.setPadClipEventVelocity(patterns, right, shared.events[2].eventId, 5));
    EXPECT_NE(clipRecord(right).localPhraseId, sharedId);
    EXPECT_EQ(clipRecord(clip).localPhraseId, sharedId);
    // Still index 2, although it is the one event in the right part's window: the copy takes the
    // whole phrase, not just the visible range.
    EXPECT_EQ(phraseOf(right).events[2].velocity, 5);
    EXPECT_EQ(phraseOf(clip).events[2].velocity, 127);
}
} // namespace
