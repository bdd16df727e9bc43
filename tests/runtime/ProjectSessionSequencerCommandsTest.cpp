/*
 * Tests the session's commands for editing patterns, sequences and events and for choosing what
 * plays. A command changes the engine, stores the engine's state in the project and marks the
 * change; commands that can alter what a placed pattern sounds like also bring the arrangement's
 * reference clips up to date. Two tables run the commands against a deliberately outdated
 * arrangement, one for changes and one for refusals and unchanged values. The remaining tests
 * cover default names, duplication, selection and the moving of step events. Set-up that goes
 * straight to the pattern and sequence stores bypasses the session and so adds no mark.
 */
#include "SequencerCommandFixture.h"
#include "runtime/SequencerDefaultNames.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::runtime
{
namespace
{

using namespace test;
using sequencer::PadEventDefaults;
using sequencer::TimingDivision;

// Sequence 1 plays pattern P of group A, and a block of sequence 1 lies on the song timeline.
// P then gets an event behind the arrangement's back, so only a command that re-derives the
// arrangement's reference clips (mark+sync) changes the arrangement. Q is a second pattern of
// group A, not placed anywhere.
struct StaleArrangement : SequencerCommandFixture
{
    // Builds the outdated state in a fixed order: place P, sync once, then change P, and take the
    // baselines last. Syncing after the change would leave a later sync with nothing to do, and
    // the tables could not detect it.
    StaleArrangement()
    {
        p = patterns().createPattern(0, "PATTERN 1");
        q = patterns().createPattern(0, "PATTERN 2");
        // Gives the event commands something to work on: pad 1 at tick 0, which is step 0.
        eventOnQ = patterns().addEvent(q, 1, 0, {});
        sequences().createSequence("SEQUENCE 1");
        patterns().addEvent(p, 0, 0, {});
        sequences().setPatternLaneToFillSequence(patterns(), 1, p);
        // EXPECT is used because a constructor cannot contain the ASSERT macros, which return a
        // value-like statement from their function. A block id of 0 means that no block was
        // created.
        EXPECT_NE(engine.arrangement.createSequenceBlockFromSequence(patterns(), sequences(), 1, 0), 0u);
        // Brings the clips in line with P as it is now, so that the next event is the one
        // difference left.
        engine.arrangement.syncSequenceBlockPatternReferenceClips(patterns(), sequences());
        patterns().addEvent(p, 0, 24, {});
        // With the song as target, a sync also has to refresh the song that plays.
        session.setActivePlaybackTarget(domain::PlaybackTarget::song());
        log.clear();
        generationBefore = session.getModelGeneration();
        revisionBefore = engine.arrangement.getRevision();
    }

    // A changed revision is the sign that the outdated clips were derived again.
    bool arrangementResynced() const { return engine.arrangement.getRevision() != revisionBefore; }

    std::uint64_t p { 0 };
    std::uint64_t q { 0 };
    std::uint64_t eventOnQ { 0 };
    std::uint64_t revisionBefore { 0 };
    // Baselines for the session's model and, above, for the arrangement; both are read after the
    // set-up has finished changing things.
    std::uint32_t generationBefore { 0 };
};

TEST(SequencerCommandsTest, EachCommandMarksOrMarksAndSyncs)
{
    enum Afterwards
    {
        // The change is recorded and the arrangement keeps its outdated clips.
        mark,
        // The change is recorded and the clips are derived again, even when the command edits Q,
        // which is placed nowhere.
        markAndSync
    };
    using Command = std::function<bool(StaleArrangement&)>;
    const struct
    {
        const char* name;
        // Returns whether the command took effect; commands that return an id are compared with 0
        // to fit.
        Command command;
        Afterwards afterwards;
    } cases[] = {
        { "create pattern", [](StaleArrangement& f) { std::uint64_t id = 0; return f.session.createSequencerPattern(f.engine, "", id); }, mark },
        { "ensure pattern",
          [](StaleArrangement& f)
          {
              // Group 2 has no pattern yet, as P and Q both belong to the first group, so the
              // command has to create one.
              f.session.selectGroup(domain::GroupId { 2 });
              return f.session.ensureSequencerPattern(f.engine, 0, "NEW", 2, TimingDivision::Sixteenth, 50) != 0;
          },
          markAndSync },
        { "duplicate pattern", [](StaleArrangement& f) { std::uint64_t id = 0; return f.session.duplicateSequencerPattern(f.engine, f.q, id); }, mark },
        { "delete pattern", [](StaleArrangement& f) { return f.session.deleteSequencerPattern(f.engine, f.q); }, markAndSync },
        { "rename pattern", [](StaleArrangement& f) { return f.session.renameSequencerPattern(f.engine, f.q, "X"); }, mark },
        { "double pattern", [](StaleArrangement& f) { return f.session.doubleSequencerPattern(f.engine, f.q); }, markAndSync },
        { "pattern bars", [](StaleArrangement& f) { return f.session.setSequencerPatternBars(f.engine, f.q, 4); }, markAndSync },
        { "pattern group",
          [](StaleArrangement& f)
          {
              // Empties Q directly in the store, so the group change is tried on a pattern without
              // events and the clearing adds no mark of its own.
              f.patterns().clearPattern(f.q);
              return f.session.setSequencerPatternGroup(f.engine, f.q, 3);
          },
          markAndSync },
        { "pattern signature", [](StaleArrangement& f) { return f.session.setSequencerPatternSignature(f.engine, f.q, 3, 4); }, markAndSync },
        { "pattern timing", [](StaleArrangement& f) { return f.session.setSequencerPatternTiming(f.engine, f.q, TimingDivision::Eighth); }, markAndSync },
        { "pattern swing", [](StaleArrangement& f) { return f.session.setSequencerPatternSwing(f.engine, f.q, 60); }, markAndSync },
        { "pattern humanize", [](StaleArrangement& f) { return f.session.setSequencerPatternHumanize(f.engine, f.q, 10); }, markAndSync },
        { "pattern probability", [](StaleArrangement& f) { return f.session.setSequencerPatternProbability(f.engine, f.q, 10); }, markAndSync },
        { "phrase probability", [](StaleArrangement& f) { return f.session.setSequencerPadPhraseProbability(f.engine, f.q, 1, 40); }, markAndSync },
        { "clear pattern", [](StaleArrangement& f) { return f.session.clearSequencerPattern(f.engine, f.q); }, markAndSync },
        { "clear pattern to defaults", [](StaleArrangement& f) { return f.session.clearSequencerPatternToDefaults(f.engine, f.q); }, markAndSync },
        { "clear pad phrase", [](StaleArrangement& f) { return f.session.clearSequencerPadPhrase(f.engine, f.q, 1); }, markAndSync },
        { "create sequence", [](StaleArrangement& f) { std::uint8_t n = 0; return f.session.createSequencerSequence(f.engine, "", n, false); }, mark },
        { "duplicate sequence", [](StaleArrangement& f) { std::uint8_t n = 0; return f.session.duplicateSequencerSequence(f.engine, 1, n); }, mark },
        { "rename sequence", [](StaleArrangement& f) { return f.session.renameSequencerSequence(f.engine, 1, "S"); }, mark },
        { "double sequence", [](StaleArrangement& f) { return f.session.doubleSequencerSequence(f.engine, 1); }, markAndSync },
        { "assign pattern", [](StaleArrangement& f) { return f.session.assignSequencerPatternToSequence(f.engine, 1, f.q, 768); }, markAndSync },
        { "remove pattern clip", [](StaleArrangement& f) { return f.session.removeSequencerPatternClipFromSequence(f.engine, 1, 0, f.p, 0); }, markAndSync },
        { "move pattern clip", [](StaleArrangement& f) { return f.session.moveSequencerPatternClipInSequence(f.engine, 1, 0, f.p, 0, 384); }, markAndSync },
        { "sequence bars", [](StaleArrangement& f) { return f.session.setSequencerSequenceBars(f.engine, 1, 8); }, markAndSync },
        { "clear sequence to defaults", [](StaleArrangement& f) { return f.session.clearSequencerSequenceToDefaults(f.engine, 1); }, markAndSync },
        { "toggle step", [](StaleArrangement& f) { return f.session.toggleSequencerStep(f.engine, f.q, 1, 3, {}); }, markAndSync },
        { "enable step", [](StaleArrangement& f) { return f.session.setSequencerStepEnabled(f.engine, f.q, 1, 3, true, {}); }, markAndSync },
        { "add event", [](StaleArrangement& f) { return f.session.addSequencerEvent(f.engine, f.q, 1, 30, {}) != 0; }, markAndSync },
        { "remove event", [](StaleArrangement& f) { return f.session.removeSequencerEvent(f.engine, f.q, f.eventOnQ); }, markAndSync },
        { "move event", [](StaleArrangement& f) { return f.session.moveSequencerEvent(f.engine, f.q, f.eventOnQ, 40); }, markAndSync },
        { "move step event", [](StaleArrangement& f) { return f.session.moveSequencerStepEvent(f.engine, f.q, f.eventOnQ, 1, 2); }, markAndSync },
        { "event range", [](StaleArrangement& f) { return f.session.setSequencerEventRange(f.engine, f.q, f.eventOnQ, 12, 6); }, markAndSync },
        { "event velocity", [](StaleArrangement& f) { return f.session.setSequencerEventVelocity(f.engine, f.q, f.eventOnQ, 20); }, markAndSync },
        { "event pan", [](StaleArrangement& f) { return f.session.setSequencerEventPan(f.engine, f.q, f.eventOnQ, 20); }, markAndSync },
        { "event nudge", [](StaleArrangement& f) { return f.session.setSequencerEventNudge(f.engine, f.q, f.eventOnQ, 20); }, markAndSync },
        { "event key", [](StaleArrangement& f) { return f.session.setSequencerEventKey(f.engine, f.q, f.eventOnQ, 20); }, markAndSync },
        { "event slice", [](StaleArrangement& f) { return f.session.setSequencerEventSlice(f.engine, f.q, f.eventOnQ, 2); }, markAndSync },
        { "event length", [](StaleArrangement& f) { return f.session.setSequencerEventLength(f.engine, f.q, f.eventOnQ, 5); }, markAndSync },
        { "tempo", [](StaleArrangement& f) { return f.session.setSequencerTempoBpm(f.engine, 100.0); }, mark },
        { "signature", [](StaleArrangement& f) { return f.session.setSequencerSignature(f.engine, 3, 4); }, mark },
        { "active pattern", [](StaleArrangement& f) { return f.session.setSequencerActivePattern(f.engine, f.q); }, mark },
        { "playback pattern", [](StaleArrangement& f) { return f.session.setSequencerPlaybackPattern(f.engine, f.q); }, mark },
        { "clear playback pattern",
          [](StaleArrangement& f)
          {
              // Sets the pattern behind the session's back, because with nothing to clear the
              // command would succeed without marking.
              f.engine.currentPatternId = f.q;
              return f.session.clearSequencerPlaybackPattern(f.engine);
          },
          mark },
        { "playback sequence", [](StaleArrangement& f) { return f.session.setSequencerPlaybackSequence(f.engine, 1, false, false); }, mark },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the marks and revisions of one command out of the next.
        StaleArrangement f;
        // A recognisable engine state: finding it in the project below proves that the command
        // stored the state.
        f.engine.state = "after";

        ASSERT_TRUE(c.command(f));
        // Exactly one mark, so a command that marks once for the edit and again for the sync would
        // fail here.
        EXPECT_EQ(f.sequencerMarks(), 1);
        // Checks both directions: a command listed as mark must leave the revision alone, and one
        // listed as markAndSync must change it.
        EXPECT_EQ(f.arrangementResynced(), c.afterwards == markAndSync);
        if (c.afterwards == markAndSync)
        {
            // The target is read after the command, since a command may have changed it. The song
            // is refreshed exactly when it is still the target.
            EXPECT_EQ(f.engine.songRefreshCalls > 0, f.session.getActivePlaybackTarget().isSong());
        }
        EXPECT_EQ(f.session.getProject().sequencerStateJson(), "after");
        EXPECT_TRUE(f.session.isDirty());
    }
}

TEST(SequencerCommandsTest, RefusalsAndUnchangedValuesMarkNothing)
{
    using Command = std::function<bool(StaleArrangement&)>;
    const struct
    {
        const char* name;
        Command command;
        // Unchanged and refused are told apart here: setting a value that is already there mostly
        // returns true, while a request that cannot be carried out returns false. The step cases
        // return false for an unchanged step as well, because nothing was switched.
        bool result;
    } cases[] = {
        { "unknown pattern bars", [](StaleArrangement& f) { return f.session.setSequencerPatternBars(f.engine, 999, 4); }, false },
        { "same bars", [](StaleArrangement& f) { return f.session.setSequencerPatternBars(f.engine, f.q, 2); }, true },
        { "same signature", [](StaleArrangement& f) { return f.session.setSequencerPatternSignature(f.engine, f.q, 4, 4); }, true },
        { "phrase probability of another group's pad",
          [](StaleArrangement& f) { return f.session.setSequencerPadPhraseProbability(f.engine, f.q, 20, 40); }, false },
        { "same phrase probability", [](StaleArrangement& f) { return f.session.setSequencerPadPhraseProbability(f.engine, f.q, 5, 0); }, true },
        { "enable an enabled step", [](StaleArrangement& f) { return f.session.setSequencerStepEnabled(f.engine, f.q, 1, 0, true, {}); }, false },
        { "disable an empty step", [](StaleArrangement& f) { return f.session.setSequencerStepEnabled(f.engine, f.q, 1, 5, false, {}); }, false },
        { "zero event range", [](StaleArrangement& f) { return f.session.setSequencerEventRange(f.engine, f.q, f.eventOnQ, 12, 0); }, false },
        { "same engine signature", [](StaleArrangement& f) { return f.session.setSequencerSignature(f.engine, 4, 4); }, true },
        { "refused signature", [](StaleArrangement& f) { return f.session.setSequencerSignature(f.engine, 9, 8); }, false },
        { "unknown playback pattern", [](StaleArrangement& f) { return f.session.setSequencerPlaybackPattern(f.engine, 999); }, false },
        { "no playback pattern to clear", [](StaleArrangement& f) { return f.session.clearSequencerPlaybackPattern(f.engine); }, true },
        { "unknown playback sequence", [](StaleArrangement& f) { return f.session.setSequencerPlaybackSequence(f.engine, 7, true, false); }, false },
        { "assign an unknown pattern", [](StaleArrangement& f) { return f.session.assignSequencerPatternToSequence(f.engine, 1, 999, {}); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StaleArrangement f;
        EXPECT_EQ(c.command(f), c.result);
        // Whatever the command returns, neither a mark nor a new model generation may follow, so
        // an idle command does not make the project look edited.
        EXPECT_EQ(f.sequencerMarks(), 0);
        EXPECT_EQ(f.session.getModelGeneration(), f.generationBefore);
    }
}

TEST(SequencerCommandsTest, PlaybackSequenceMarksAnUnchangedChoiceOnlyWhenAsked)
{
    StaleArrangement f;
    // The target was the song, so choosing sequence 1 is a real change and is marked.
    ASSERT_TRUE(f.session.setSequencerPlaybackSequence(f.engine, 1, false, false));
    ASSERT_EQ(f.sequencerMarks(), 1);

    EXPECT_TRUE(f.session.setSequencerPlaybackSequence(f.engine, 1, false, false));
    EXPECT_EQ(f.sequencerMarks(), 1);
    // The third argument asks for a mark even if the choice is the same, which takes the count
    // from 1 to 2.
    EXPECT_TRUE(f.session.setSequencerPlaybackSequence(f.engine, 1, true, false));
    EXPECT_EQ(f.sequencerMarks(), 2);

    // A playing song keeps its target.
    f.session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    f.engine.transportPlaying = true;
    // Created directly in the store, so the count of marks stays at 2 and sequence 2 exists for
    // the next call.
    f.sequences().createSequence("");
    // The last argument protects a playing song. The call still returns true, but the target, the
    // playback sequence and the marks stay as they were.
    EXPECT_TRUE(f.session.setSequencerPlaybackSequence(f.engine, 2, false, true));
    EXPECT_TRUE(f.session.getActivePlaybackTarget().isSong());
    EXPECT_EQ(f.engine.playbackSequenceNumber, 1);
    EXPECT_EQ(f.sequencerMarks(), 2);
}

TEST(SequencerCommandsTest, NewSequencesAreSelectedUnlessASongPlays)
{
    SequencerCommandFixture f;
    std::uint8_t number = 0;
    // A name of blanks is replaced by the default name, and with nothing playing the new sequence
    // is selected.
    ASSERT_TRUE(f.session.createSequencerSequence(f.engine, "  ", number, true));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(f.sequences().findSequence(1)->name, "SEQUENCE 1");
    EXPECT_EQ(f.engine.playbackSequenceNumber, 1);

    f.session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    f.session.playTransport();
    // Here the song plays and the last argument is true, so the sequence is created but not
    // selected.
    ASSERT_TRUE(f.session.createSequencerSequence(f.engine, "B", number, true));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(f.session.getActivePlaybackTarget().isSong());
    EXPECT_EQ(f.engine.playbackSequenceNumber, 1);

    // With false as last argument the new sequence is selected even though the song is playing.
    ASSERT_TRUE(f.session.createSequencerSequence(f.engine, "C", number, false));
    EXPECT_EQ(f.session.getActivePlaybackTarget().sequenceNumber()->value(), 3);
}

TEST(SequencerCommandsTest, EnsurePatternKeepsOrFindsOneOfTheSelectedGroup)
{
    SequencerCommandFixture f;
    // Group ids count from 1 and group indices from 0, so group 2 appears as index 1 below.
    f.session.selectGroup(domain::GroupId { 2 });
    const auto otherGroup = f.patterns().createPattern(0, "A");
    // The pattern passed in belongs to another group and the selected group has none, so a pattern
    // is created with the given name, bars and timing.
    const auto created = f.session.ensureSequencerPattern(f.engine, otherGroup, "NEW", 4, TimingDivision::Eighth, 60);
    ASSERT_NE(created, 0u);
    const auto* pattern = f.patterns().findPattern(created);
    EXPECT_EQ(pattern->groupIndex, 1);
    EXPECT_EQ(pattern->name, "NEW");
    EXPECT_EQ(pattern->bars, 4);
    EXPECT_EQ(pattern->timing, TimingDivision::Eighth);
    EXPECT_EQ(f.sequencerMarks(), 1);

    // The pattern already fits the selected group and is returned as it is; the other name, bars
    // and timing are ignored.
    EXPECT_EQ(f.session.ensureSequencerPattern(f.engine, created, "X", 2, TimingDivision::Sixteenth, 50), created);
    // The pattern passed in is in the wrong group again, but now the selected group has one to
    // fall back on. Neither call marks a change.
    EXPECT_EQ(f.session.ensureSequencerPattern(f.engine, otherGroup, "X", 2, TimingDivision::Sixteenth, 50), created);
    EXPECT_EQ(f.sequencerMarks(), 1);
}

// --- Default names and duplication into blank defaults ---------------------------------------

TEST(SequencerCommandsTest, DefaultNames)
{
    SequencerCommandFixture f;
    f.session.selectGroup(domain::GroupId { 3 });
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    // A blank name gives the default name, and a real one is trimmed, so " Intro " becomes
    // "Intro".
    ASSERT_TRUE(f.session.createSequencerPattern(f.engine, "  ", first));
    ASSERT_TRUE(f.session.createSequencerPattern(f.engine, " Intro ", second));
    EXPECT_EQ(f.patterns().findPattern(first)->name, "PATTERN 1");
    EXPECT_EQ(f.patterns().findPattern(first)->groupIndex, 2);
    EXPECT_EQ(f.patterns().findPattern(second)->name, "Intro");

    // Renaming to blanks restores the default name, numbered by the pattern's place: it is the
    // second one, hence 2, although no other pattern carries a default name with that number.
    ASSERT_TRUE(f.session.renameSequencerPattern(f.engine, second, "   "));
    EXPECT_EQ(f.patterns().findPattern(second)->name, "PATTERN 2");
    // An unknown id has no place to count, so the name has no number.
    EXPECT_EQ(defaultPatternName(f.patterns(), 999), "PATTERN");

    for (int i = 0; i < 4; ++i)
        f.sequences().createSequence("x");
    // A sequence takes its own number, 4, whatever the other sequences are called.
    ASSERT_TRUE(f.session.renameSequencerSequence(f.engine, 4, " "));
    EXPECT_EQ(f.sequences().findSequence(4)->name, "SEQUENCE 4");
    // Numbers start at 1, and 0 is raised to that.
    EXPECT_EQ(defaultSequenceName(0), "SEQUENCE 1");
}

TEST(SequencerCommandsTest, NewPatternsTakeTheEngineSignature)
{
    SequencerCommandFixture f;
    // Changes the numerator alone, so a pattern made with a fixed 4/4 would be noticed.
    f.engine.signatureNumerator = 3;
    std::uint64_t id = 0;
    ASSERT_TRUE(f.session.createSequencerPattern(f.engine, "", id));
    EXPECT_EQ(f.patterns().findPattern(id)->signatureNumerator, 3);
}

TEST(SequencerCommandsTest, DuplicatingFillsABlankDefaultPatternFirst)
{
    SequencerCommandFixture f;
    const auto source = f.patterns().createPattern(0, "PATTERN 1");
    f.patterns().addEvent(source, 2, 48, {});
    // Lower case on purpose: the default name is recognised regardless of case, and the copy is
    // given the upper-case form.
    const auto blank = f.patterns().createPattern(0, "pattern 2");
    f.patterns().createPattern(1, "PATTERN 1"); // another group's blank pattern is no target

    std::uint64_t out = 0;
    ASSERT_TRUE(f.session.duplicateSequencerPattern(f.engine, source, out));
    // The copy goes into the blank pattern, so the number of patterns stays at 3.
    EXPECT_EQ(out, blank);
    EXPECT_EQ(f.patterns().getPatternCount(), 3);
    EXPECT_EQ(f.patterns().findPattern(blank)->name, "PATTERN 2");
    // The source's event is on pad 2, so a phrase for that pad shows that the content was copied.
    EXPECT_NE(f.patterns().findPadPhrase(blank, 2), nullptr);

    // The blank pattern is filled now and no longer qualifies, so a new one is added.
    ASSERT_TRUE(f.session.duplicateSequencerPattern(f.engine, source, out));
    EXPECT_NE(out, blank);
    EXPECT_EQ(f.patterns().getPatternCount(), 4);
    // It is the fourth pattern overall but the third of its group, so default names count within
    // the group.
    EXPECT_EQ(f.patterns().findPattern(out)->name, "PATTERN 3");

    EXPECT_FALSE(f.session.duplicateSequencerPattern(f.engine, 999, out));
    // On failure the output id is reset to 0, and the id from the previous call does not linger.
    EXPECT_EQ(out, 0u);
}

TEST(SequencerCommandsTest, APlacedOrChangedPatternIsNotBlank)
{
    SequencerCommandFixture f;
    const auto source = f.patterns().createPattern(0, "PATTERN 1");
    const auto placed = f.patterns().createPattern(0, "PATTERN 2");
    const auto swung = f.patterns().createPattern(0, "PATTERN 3");
    // Still empty and named like a default pattern, but the swing setting is a change that a copy
    // would overwrite.
    f.patterns().setPatternSwingPercent(swung, 60);
    f.sequences().createSequence("");
    // Also empty, but a sequence uses it, so filling it would change what that sequence plays.
    f.sequences().assignPatternToGroup(f.patterns(), 1, 0, placed);

    std::uint64_t out = 0;
    ASSERT_TRUE(f.session.duplicateSequencerPattern(f.engine, source, out));
    EXPECT_NE(out, placed);
    EXPECT_NE(out, swung);
}

TEST(SequencerCommandsTest, DuplicatingASequenceFillsABlankDefaultSequence)
{
    SequencerCommandFixture f;
    f.sequences().createSequence("VERSE");
    // The bar count set here is what the copy is recognised by.
    f.sequences().setSequenceBars(f.patterns(), 1, 4);
    f.sequences().createSequence("");

    std::uint8_t out = 0;
    ASSERT_TRUE(f.session.duplicateSequencerSequence(f.engine, 1, out));
    // Sequence 2 is blank, so it is filled in place. It takes over the bars but keeps a default
    // name instead of VERSE, and it becomes the playback target.
    EXPECT_EQ(out, 2);
    EXPECT_EQ(f.sequences().findSequence(2)->bars, 4);
    EXPECT_EQ(f.sequences().findSequence(2)->name, "SEQUENCE 2");
    EXPECT_EQ(f.session.getActivePlaybackTarget().sequenceNumber()->value(), 2);

    // Sequence 2 now holds a copy, so the next duplicate gets a number of its own.
    ASSERT_TRUE(f.session.duplicateSequencerSequence(f.engine, 1, out));
    EXPECT_EQ(out, 3);
    EXPECT_EQ(f.sequences().findSequence(3)->name, "SEQUENCE 3");
}

// --- Moving a step event ------------------------------------------------------------------------

TEST(SequencerCommandsTest, MovingAStepEventReplacesThePadsEventThere)
{
    SequencerCommandFixture f;
    const auto pattern = f.patterns().createPattern(0, "PATTERN 1");
    const auto moving = f.patterns().addEvent(pattern, 4, 0, {});
    // A sixteenth step is 24 ticks, so tick 48 is step 2, the destination of the move below.
    const auto occupant = f.patterns().addEvent(pattern, 4, 48, {});
    const auto otherPad = f.patterns().addEvent(pattern, 5, 48, {});

    EXPECT_FALSE(f.session.moveSequencerStepEvent(f.engine, pattern, moving, 4, 0)) << "its own step";
    EXPECT_FALSE(f.session.moveSequencerStepEvent(f.engine, pattern, moving, 5, 2)) << "not the pad's event";
    // Two bars of 16 steps give the steps 0 to 31, so 32 is the first one outside.
    EXPECT_FALSE(f.session.moveSequencerStepEvent(f.engine, pattern, moving, 4, 32)) << "past the last step";
    EXPECT_EQ(f.sequencerMarks(), 0);

    // The pad's event at the destination is removed and the moved event keeps its id. Pad 5 has an
    // event at the same tick, which stays, because the replacement is limited to the pad being
    // edited.
    ASSERT_TRUE(f.session.moveSequencerStepEvent(f.engine, pattern, moving, 4, 2));
    EXPECT_FALSE(f.patterns().findEvent(pattern, occupant));
    EXPECT_EQ(f.patterns().findEvent(pattern, moving).event->startTick, 48);
    EXPECT_TRUE(f.patterns().findEvent(pattern, otherPad));
    // Removing the occupant and moving the event count as one change.
    EXPECT_EQ(f.sequencerMarks(), 1);
}

TEST(SequencerCommandsTest, OffTheGridAnEventBelongsToItsNearestStep)
{
    SequencerCommandFixture f;
    const auto pattern = f.patterns().createPattern(0, "PATTERN 1");
    f.patterns().setPatternTiming(pattern, TimingDivision::NoGrid);
    // Tick 13 is 13 ticks from step 0 and 11 from step 1 at tick 24, so it belongs to step 1.
    const auto moving = f.patterns().addEvent(pattern, 0, 13, {});
    // Tick 30 is 6 ticks from step 1 and 18 from step 2, so this event occupies step 1 as well.
    const auto nearStepOne = f.patterns().addEvent(pattern, 0, 30, {});

    // Tick 13 is nearest step 1: moving it there snaps it to tick 24 and displaces the other.
    ASSERT_TRUE(f.session.moveSequencerStepEvent(f.engine, pattern, moving, 0, 1));
    EXPECT_EQ(f.patterns().findEvent(pattern, moving).event->startTick, 24);
    EXPECT_FALSE(f.patterns().findEvent(pattern, nearStepOne));
}

} // namespace
} // namespace nolk::runtime
