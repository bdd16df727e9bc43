// Names of sequencer undo steps: sequences first, then created, deleted and changed patterns,
// down to single events, with the group, pad, step and bar labels.
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/controller/undo/SequencerUndoStepNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nolk::desktop
{
namespace
{
using sequencer::Pattern;
using sequencer::Sequence;

// Passes before and after maps of patterns and sequences to SequencerUndoStepNames and checks the
// name it gives to the change. Each table row starts from one state with pattern 7 and sequence 1,
// which both sides share by pointer. Edits to these go through pattern() and verse(), which swap
// in a private copy first, so a write to one side does not show on the other. The last tests cover
// a gesture with its own name and the static text formats.
sequencer::PadEvent event(std::uint64_t id, std::int64_t startTick)
{
    sequencer::PadEvent e;
    e.eventId = id;
    e.startTick = startTick;
    e.lengthTicks = 24;
    return e;
}

// "BEAT" in group A, 2 bars of 1/16 (24-tick grid), pad 1 with one event on step 1.
Pattern patternNamed(std::uint64_t id, std::uint8_t groupIndex, const juce::String& name)
{
    Pattern pattern;
    pattern.patternId = id;
    pattern.groupIndex = groupIndex;
    pattern.name = name;
    return pattern;
}

// Group and bars keep their defaults, which the expected names show as group A and 2 bars. The
// second phrase field is a pad index from 0, so 0 is PAD 01.
Pattern beat()
{
    Pattern pattern;
    pattern.patternId = 7;
    pattern.name = "Beat";
    pattern.padPhrases.push_back({ 1, 0, 0, { event(11, 0) } });
    return pattern;
}

// Bars and slot are the same for any sequence built here, and the slot refers to pattern 7. Two of
// them differ at most in number and name, which is what makes sequence 2 count as a duplicate of
// sequence 1.
Sequence sequenceNamed(std::uint8_t number, const juce::String& name)
{
    Sequence sequence;
    sequence.sequenceNumber = number;
    sequence.name = name;
    sequence.bars = 8;
    sequence.patternSlots.push_back({ 0, 7, 0 });
    return sequence;
}

struct State
{
    SequencerPatternUndoSnapshots patterns;
    SequencerSequenceUndoSnapshots sequences;
};

State baseState()
{
    return { { { 7, std::make_shared<const Pattern>(beat()) } }, { { 1, std::make_shared<const Sequence>(sequenceNamed(1, "Verse")) } } };
}

struct SequencerStepNameCase
{
    const char* change;
    std::function<void(State& before, State& after)> edit;
    const char* expected;
    bool pianoPage = false;
    const char* eventVerb = "";
};

// Pattern 7 of the state, as a copy of the state's own to change.
Pattern& pattern(State& state)
{
    auto& kept = state.patterns.at(7);
    // The base state is copied by pointer, so writing to the kept pattern would change both sides
    // and hide the difference. Each call copies again: earlier edits are carried over, but a
    // reference from an earlier call no longer reaches the state.
    auto own = std::make_shared<Pattern>(*kept);
    kept = own;
    return *own;
}

// Sequence 1 of the state, as a copy of the state's own to change.
Sequence& verse(State& state)
{
    auto& kept = state.sequences.at(1);
    auto own = std::make_shared<Sequence>(*kept);
    kept = own;
    return *own;
}

TEST(SequencerUndoStepNames, TheFirstDifferenceNamesTheStep)
{
    // Ticks turn into labels with 24 to a step and 384 to a bar, both counted from 1: tick 96 is
    // step 05, and a slot at 768 is BAR 03.
    const std::vector<SequencerStepNameCase> cases {
        { "pattern bars 3 to 6",
          [](State& b, State& a) {
              // 6 is twice 3 and the events are unchanged, yet this is not called a doubling,
              // unlike 2 to 4 below.
              pattern(b).bars = 3;
              pattern(a).bars = 6;
          },
          "Change BARS 3 to 6 for BEAT for GROUP A" },
        { "pattern doubled 4 to 8 while losing events",
          [](State& b, State& a) {
              // The before side has an extra event that after lacks, so 4 to 8 is named as a
              // change of bars and not as a doubling.
              pattern(b).bars = 4;
              pattern(b).padPhrases[0].events.push_back(event(12, 96));
              pattern(a).bars = 8;
          },
          "Change BARS 4 to 8 for BEAT for GROUP A" },
        { "pattern doubled 2 to 4 keeping its events", [](State&, State& a) { pattern(a).bars = 4; },
          "Double BEAT for GROUP A" },
        { "a new pattern", [](State&, State& a) { a.patterns.emplace(8, std::make_shared<const Pattern>(patternNamed(8, 1, "fill"))); },
          "Create FILL for GROUP B" },
        { "a new pattern and a changed sequence: sequences first",
          [](State&, State& a) {
              a.patterns.emplace(8, std::make_shared<const Pattern>(patternNamed(8, 1, "fill")));
              verse(a).bars = 16;
          },
          "Change BARS 8 to 16 for VERSE" },
        { "a sequence duplicated", [](State&, State& a) { a.sequences.emplace(2, std::make_shared<const Sequence>(sequenceNamed(2, ""))); },
          "Duplicate VERSE to SEQUENCE 2" },
        { "a sequence without a twin",
          [](State&, State& a) {
              // A different tempo is enough to stop sequence 2 matching sequence 1, so it is named
              // as created and not as a duplicate.
              auto chorus = sequenceNamed(2, "Chorus");
              chorus.tempoBpm = 128.0;
              a.sequences.emplace(2, std::make_shared<const Sequence>(chorus));
          },
          "Create CHORUS" },
        { "a slot moved to another bar", [](State&, State& a) { verse(a).patternSlots[0].startTick = 384 * 2; },
          "Move PATTERN 7 GROUP A BAR 01 to BAR 03 in VERSE" },
        { "a slot copied to another bar", [](State&, State& a) { verse(a).patternSlots.push_back({ 0, 7, 384 * 4 }); },
          "Add PATTERN 7 GROUP A BAR 05 to VERSE" },
        { "the sequence tempo", [](State&, State& a) { verse(a).tempoBpm = 92.5; },
          "Change TEMPO 120.0 to 92.5 for VERSE" },
        { "a key change on STEPS", [](State&, State& a) { pattern(a).padPhrases[0].events[0].key = 62; },
          "Change KEY C3 to D3 for GROUP A PAD 01 STEP 01" },
        { "a key change on PIANO", [](State&, State& a) { pattern(a).padPhrases[0].events[0].key = 62; },
          "Move note 01 for GROUP A PAD 01", true },
        { "a key of 0", [](State&, State& a) { pattern(a).padPhrases[0].events[0].key = 0; },
          "Change KEY C3 to C-2 for GROUP A PAD 01 STEP 01" },
        { "pan to the left", [](State&, State& a) { pattern(a).padPhrases[0].events[0].panPercent = -10; },
          "Change PAN C to L10 for GROUP A PAD 01 STEP 01" },
        { "an event moved to step 5", [](State&, State& a) { pattern(a).padPhrases[0].events[0].startTick = 96; },
          "Move step 01 to 05 for GROUP A PAD 01" },
        { "an event added while recording, the first event unchanged",
          [](State&, State& a) { pattern(a).padPhrases[0].events.push_back(event(12, 48)); },
          "Record step 03 for GROUP A PAD 01", false, "Record" },
        { "an edit while recording names the first common event",
          [](State& b, State& a) {
              // Event 12 is on both sides, so nothing was added. The velocity change is on event
              // 12 at step 03, but the Record name takes the first event the two sides share,
              // event 11 at step 01.
              pattern(b).padPhrases[0].events.push_back(event(12, 48));
              pattern(a).padPhrases[0].events.push_back(event(12, 48));
              pattern(a).padPhrases[0].events[1].velocity = 90;
          },
          "Record step 01 for GROUP A PAD 01", false, "Record" },
        { "an event added on pad 18",
          [](State&, State& a) { pattern(a).padPhrases.push_back({ 2, 17, 0, { event(12, 96) } }); },
          "Add step 05 for GROUP B PAD 02" },
        { "a phrase probability",
          [](State&, State& a) { pattern(a).padPhrases[0].probabilityPercent = 40; },
          "Change PAD PROP 0 to 40 for GROUP A PAD 01" },
        { "an unrecognised change: a new phrase id", [](State&, State& a) { pattern(a).padPhrases[0].phraseId = 99; },
          "Change STEPS for BEAT for GROUP A" },
        { "an unrecognised change on PIANO", [](State&, State& a) { pattern(a).padPhrases[0].phraseId = 99; },
          "Change PIANO for BEAT for GROUP A", true },
    };

    for (const auto& c : cases)
    {
        auto before = baseState();
        auto after = before;
        c.edit(before, after);
        // Without a pattern engine, patterns inside sequences are named by id.
        const SequencerUndoStepNames names({ nullptr, {}, c.eventVerb, c.pianoPage });
        EXPECT_EQ(names.sequencerUndoTransactionName(before.patterns, after.patterns, before.sequences, after.sequences),
                  juce::String(c.expected))
            << c.change;
    }
}

TEST(SequencerUndoStepNames, ANamedGestureKeepsItsName)
{
    auto before = baseState();
    auto after = before;
    // The pattern map now differs by a deletion, yet the gesture's name is returned unchanged.
    after.patterns.erase(7);
    const SequencerUndoStepNames names({ nullptr, "Paste steps", {}, false });
    EXPECT_EQ(names.sequencerUndoTransactionName(before.patterns, after.patterns, before.sequences, after.sequences),
              "Paste steps");
}

TEST(SequencerUndoStepNames, LabelsAndFormats)
{
    EXPECT_EQ(sequencerGroupTargetLabel(0), "GROUP A");
    // Index 17 is 16 + 1: with sixteen pads to a group, that is the second pad of group B.
    EXPECT_EQ(sequencerPadTargetLabel(17), "GROUP B PAD 02");
    EXPECT_EQ(SequencerUndoStepNames::stepNumberName(beat(), 96), "05");
    EXPECT_EQ(SequencerUndoStepNames::stepNumberName(beat(), 0), "01");
    // The octave is key / 12 - 2, so 60 gives 5 - 2 = 3 and key 0 gives -2.
    EXPECT_EQ(SequencerUndoStepNames::noteNameForKey(60), "C3");
    EXPECT_EQ(SequencerUndoStepNames::noteNameForKey(0), "C-2");
    EXPECT_EQ(SequencerUndoStepNames::panName(0), "C");
    EXPECT_EQ(SequencerUndoStepNames::panName(-10), "L10");
    EXPECT_EQ(SequencerUndoStepNames::panName(25), "R25");
    EXPECT_EQ(SequencerUndoStepNames::tempoName(120.0), "120.0");
    EXPECT_EQ(SequencerUndoStepNames::sliceName(0), "--");
    EXPECT_EQ(SequencerUndoStepNames::nudgeName(5), "+5");
    auto longer = event(1, 0);
    longer.lengthTicks = 50;
    // 50 ticks on the 24-tick grid are a little over two steps and read 2x.
    EXPECT_EQ(SequencerUndoStepNames::lengthName(beat(), longer), "2x");
}

} // namespace
} // namespace nolk::desktop
