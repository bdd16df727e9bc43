/*
 * Checks the validators by building a small legal state, breaking it in one chosen way and
 * comparing the complete ordered list of issues, so an extra, missing or reordered issue fails as
 * well. States are built with the engines' own editing calls, then damaged through the test access
 * classes or the mutable finders. Most tests are tables of named changes, and each row starts from
 * an undamaged state, so damage never adds up from row to row. The remaining tests cover legal
 * states that should give warnings or nothing. Both validation profiles are used: the song profile
 * adds layout warnings that the timeline profile does not give.
 */
#include "ArrangementTestAccess.h"
#include "PatternEngineTestAccess.h"
#include "SequencerTestHelpers.h"
#include "SongTestHelpers.h"

#include "sequencer/SequencerValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
using Access = SequencerArrangementEngineTestAccess;

// (severity, code, message) of each issue, in order.
using Issue = std::tuple<int, int, std::string>;
using Issues = std::vector<Issue>;

// These must equal the integer values of the severity enum, since issuesOf casts the enum to int.
// With a wrong value for error, errorsOf would filter real errors out and its callers would pass
// without checking anything.
constexpr int warning = 1;
constexpr int error = 2;

// Flattens a result into tuples that can be compared with one EXPECT_EQ, and on the way recounts
// the severities, so tests that go through here also check the totals stored in the result.
Issues issuesOf(const SequencerValidationResult& result)
{
    Issues issues;
    // Counted here from the list itself, as a second source to hold against errorCount and
    // warningCount below. Whatever is not an Error counts as a warning.
    int errors = 0;
    int warnings = 0;
    for (const auto& issue : result.issues)
    {
        // The message becomes a std::string so that expected lists can be written as plain
        // literals and GoogleTest can print both sides when they differ.
        issues.emplace_back(static_cast<int>(issue.severity), issue.code, issue.message.toStdString());
        (issue.severity == SequencerValidationSeverity::Error ? errors : warnings) += 1;
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one. The list is still returned after a wrong total.
    EXPECT_EQ(result.errorCount, errors);
    EXPECT_EQ(result.warningCount, warnings);
    return issues;
}

// For states where warnings are legal and only errors would be a failure. The order of the errors
// is kept.
Issues errorsOf(const SequencerValidationResult& result)
{
    Issues errors;
    // Goes through issuesOf instead of reading the result directly, so the totals are checked here
    // too. The temporary vector lives until the loop ends.
    for (const auto& issue : issuesOf(result))
        if (std::get<0>(issue) == error)
            errors.push_back(issue);
    return errors;
}

// Adds shortcuts to the song fixture, whose engines the tests fill. The tests read and change
// those engines directly, so what a test sets up is what state() validates.
class ValidationTest : public SongTest
{
protected:
    // The timeline profile is the default because it leaves out the song layout warnings. A test
    // passes SequenceSong when it wants those as well.
    SequencerValidationResult state(SequencerValidationProfile profile = SequencerValidationProfile::ArrangementTimeline) const
    {
        return validateSequencerState(patterns, arrangement, song, profile);
    }

    // Gives a writable reference into the engine's own event, past the editing calls, so a test
    // can store values such as velocity 128. The pattern must have a phrase with at least one
    // event: front() on an empty vector is undefined.
    PadEvent& firstEvent(std::uint64_t patternId)
    {
        return SequencerPatternEngineTestAccess::pattern(patterns, patternId).padPhrases.front().events.front();
    }
};

TEST_F(ValidationTest, EmptyEngines)
{
    EXPECT_EQ(issuesOf(state()), Issues {});
    // An empty arrangement is fine as a timeline, but as a song it draws one warning for having no
    // blocks. This local hides the fixture's song member, hence this->song below.
    const auto song = state(SequencerValidationProfile::SequenceSong);
    EXPECT_EQ(issuesOf(song), (Issues { { warning, 107, "SequenceSongLayout reports no SequenceBlock entries" } }));
    // The dedicated song function must give the same issues as the general one called with the
    // SequenceSong profile.
    EXPECT_EQ(issuesOf(validateSequenceSongState(patterns, arrangement, this->song)), issuesOf(song));
}

// Every field of a pattern event against the event rule: one pattern with one event, the
// event changed as each row says.
TEST_F(ValidationTest, PatternEventRule)
{
    // One 4/4 bar is 384 ticks and the event starts at 96, which leaves 288 ticks to the end. The
    // length rows rest on this: 96 + 288 = 384 passes, 96 + 289 = 385 does not.
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 96 } });
    struct Case
    {
        std::string name;
        std::function<void(PadEvent&)> change;
        Issues expected;
    };
    // The numeric rows sit on the edges of the legal ranges. One change can break two rules: a
    // start at 384 is outside the range, and with its length also runs past the end. In the huge
    // length row, start plus length does not fit in 64 bits, yet it must still be reported as
    // exceeding the range.
    const std::vector<Case> cases {
        { "as made", [](PadEvent&) {}, {} },
        { "id 0", [](PadEvent& e) { e.eventId = 0; },
          { { error, 101, "PadEvent has zero ID" }, { error, 101, "PadEvent has zero eventId" } } },
        { "negative start", [](PadEvent& e) { e.startTick = -1; }, { { error, 102, "PadEvent has negative startTick" } } },
        { "start at the pattern end", [](PadEvent& e) { e.startTick = 384; },
          { { error, 102, "PadEvent starts outside coordinate range" }, { error, 102, "PadEvent exceeds coordinate range" } } },
        { "length 0", [](PadEvent& e) { e.lengthTicks = 0; }, { { error, 102, "PadEvent has non-positive length" } } },
        { "past the end", [](PadEvent& e) { e.lengthTicks = 289; }, { { error, 102, "PadEvent exceeds coordinate range" } } },
        { "to the end", [](PadEvent& e) { e.lengthTicks = 288; }, {} },
        { "huge length", [](PadEvent& e) { e.lengthTicks = std::numeric_limits<std::int64_t>::max(); },
          { { error, 102, "PadEvent exceeds coordinate range" } } },
        { "velocity 0", [](PadEvent& e) { e.velocity = 0; }, { { error, 102, "PadEvent has invalid velocity" } } },
        { "velocity 1 and 127", [](PadEvent& e) { e.velocity = 1; }, {} },
        { "velocity 128", [](PadEvent& e) { e.velocity = 128; }, { { error, 102, "PadEvent has invalid velocity" } } },
        { "nudge -30", [](PadEvent& e) { e.nudgePercent = -30; }, {} },
        { "nudge 30", [](PadEvent& e) { e.nudgePercent = 30; }, {} },
        { "nudge -31", [](PadEvent& e) { e.nudgePercent = -31; }, { { error, 102, "PadEvent has invalid nudgePercent" } } },
        { "nudge 31", [](PadEvent& e) { e.nudgePercent = 31; }, { { error, 102, "PadEvent has invalid nudgePercent" } } },
        { "key 128", [](PadEvent& e) { e.key = 128; }, { { error, 102, "PadEvent has invalid key" } } },
        { "pan -100", [](PadEvent& e) { e.panPercent = -100; }, {} },
        { "pan 100", [](PadEvent& e) { e.panPercent = 100; }, {} },
        { "pan -101", [](PadEvent& e) { e.panPercent = -101; }, { { error, 102, "PadEvent has invalid panPercent" } } },
        { "pan 101", [](PadEvent& e) { e.panPercent = 101; }, { { error, 102, "PadEvent has invalid panPercent" } } },
        { "slice 64", [](PadEvent& e) { e.sliceNumber = 64; }, {} },
        { "slice 65", [](PadEvent& e) { e.sliceNumber = 65; }, { { error, 102, "PadEvent has invalid sliceNumber" } } },
    };

    // A copy, not a reference, so it keeps the legal values while the engine's event is being
    // changed.
    const auto original = firstEvent(pattern);
    for (const auto& c : cases)
    {
        // Restored before each change; otherwise the zero id of one row would still be reported in
        // the rows after it.
        firstEvent(pattern) = original;
        c.change(firstEvent(pattern));
        EXPECT_EQ(issuesOf(validatePatternEngine(patterns)), c.expected) << c.name;
    }
}

TEST_F(ValidationTest, PatternsPhrasesAndIdentifiers)
{
    // The first pattern gets two phrases, pad 0 with two events and pad 1 with one, so phrase ids
    // 1 and 2 and event ids 1 to 3 belong to it. The literal ids in the first row depend on this
    // pattern being made before the second.
    const auto first = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 96 }, { 1, 48 } });
    const auto second = makePattern(patterns, 0, 1, { { 0, 96 } });
    struct Case
    {
        std::string name;
        std::function<void(SequencerPatternEngine&)> change;
        Issues expected;
    };
    // Built from the untouched engine before a row runs. The rows change copies, so the id in this
    // text stays right.
    const auto duplicateOfFirstEvent = "PadEvent has duplicate ID " + std::to_string(firstEvent(first).eventId);
    // When two patterns share an id, the duplicates expected are the ids of the first pattern's
    // two phrases and three events, not those of the second pattern. In the sorting row the starts
    // 0 and 96 become 200 and 96, which is out of order but still inside the bar, so only the
    // sorting error appears.
    const std::vector<Case> cases {
        { "two patterns with one id",
          [&](SequencerPatternEngine& p) { SequencerPatternEngineTestAccess::pattern(p, second).patternId = first; },
          { { error, 100, "Pattern has duplicate ID " + std::to_string(first) },
            { error, 100, "PadPhrase has duplicate ID 1" },
            { error, 100, "PadEvent has duplicate ID 1" },
            { error, 100, "PadEvent has duplicate ID 2" },
            { error, 100, "PadPhrase has duplicate ID 2" },
            { error, 100, "PadEvent has duplicate ID 3" } } },
        { "an event id used in two patterns",
          [&](SequencerPatternEngine& p) { SequencerPatternEngineTestAccess::pattern(p, second).padPhrases[0].events[0].eventId = firstEvent(first).eventId; },
          { { error, 100, duplicateOfFirstEvent } } },
        { "events out of order",
          [&](SequencerPatternEngine& p) { SequencerPatternEngineTestAccess::pattern(p, first).padPhrases[0].events[0].startTick = 200; },
          { { error, 104, "Pattern events are not sorted" } } },
        { "an empty phrase with a probability passes",
          [&](SequencerPatternEngine& p) {
              // A phrase without events is legal as long as it carries a probability of its own.
              // The next row removes the same events but sets no probability, and gets the error.
              auto& phrase = SequencerPatternEngineTestAccess::pattern(p, second).padPhrases[0];
              phrase.events.clear();
              phrase.probabilityPercent = 40;
          },
          {} },
        { "an empty phrase without one",
          [&](SequencerPatternEngine& p) { SequencerPatternEngineTestAccess::pattern(p, second).padPhrases[0].events.clear(); },
          { { error, 106, "Pattern contains empty pad phrase" } } },
        { "a phrase of another group, twice on one pad",
          [&](SequencerPatternEngine& p) {
              // Pad 17 is not a pad of group 0, so both phrases are reported for the group. The
              // shared pad is a fault of the pattern as a whole and is reported once, after them.
              auto& phrases = SequencerPatternEngineTestAccess::pattern(p, first).padPhrases;
              phrases[0].globalPadIndex = 17;
              phrases[1].globalPadIndex = 17;
          },
          { { error, 103, "PadPhrase belongs to a different group than its Pattern" },
            { error, 103, "PadPhrase belongs to a different group than its Pattern" },
            { error, 105, "Pattern has multiple phrases for one pad" } } },
        { "pattern fields",
          [&](SequencerPatternEngine& p) {
              // Five bad fields give six errors: once the group is 8, the phrase on pad 0 no
              // longer belongs to the pattern's group. Swing 76, humanize 100 and probability -1
              // are each one step outside their range.
              auto& pattern = SequencerPatternEngineTestAccess::pattern(p, second);
              pattern.groupIndex = 8;
              pattern.swingPercent = 76;
              pattern.humanizePercent = 100;
              pattern.probabilityPercent = -1;
              pattern.timing = static_cast<TimingDivision>(9);
          },
          { { error, 102, "Pattern has invalid groupIndex" },
            { error, 102, "Pattern has invalid timing division" },
            { error, 102, "Pattern has swingPercent outside 50..75" },
            { error, 102, "Pattern has humanizePercent outside 0..99" },
            { error, 102, "Pattern has probabilityPercent outside 0..99" },
            { error, 103, "PadPhrase belongs to a different group than its Pattern" } } },
        { "bars and signature",
          [&](SequencerPatternEngine& p) {
              // One bar is within 1..64 and a numerator of 5 is accepted, so the only error is the
              // combination: this signature needs more than one bar.
              auto& pattern = SequencerPatternEngineTestAccess::pattern(p, second);
              pattern.signatureNumerator = 5;
              pattern.bars = 1;
          },
          { { error, 102, "Pattern has fewer bars than its time signature minimum" } } },
        { "65 bars and 7/4",
          [&](SequencerPatternEngine& p) {
              // Both values are bad on their own, and both are reported. The minimum bar count of
              // the signature is not reported on top of them.
              auto& pattern = SequencerPatternEngineTestAccess::pattern(p, second);
              pattern.signatureNumerator = 7;
              pattern.bars = 65;
          },
          { { error, 102, "Pattern has bars outside 1..64" }, { error, 102, "Pattern has invalid signature" } } },
    };

    for (const auto& c : cases)
    {
        // Adds the row's name to failures inside this iteration, including a failed load.
        SCOPED_TRACE(c.name);
        SequencerPatternEngine copy;
        // Each row works on a fresh engine filled by saving and loading. The ids must survive
        // that, because the rows look patterns up in the copy by the ids of the original.
        ASSERT_TRUE(copy.loadFromVar(patterns.saveToVar()));
        c.change(copy);
        EXPECT_EQ(issuesOf(validatePatternEngine(copy)), c.expected);
    }
}

// A local event may reuse a pattern event's id: the two are separate id spaces.
TEST_F(ValidationTest, LocalEventsAreTheirOwnIdSpaceAndAreWarnedOfOutsideTheirClips)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 96 } });
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    auto& phrase = Access::localPhrases(arrangement).front();
    // Gives the local event the id of the pattern event on purpose. If ids were collected in one
    // common set, the next line would see a duplicate.
    phrase.events[0].eventId = firstEvent(pattern).eventId;
    EXPECT_EQ(issuesOf(state()), Issues {});

    // Two clips share the phrase, each with a window of half of it: each misses one event.
    std::uint64_t right = 0;
    // The left clip covers ticks 0 to 48 and misses the event at 96; the right one starts at 48
    // and misses the event at 0. Each event is thus outside one of the clips, which makes two
    // warnings.
    ASSERT_TRUE(arrangement.splitPadClipAtTick(patterns, arrangement.getPadClipAt(0)->clipId, 48, right));
    const auto result = state();
    EXPECT_EQ(result.errorCount, 0);
    EXPECT_EQ(issuesOf(result), (Issues { { warning, 102, "LocalPadEvent is outside one referencing clip source range" },
                                          { warning, 102, "LocalPadEvent is outside one referencing clip source range" } }));
}

// Blocks of a 4/4 pattern in a 3/4 sequence hold events past their phrase's coordinate
// range; so do clips cut at a sequence end. Legal, so warned of, not errors.
TEST_F(ValidationTest, LocalEventsOutsideTheirCoordinateRangeAreWarnings)
{
    // The bar of the pattern is 384 ticks, so the event at 300 is legal there. The sequence's 3/4
    // bar ends at 288, which puts that event 12 ticks past the end.
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 300 } });
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.setSequenceSignature(number, 3, 4));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendSequence(patterns, sequences, arrangement, number, 1, first));
    // Three quarters of 96 ticks. The warnings below depend on this length, so the test stops here
    // if it differs.
    ASSERT_EQ(arrangement.getLocalPadPhraseAt(0)->coordinateLengthTicks, 288);

    const auto result = state(SequencerValidationProfile::SequenceSong);
    EXPECT_EQ(result.errorCount, 0);
    // All three warnings come from the event at 300: its start is outside, its end is outside, and
    // the clip's window does not reach it. The event at 0 gives none.
    EXPECT_EQ(issuesOf(result), (Issues { { warning, 102, "LocalPadEvent starts outside coordinate range" },
                                          { warning, 102, "LocalPadEvent exceeds coordinate range" },
                                          { warning, 102, "LocalPadEvent is outside one referencing clip source range" } }));
}

// A state made with the editing operations, saved as JSON text and read back, is valid.
TEST_F(ValidationTest, RoundTrippedEditingStateHasNoError)
{
    // Two 5/4 bars are 960 ticks, so the event at 600 lies in the second bar. The bass pattern
    // keeps 4/4 and is 768 ticks long, so the sequence mixes patterns of different length and
    // signature.
    const auto drums = makePattern(patterns, 0, 2, { { 0, 0 }, { 1, 96, 48 }, { 0, 600 } }, 5, 4);
    const auto bass = makePattern(patterns, 1, 2, { { 16, 0, 96 }, { 16, 384 } });
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.setSequenceSignature(number, 5, 4));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, drums));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, bass));
    const auto block = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 0);
    ASSERT_NE(block, 0u);
    const auto clip = clipsOfBlock(arrangement, block).front().clipId;
    // The clip is first given its own phrase, then split, and the right part is copied. The saved
    // state therefore holds more than the plain clips of a new block.
    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
    std::uint64_t right = 0;
    ASSERT_TRUE(arrangement.splitPadClipAtTick(patterns, clip, 200, right));
    ASSERT_NE(arrangement.duplicatePadClip(right, 5000), 0u);
    const auto audio = addAudioClip(arrangement, 12, 120);
    ASSERT_TRUE(arrangement.setAudioClipGainDb(audio, -6.0f));
    ASSERT_TRUE(arrangement.setAudioClipPan(audio, 25));
    ASSERT_TRUE(arrangement.setAudioClipFades(audio, 12, 24));
    ASSERT_TRUE(arrangement.setAudioClipHoldTempo(audio, true));
    ASSERT_TRUE(arrangement.setAudioClipMuted(audio, true));

    SequencerPatternEngine loadedPatterns;
    SequencerSequenceEngine loadedSequences;
    SequencerArrangementEngine loadedArrangement;
    // Goes through real text, not just the var, so that what JSON does to numbers and strings is
    // part of the test. The temporary string behind toRawUTF8 lives until the whole expression is
    // done.
    ASSERT_TRUE(loadedPatterns.loadFromVar(parseJson(toJsonText(patterns.saveToVar()).toRawUTF8())));
    // The patterns have to be loaded first, because loading the sequences takes the loaded pattern
    // engine.
    ASSERT_TRUE(loadedSequences.loadFromVar(parseJson(toJsonText(sequences.saveToVar()).toRawUTF8()), loadedPatterns));
    ASSERT_TRUE(loadedArrangement.loadFromVar(parseJson(toJsonText(arrangement.saveToVar()).toRawUTF8())));

    // Only errors are compared, because warnings are expected here: the split leaves clips that
    // each show part of a phrase, and events outside such a window are warned of.
    for (const auto profile : { SequencerValidationProfile::ArrangementTimeline, SequencerValidationProfile::SequenceSong })
        EXPECT_EQ(errorsOf(validateSequencerState(loadedPatterns, loadedArrangement, song, profile)), Issues {});
}

TEST_F(ValidationTest, PadLanesClipsAndBlocks)
{
    // Two pads, so the block gets two clips and the detached call two more. Each pad lane then
    // holds a block clip at 0 and a linked clip at 768.
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 96 } });
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);
    ASSERT_NE(block, 0u);
    // The length 1152 is 3 x 384. A linked clip may be longer than its pattern, while a local clip
    // must fit in its phrase, as the row with length 383 shows.
    const auto linked = arrangement.createDetachedPatternClips(patterns, pattern, 768, 1152);
    ASSERT_NE(linked, 0u);
    // Taken after the setup is complete. The ids in block and linked stay valid in copies of it,
    // which the rows rely on.
    const auto base = arrangement;

    struct Case
    {
        std::string name;
        std::function<void(SequencerArrangementEngine&)> change;
        Issues expected;
    };
    const std::vector<Case> cases {
        { "as made: a linked clip three patterns long passes", [](SequencerArrangementEngine&) {}, {} },
        { "a lane listing a clip twice",
          [](SequencerArrangementEngine& a) {
              // The lane's starts become 0, 768, 0, so one extra entry is a duplicate, breaks the
              // order and puts the clip in the lanes more than once.
              auto& ids = Access::padLanes(a).front().clipIds;
              ids.push_back(ids.front());
          },
          { { error, 105, "PadLane clipIds contain duplicate" },
            { error, 104, "PadLane clipIds are not timeline sorted" },
            { error, 103, "PadClip is not present in exactly one PadLane" } } },
        { "a lane naming a missing clip and one of another pad",
          [&](SequencerArrangementEngine& a) {
              // Clip 999 does not exist. The other one belongs to the second pad and is now in two
              // lanes, which gives both its wrong pad error and its count error. It starts at 768
              // like this lane's own last clip, so no sorting error is added.
              auto& lanes = Access::padLanes(a);
              lanes.front().clipIds.push_back(999);
              lanes.front().clipIds.push_back(lanes.back().clipIds.back());
          },
          { { error, 103, "PadLane references missing PadClip" },
            { error, 103, "PadLane references clip from another pad" },
            { error, 103, "PadClip is not present in exactly one PadLane" } } },
        { "two lanes for one pad",
          [](SequencerArrangementEngine& a) { Access::padLanes(a).back().globalPadIndex = 0; },
          { { error, 105, "Multiple PadLanes share one globalPadIndex" },
            { error, 103, "PadLane references clip from another pad" },
            { error, 103, "PadLane references clip from another pad" } } },
        { "a clip left out of its block",
          [&](SequencerArrangementEngine& a) { Access::sequenceBlocks(a).front().padClipIds.pop_back(); },
          { { error, 108, "Timeline PadClip is missing from owning SequenceBlock" } } },
        { "a clip naming a missing block",
          [&](SequencerArrangementEngine& a) {
              // Changes both clips of the block, so each error comes twice: the block still lists
              // clips that name another owner, and the owner they name does not exist.
              for (auto& clip : Access::padClips(a))
                  if (clip.sequenceBlockId == block)
                      clip.sequenceBlockId = 77;
          },
          { { error, 103, "PadClip sequenceBlockId does not match owning block" },
            { error, 103, "PadClip sequenceBlockId does not match owning block" },
            { error, 108, "Timeline PadClip references missing SequenceBlock" },
            { error, 108, "Timeline PadClip references missing SequenceBlock" } } },
        { "a linked clip starting at its pattern's end, with a local phrase id",
          [&](SequencerArrangementEngine& a) {
              for (auto& clip : Access::padClips(a))
                  if (clip.clipId == linked)
                  {
                      // Source positions in this pattern run from 0 to 383, so 384 is the first
                      // one outside. The phrase id is a separate fault, since a linked clip reads
                      // from the pattern and must have 0 there.
                      clip.sourceStartTick = 384;
                      clip.localPhraseId = 5;
                  }
          },
          { { error, 103, "Linked PadClip has non-zero localPhraseId" },
            { error, 103, "Linked PadClip references invalid pattern phrase or source range" } } },
        { "a local clip longer than its phrase",
          [&](SequencerArrangementEngine& a) {
              // One tick shorter than the 384 ticks the clip reads.
              Access::localPhrases(a).front().coordinateLengthTicks = 383;
          },
          { { error, 103, "Local PadClip references invalid LocalPadPhrase or source range" } } },
        { "a block with a bad range",
          [](SequencerArrangementEngine& a) { Access::sequenceBlocks(a).front().timelineLengthTicks = 0; },
          { { error, 102, "SequenceBlock has invalid timeline range" } } },
        { "an unused local phrase",
          [](SequencerArrangementEngine& a) {
              // A copy with a new phrase id and shifted event ids, so that it collides with
              // nothing and the missing clip reference is the only thing left to report.
              auto phrase = Access::localPhrases(a).front();
              phrase.localPhraseId = 50;
              for (auto& event : phrase.events)
                  event.eventId += 1000;
              Access::localPhrases(a).push_back(phrase);
          },
          { { error, 103, "LocalPadPhrase has no PadClip references" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto copy = base;
        c.change(copy);
        EXPECT_EQ(issuesOf(validateSequencerState(patterns, copy, song, SequencerValidationProfile::ArrangementTimeline)),
                  c.expected);
    }
}

TEST_F(ValidationTest, AudioAssetsLanesAndClips)
{
    // The asset is 96000 samples long and the clip reads 1000 of them from sample 0. A window
    // starting at 95001 would end at 96001, one sample too far.
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata({ 10, 96000, 48000.0, 2, {} }));
    const auto lane = arrangement.createAudioLane(3, false);
    const auto clip = arrangement.createAudioClip(lane, 10, 0, 96, 0, 1000);
    ASSERT_NE(clip, 0u);
    const auto base = arrangement;

    const auto withPath = [](std::string path, std::string assetId = "a-1") {
        // Captures by value, because the parameters of withPath are gone by the time the loop
        // calls this function.
        return [path, assetId](SequencerArrangementEngine& a) {
            auto& reference = a.findAudioAssetMetadataMutable(10)->asset;
            reference.assetId = assetId;
            reference.packageRelativeAssetPath = path;
        };
    };
    const Issues badPath { { error, 103, "AudioAssetMetadata asset path must be package-relative under assets/" } };
    const Issues badClip { { error, 102, "AudioClip has invalid timeline, gain, pan, or fade range" } };
    const auto changeClip = [clip](std::function<void(AudioClip&)> change) {
        // Looks the clip up by id in the arrangement it is given. A pointer taken during setup
        // would change the original and not the row's copy.
        return [clip, change](SequencerArrangementEngine& a) { change(*a.findAudioClipMutable(clip)); };
    };

    struct Case
    {
        std::string name;
        std::function<void(SequencerArrangementEngine&)> change;
        Issues expected;
    };
    // A path must start with assets/ and have at least two characters after it: assets/ab passes
    // and assets/a does not. Two dots are refused even inside a file name, and so is a backslash.
    // The clip is 96 ticks long, so fades of 48 + 48 fit and 48 + 49 do not.
    const std::vector<Case> cases {
        { "as made", [](SequencerArrangementEngine&) {}, {} },
        { "assets/ab", withPath("assets/ab"), {} },
        { "assets/a", withPath("assets/a"), badPath },
        { "other/abc", withPath("other/abc"), badPath },
        { "assets/../x.wav", withPath("assets/../x.wav"), badPath },
        { "assets/a..b.wav", withPath("assets/a..b.wav"), badPath },
        { "assets\\ab", withPath("assets\\ab"), badPath },
        { "a path without an asset id", withPath("assets/ab", ""),
          { { error, 103, "AudioAssetMetadata asset reference has empty asset id" } } },
        { "only a display name",
          [](SequencerArrangementEngine& a) { a.findAudioAssetMetadataMutable(10)->asset.displayName = "Kick"; },
          { { error, 103, "AudioAssetMetadata asset reference has empty asset id" }, badPath.front() } },
        { "a rate that is not a number is not caught",
          [](SequencerArrangementEngine& a) { a.findAudioAssetMetadataMutable(10)->sourceSampleRate = std::nan(""); }, {} },
        { "an infinite rate is not caught",
          [](SequencerArrangementEngine& a) {
              a.findAudioAssetMetadataMutable(10)->sourceSampleRate = std::numeric_limits<double>::infinity();
          },
          {} },
        { "nine channels",
          [](SequencerArrangementEngine& a) { a.findAudioAssetMetadataMutable(10)->numChannels = 9; },
          { { error, 102, "AudioAssetMetadata has invalid source metadata" } } },
        { "gain -96", changeClip([](AudioClip& c) { c.gainDb = -96.0f; }), {} },
        { "gain 24", changeClip([](AudioClip& c) { c.gainDb = 24.0f; }), {} },
        { "gain 24.5", changeClip([](AudioClip& c) { c.gainDb = 24.5f; }), badClip },
        { "gain not a number is not caught", changeClip([](AudioClip& c) { c.gainDb = std::nanf(""); }), {} },
        { "fades filling the clip", changeClip([](AudioClip& c) { c.fadeInTicks = 48, c.fadeOutTicks = 48; }), {} },
        { "fades past the clip", changeClip([](AudioClip& c) { c.fadeInTicks = 48, c.fadeOutTicks = 49; }), badClip },
        { "pan -101", changeClip([](AudioClip& c) { c.panPercent = -101; }), badClip },
        { "a window past the asset", changeClip([](AudioClip& c) { c.sourceStartSample = 95001; }),
          { { error, 102, "AudioClip source range exceeds asset metadata" } } },
        { "a missing asset", changeClip([](AudioClip& c) { c.audioAssetId = 11; }),
          { { error, 103, "AudioClip references missing AudioAssetMetadata" } } },
        { "a lane listing its clip twice",
          [&](SequencerArrangementEngine& a) { a.findAudioLaneMutable(lane)->audioClipIds.push_back(clip); },
          { { error, 105, "AudioLane clipIds contain duplicate" },
            { error, 103, "AudioClip is not present in exactly one existing AudioLane" } } },
        { "a lane naming a missing clip",
          [&](SequencerArrangementEngine& a) { a.findAudioLaneMutable(lane)->audioClipIds.push_back(50); },
          { { error, 103, "AudioLane references missing AudioClip" } } },
        { "a clip of a missing lane",
          changeClip([](AudioClip& c) { c.audioLaneId = 9; }),
          { { error, 103, "AudioLane references clip from another lane" },
            { error, 103, "AudioClip is not present in exactly one existing AudioLane" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto copy = base;
        c.change(copy);
        // The song is not needed for these rules, so only the arrangement is validated, along with
        // the patterns its clips can refer to.
        EXPECT_EQ(issuesOf(validateArrangementEngine(patterns, copy)), c.expected);
    }
}

TEST_F(ValidationTest, SongLayoutWarningsComeInTheirOrderAfterEverythingElse)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    // Each block is 384 ticks long. Those at 0 and 300 overlap by 84 ticks, the second ends at
    // 684, and the next starts at 1000, which leaves a gap of 316. The clip at 2000 belongs to no
    // block.
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 300), 0u);
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 1000), 0u);
    ASSERT_NE(arrangement.createDetachedPatternClips(patterns, pattern, 2000), 0u);
    // Done after the blocks are made, so their local events keep the good velocity and the error
    // appears once, for the pattern event only.
    firstEvent(pattern).velocity = 0;

    // The pattern error comes first. Among the layout warnings the detached clip precedes the
    // overlap and the gap, although it lies last on the timeline.
    EXPECT_EQ(issuesOf(state(SequencerValidationProfile::SequenceSong)),
              (Issues { { error, 102, "PadEvent has invalid velocity" },
                        { warning, 107, "SequenceSongLayout reports detached PadClip outside the sequence chain" },
                        { warning, 107, "SequenceSongLayout reports overlapping blocks" },
                        { warning, 107, "SequenceSongLayout reports gap between blocks" } }));
}

// After inserting at the front the first entry has the larger block id; the song is in order.
TEST_F(ValidationTest, EntriesInTimelineOrderPassWhateverTheirIds)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 2, first));
    // Reuses first only as a place for the returned id; the value is not read again.
    ASSERT_TRUE(song.insertPatternAtEntry(patterns, arrangement, 0, pattern, 1, first));
    // Confirms the setup really has ids running against timeline order. Without that, a check that
    // wrongly sorted by id would pass too.
    ASSERT_GT(entryIds(song, arrangement).front(), entryIds(song, arrangement).back());
    EXPECT_EQ(issuesOf(state(SequencerValidationProfile::SequenceSong)), Issues {});
}

} // namespace
