/*
 * Exercises saving a pattern engine to a juce::var tree and loading it back, both directly and
 * through JSON text. Loading works at two levels: a document that is no object, or that mixes pads
 * of different groups in one pattern, is refused as a whole and leaves the engine untouched, while
 * a bad pattern, phrase or event is dropped on its own and its neighbours still load. Tests build
 * a document, load it into a fresh or prefilled engine and inspect the result through lookups or a
 * second save. Id counters are checked throughout, since new ids must stay clear of loaded ones.
 */
#include "SequencerTestHelpers.h"

#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace nolk::sequencer;
using nolk::sequencer::test::CountingListener;
using nolk::sequencer::test::keysOf;
using nolk::sequencer::test::parseJson;
using nolk::sequencer::test::toJsonText;

namespace
{
// Has no groupIndex, so the loader must derive the group from the pad: pad 0 belongs to group 0.
const char* const legacyA = R"({"patterns": [{"patternId": 1, "name": "Legacy A", "bars": 1, "signatureNumerator": 4,
    "signatureDenominator": 4, "timing": 4, "swingPercent": 50, "humanizePercent": 0, "probabilityPercent": 0,
    "padPhrases": [{"phraseId": 1, "globalPadIndex": 0, "events": [{"eventId": 1, "startTick": 0, "lengthTicks": 24,
    "velocity": 100, "nudgePercent": 0, "key": 60, "panPercent": 0, "sliceNumber": 0}]}]}],
    "nextPatternId": 2, "nextPhraseId": 2, "nextEventId": 2})";

// Pads 0 and 16 fall into groups 0 and 1, as a group spans 16 pads. No single groupIndex fits both
// phrases, which is why this document is refused.
const char* const legacyMixed = R"({"patterns": [{"patternId": 1, "name": "Legacy Mixed", "bars": 1, "signatureNumerator": 4,
    "signatureDenominator": 4, "timing": 4, "swingPercent": 50, "humanizePercent": 0, "probabilityPercent": 0,
    "padPhrases": [{"phraseId": 1, "globalPadIndex": 0, "events": [{"eventId": 1, "startTick": 0, "lengthTicks": 24,
    "velocity": 100, "nudgePercent": 0, "key": 60, "panPercent": 0, "sliceNumber": 0}]},
    {"phraseId": 2, "globalPadIndex": 16, "events": [{"eventId": 2, "startTick": 0, "lengthTicks": 24,
    "velocity": 100, "nudgePercent": 0, "key": 60, "panPercent": 0, "sliceNumber": 0}]}]}],
    "nextPatternId": 2, "nextPhraseId": 3, "nextEventId": 3})";

// An engine with a bit of everything: groups, settings, probabilities, an empty phrase that
// only carries a probability, and events with every field set.
void fillRichEngine(SequencerPatternEngine& engine)
{
    const auto first = engine.createPattern(0, "Groove");
    const auto second = engine.createPattern(3, "Fill");
    // With no phrase to derive a group from, group 7 survives a round trip only if groupIndex
    // itself is saved and read.
    engine.createPattern(7, "");
    // A failing ASSERT_* returns from this helper alone, which therefore has to return void; the
    // calling test carries on with a partly filled engine.
    ASSERT_TRUE(engine.setPatternSignature(second, 7, 8));
    ASSERT_TRUE(engine.setPatternTiming(second, TimingDivision::EighthTriplet));
    ASSERT_TRUE(engine.setPatternSwingPercent(first, 66));
    ASSERT_TRUE(engine.setPatternHumanizePercent(first, 12));
    ASSERT_TRUE(engine.setPatternProbabilityPercent(second, 80));

    PadEventDefaults odd;
    odd.velocity = 1;
    odd.key = 127;
    odd.lengthTicks = 5;
    odd.nudgePercent = -30;
    odd.panPercent = -100;
    odd.sliceNumber = 64;
    // Added before the event at tick 0 on purpose: the phrase must put its events in time order,
    // so this one ends up at index 1. Pad 2 also gets its phrase before pad 0 does.
    ASSERT_NE(engine.addEvent(first, 2, 700, odd), 0u);
    ASSERT_NE(engine.addEvent(first, 2, 0, PadEventDefaults {}), 0u);
    ASSERT_NE(engine.addEvent(first, 0, 96, PadEventDefaults {}), 0u);
    // Pad 50 lies in group 3 (50 / 16 = 3), the group this pattern was created in.
    ASSERT_NE(engine.addEvent(second, 50, 600, PadEventDefaults {}), 0u);
    // Pad 55 has no events, so this call has to create a phrase that holds nothing but the
    // probability. Such a phrase must survive saving, unlike an empty one without a probability.
    ASSERT_TRUE(engine.setPadPhraseProbabilityPercent(second, 55, 40));
    ASSERT_TRUE(engine.setPadPhraseProbabilityPercent(first, 0, 10));
    const auto removed = engine.addEvent(first, 5, 0, PadEventDefaults {});
    ASSERT_TRUE(engine.removeEvent(first, removed)); // counters run ahead of the ids in use
}

TEST(PatternEngineJsonTest, WritesKeysInOrderWithIdsAndTicksAsDoubles)
{
    SequencerPatternEngine engine;
    fillRichEngine(engine);
    const auto saved = engine.saveToVar();

    // Compares names and order together, so a reordered, added or renamed key fails here even if
    // loading would still cope with it.
    EXPECT_EQ(keysOf(saved), (std::vector<std::string> { "patterns", "nextPatternId", "nextPhraseId", "nextEventId" }));
    const auto& pattern = saved["patterns"][0];
    EXPECT_EQ(keysOf(pattern), (std::vector<std::string> { "patternId", "groupIndex", "name", "bars", "signatureNumerator",
                                                          "signatureDenominator", "timing", "swingPercent",
                                                          "humanizePercent", "probabilityPercent", "padPhrases" }));
    const auto& phrase = pattern["padPhrases"][0];
    EXPECT_EQ(keysOf(phrase), (std::vector<std::string> { "phraseId", "globalPadIndex", "probabilityPercent", "events" }));
    const auto& event = phrase["events"][0];
    EXPECT_EQ(keysOf(event), (std::vector<std::string> { "eventId", "startTick", "lengthTicks", "velocity", "nudgePercent",
                                                        "key", "panPercent", "sliceNumber" }));

    // Counters share the number format of the ids they will become, and a double holds whole
    // numbers exactly up to 2^53.
    for (const auto* key : { "nextPatternId", "nextPhraseId", "nextEventId" })
        EXPECT_TRUE(saved[key].isDouble()) << key;
    EXPECT_TRUE(pattern["patternId"].isDouble());
    EXPECT_TRUE(pattern["groupIndex"].isInt());
    EXPECT_TRUE(pattern["bars"].isInt());
    EXPECT_TRUE(phrase["phraseId"].isDouble());
    EXPECT_TRUE(phrase["globalPadIndex"].isInt());
    EXPECT_TRUE(event["eventId"].isDouble());
    EXPECT_TRUE(event["startTick"].isDouble());
    EXPECT_TRUE(event["lengthTicks"].isDouble());
    // Must stay an int: the loader treats a floating-point velocity as missing, so saving 100.0
    // would come back as the default 127.
    EXPECT_TRUE(event["velocity"].isInt());
    // Shows two orders at once. Phrases keep their creation order, so index 0 is pad 2 and not pad
    // 0; events are sorted by start, so the one at tick 700 follows the one at tick 0.
    EXPECT_EQ(static_cast<int>(saved["patterns"][0]["padPhrases"][0]["events"][1]["nudgePercent"]), -30);
}

TEST(PatternEngineJsonTest, SaveLoadSaveGivesTheSameObject)
{
    SequencerPatternEngine original;
    fillRichEngine(original);
    // Comparing the text covers key order and number format too, not just the values.
    const auto firstText = toJsonText(original.saveToVar());

    // Through the text form too, as the project stores it.
    SequencerPatternEngine loaded;
    CountingListener listener { loaded };
    loaded.setListener(&listener);
    ASSERT_TRUE(loaded.loadFromVar(parseJson(firstText.toRawUTF8())));
    // A load is reported as one change, however many patterns, phrases and events it brings in;
    // the revision below likewise moves by a single step.
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(loaded.getRevision(), 1u);
    EXPECT_EQ(toJsonText(loaded.saveToVar()), firstText);

    ASSERT_EQ(loaded.getPatternCount(), original.getPatternCount());
    for (int index = 0; index < original.getPatternCount(); ++index)
    {
        const auto id = original.getPatternIdAt(index);
        // Fatal, because the lookups on the next line are dereferenced with this id.
        ASSERT_EQ(loaded.getPatternIdAt(index), id);
        EXPECT_EQ(*loaded.findPattern(id), *original.findPattern(id));
    }

    // Loads the var tree as saved, without the detour through text, so a difference between the
    // two routes would show up.
    SequencerPatternEngine again;
    ASSERT_TRUE(again.loadFromVar(loaded.saveToVar()));
    EXPECT_EQ(toJsonText(again.saveToVar()), firstText);

    // New ids continue after the saved counters.
    EXPECT_EQ(loaded.createPattern("Next"), original.createPattern("Next"));
}

TEST(PatternEngineJsonTest, LegacySingleGroupDocumentLoads)
{
    SequencerPatternEngine engine;
    ASSERT_TRUE(engine.loadFromVar(parseJson(legacyA)));
    ASSERT_EQ(engine.getPatternCount(), 1);
    const auto* pattern = engine.findPattern(1);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->name, "Legacy A");
    EXPECT_EQ(pattern->groupIndex, 0);
    EXPECT_EQ(pattern->bars, 1);
    // The size checks are fatal because the lines after them index into the vectors.
    ASSERT_EQ(pattern->padPhrases.size(), 1u);
    EXPECT_EQ(pattern->padPhrases[0].phraseId, 1u);
    EXPECT_EQ(pattern->padPhrases[0].globalPadIndex, 0);
    ASSERT_EQ(pattern->padPhrases[0].events.size(), 1u);
    // PadEvent fields run in the order id, start, length, velocity, nudge, key, pan, slice; the
    // other PadEvent literals in these tests read the same way.
    EXPECT_EQ(pattern->padPhrases[0].events[0], (PadEvent { 1, 0, 24, 100, 0, 60, 0, 0 }));

    const auto saved = engine.saveToVar();
    // The stored counters agree with highest id + 1, so both sources give 2 here.
    EXPECT_EQ(static_cast<double>(saved["nextPatternId"]), 2.0);
    EXPECT_EQ(static_cast<double>(saved["nextPhraseId"]), 2.0);
    EXPECT_EQ(static_cast<double>(saved["nextEventId"]), 2.0);
}

TEST(PatternEngineJsonTest, RefusedLoadsLeaveTheEngineAsItWas)
{
    // Group 1 covers pads 16 to 31, so pad 0 contradicts the explicit groupIndex.
    const auto foreignPhrase = R"({"patterns": [{"patternId": 4, "groupIndex": 1,
        "padPhrases": [{"phraseId": 1, "globalPadIndex": 0}]}]})";
    // Pad 3 gives group 0 and pad 40 gives group 2. The second phrase has no events and would be
    // skipped in an otherwise good document, yet it still counts for the group check.
    const auto foreignEmptyPhrase = R"({"patterns": [{"patternId": 4,
        "padPhrases": [{"phraseId": 1, "globalPadIndex": 3, "events": [{"eventId": 1}]},
                       {"phraseId": 2, "globalPadIndex": 40, "events": []}]}]})";

    // Covers both causes of refusal: three documents with pads from a foreign group, then three
    // values that are not objects at all.
    const std::vector<std::pair<const char*, juce::var>> refused = {
        { "Legacy Mixed", parseJson(legacyMixed) },
        { "explicit group 1 with a pad of group 0", parseJson(foreignPhrase) },
        { "foreign phrase without events", parseJson(foreignEmptyPhrase) },
        { "array", parseJson("[]") },
        { "text", juce::var("PatternEngine") },
        { "void", juce::var() },
    };
    for (const auto& [name, document] : refused)
    {
        SCOPED_TRACE(name);
        SequencerPatternEngine engine;
        fillRichEngine(engine);
        CountingListener listener { engine };
        // Attached after the engine is filled, so calls counts nothing but what the load causes.
        engine.setListener(&listener);
        // The engine holds real content at this point; a loader that cleared its state before
        // checking the document would change this text.
        const auto before = toJsonText(engine.saveToVar());
        const auto revision = engine.getRevision();

        EXPECT_FALSE(engine.loadFromVar(document));
        EXPECT_EQ(toJsonText(engine.saveToVar()), before);
        EXPECT_EQ(engine.getRevision(), revision);
        EXPECT_EQ(listener.calls, 0);
    }
}

// One pattern document per case, with what the loaded engine must then show.
TEST(PatternEngineJsonTest, LoadsDocumentVariations)
{
    struct Case
    {
        const char* name;
        const char* document;
        // Receives the engine after a load that returned true, so a check deals with what was
        // kept, dropped or defaulted.
        std::function<void(const SequencerPatternEngine&)> check;
    };
    // The explicit return type hands back a reference into the engine instead of a copy. at()
    // throws if the phrase or event is absent, which fails the test rather than reading out of
    // bounds.
    const auto firstEvent = [](const SequencerPatternEngine& e) -> const PadEvent& {
        return e.findPattern(e.getPatternIdAt(0))->padPhrases.at(0).events.at(0);
    };
    const auto eventCount = [](const SequencerPatternEngine& e) {
        std::size_t count = 0;
        for (const auto& phrase : e.findPattern(e.getPatternIdAt(0))->padPhrases)
            count += phrase.events.size();
        return count;
    };
    // Reads the counter out of a fresh save, so the value checked is the one that would be stored.
    const auto counter = [](const SequencerPatternEngine& e, const char* key) {
        return static_cast<double>(e.saveToVar()[key]);
    };

    // Where groupIndex is out of range or not a number, the group comes from the pad divided by
    // 16: pad 20 gives group 1 and pad 100 gives group 6, whatever the 9 or the "2" in the
    // document says.
    const Case cases[] = {
        { "empty object", "{}", [](const auto& e) { EXPECT_EQ(e.getPatternCount(), 0); } },
        { "patterns not an array", R"({"patterns": {"patternId": 1}})", [](const auto& e) { EXPECT_EQ(e.getPatternCount(), 0); } },
        { "group taken from the phrases when out of range", R"({"patterns": [{"patternId": 1, "groupIndex": 9,
            "padPhrases": [{"phraseId": 1, "globalPadIndex": 20, "events": [{"eventId": 1}]}]}]})",
          [](const auto& e) { EXPECT_EQ(e.findPattern(1)->groupIndex, 1); } },
        { "group as text counts as missing", R"({"patterns": [{"patternId": 1, "groupIndex": "2",
            "padPhrases": [{"phraseId": 1, "globalPadIndex": 100, "events": [{"eventId": 1}]}]}]})",
          [](const auto& e) { EXPECT_EQ(e.findPattern(1)->groupIndex, 6); } },
        { "no group and no phrase lands in group 0", R"({"patterns": [{"patternId": 1}]})",
          [](const auto& e) {
              ASSERT_EQ(e.getPatternCount(), 1);
              EXPECT_EQ(e.findPattern(1)->groupIndex, 0);
              // Absent bars default to 2, which for 4/4 makes a pattern of 768 ticks.
              EXPECT_EQ(e.findPattern(1)->bars, 2);
              EXPECT_EQ(e.findPattern(1)->name, "");
          } },
        { "number as name", R"({"patterns": [{"patternId": 1, "name": 42}]})",
          [](const auto& e) { EXPECT_EQ(e.findPattern(1)->name, "42"); } },
        { "bars raised to the signature minimum", R"({"patterns": [{"patternId": 1, "bars": 1, "signatureNumerator": 7, "signatureDenominator": 8}]})",
          [](const auto& e) { EXPECT_EQ(e.findPattern(1)->bars, 2); } },
        { "patterns failing their checks are skipped, others load", R"({"patterns": [
            {"patternId": 1, "bars": 0}, {"patternId": 2, "bars": 65}, {"patternId": 3, "signatureNumerator": 4, "signatureDenominator": 8},
            {"patternId": 4, "timing": 9}, {"patternId": 5, "swingPercent": 49}, {"patternId": 6, "swingPercent": 76},
            {"patternId": 7, "humanizePercent": 100}, {"patternId": 8, "probabilityPercent": -1}, {"patternId": 0},
            {"name": "no id"}, {"patternId": 9, "bars": 2.0}, {"patternId": -3}, 17, "text", null, [],
            {"patternId": 10, "bars": 64, "timing": 8, "swingPercent": 75, "humanizePercent": 99, "probabilityPercent": 99}]})",
          [](const auto& e) {
              // The rejected values sit just outside the limits and pattern 10 sits on them: bars
              // 0 and 65 fail but 64 loads, swing 49 and 76 fail but 75 loads, humanize 100 fails
              // but 99 loads, timing 9 fails but 8 loads. Entries that are no objects are passed
              // over without stopping the load.
              ASSERT_EQ(e.getPatternCount(), 2);
              EXPECT_EQ(e.getPatternIdAt(0), 9u); // 2.0 is no 32-bit integer: the default 2 bars
              EXPECT_EQ(e.getPatternIdAt(1), 10u);
          } },
        { "events outside the pattern are dropped or clipped", R"({"patterns": [{"patternId": 1, "padPhrases": [{"phraseId": 1,
            "globalPadIndex": 0, "events": [{"eventId": 1, "startTick": 800}, {"eventId": 2, "startTick": 700, "lengthTicks": 100},
            {"eventId": 3, "startTick": 96}, {"eventId": 4, "startTick": -1}, {"eventId": 5, "startTick": 768},
            {"eventId": 6, "startTick": 10, "lengthTicks": 0}, {"eventId": 7, "startTick": 10.9, "lengthTicks": 30.5}]}]}]})",
          [](const auto& e) {
              const auto& events = e.findPattern(1)->padPhrases.at(0).events;
              // The pattern ends at tick 768, so starts at 768 and 800 are out, as are the start
              // at -1 and the length 0. Three of the seven events remain, in order of start and
              // not of id.
              ASSERT_EQ(events.size(), 3u);
              // Fractions are cut off, not rounded: start 10.9 becomes 10 and length 30.5 becomes
              // 30.
              EXPECT_EQ(events[0], (PadEvent { 7, 10, 30, 127, 0, 60, 0, 0 }));
              EXPECT_EQ(events[1], (PadEvent { 3, 96, 24, 127, 0, 60, 0, 0 })); // one step by default
              // Clipped at the pattern end: 768 - 700 leaves 68 of the 100 ticks.
              EXPECT_EQ(events[2], (PadEvent { 2, 700, 68, 127, 0, 60, 0, 0 }));
          } },
        { "default length is one step of the pattern's grid", R"({"patterns": [{"patternId": 1, "timing": 0,
            "padPhrases": [{"phraseId": 1, "globalPadIndex": 0, "events": [{"eventId": 1}]}]}]})",
          [&](const auto& e) { EXPECT_EQ(firstEvent(e).lengthTicks, 96); } },
        { "a floating-point velocity counts as missing, a floating-point id counts", R"({"patterns": [{"patternId": 1,
            "padPhrases": [{"phraseId": 1, "globalPadIndex": 0, "events": [{"eventId": 5.0, "velocity": 100.0}]}]}]})",
          [&](const auto& e) {
              EXPECT_EQ(firstEvent(e).eventId, 5u);
              EXPECT_EQ(firstEvent(e).velocity, 127);
          } },
        { "event values out of range drop the event", R"({"patterns": [{"patternId": 1, "padPhrases": [{"phraseId": 1,
            "globalPadIndex": 0, "events": [{"eventId": 1, "velocity": 0}, {"eventId": 2, "velocity": 128},
            {"eventId": 3, "nudgePercent": -31}, {"eventId": 4, "key": 128}, {"eventId": 5, "panPercent": 101},
            {"eventId": 6, "sliceNumber": 65}, {"eventId": 7, "velocity": 383}, {"eventId": 8, "key": -1},
            {"eventId": 9, "velocity": 1, "nudgePercent": 30, "key": 0, "panPercent": -100, "sliceNumber": 64}, 3, null]}]}]})",
          [&](const auto& e) {
              // Velocity 383 is there to catch narrowing before the range check: cut down to 8
              // bits it would be 383 - 256 = 127 and look valid.
              ASSERT_EQ(eventCount(e), 1u);
              // Velocity 1, nudge 30, key 0, pan -100 and slice 64 all sit on a limit, so this
              // event proves that the ends of the ranges are included.
              EXPECT_EQ(firstEvent(e), (PadEvent { 9, 0, 24, 1, 30, 0, -100, 64 }));
          } },
        { "phrases failing their checks are skipped", R"({"patterns": [{"patternId": 1, "padPhrases": [
            {"phraseId": 0, "globalPadIndex": 0, "events": [{"eventId": 1}]},
            {"phraseId": 2, "globalPadIndex": 128, "events": [{"eventId": 2}]},
            {"phraseId": 3, "globalPadIndex": "4", "events": [{"eventId": 3}]},
            {"phraseId": 4, "events": [{"eventId": 4}]},
            {"phraseId": 5, "globalPadIndex": 1, "probabilityPercent": 100, "events": [{"eventId": 5}]},
            {"phraseId": 6, "globalPadIndex": 2, "events": []},
            {"phraseId": 7, "globalPadIndex": 3, "probabilityPercent": 40},
            {"phraseId": 8, "globalPadIndex": 4, "events": [{"eventId": 8}]}]}]})",
          [&](const auto& e) {
              const auto& phrases = e.findPattern(1)->padPhrases;
              // Phrase 6 goes because it has neither events nor a probability, while phrase 7
              // stays for its probability of 40. Phrase 5 has a valid event but is lost with its
              // probability of 100, which is out of range.
              ASSERT_EQ(phrases.size(), 2u);
              EXPECT_EQ(phrases[0].phraseId, 7u);
              EXPECT_TRUE(phrases[0].events.empty());
              EXPECT_EQ(phrases[0].probabilityPercent, 40);
              EXPECT_EQ(phrases[1].phraseId, 8u);
              // Highest loaded phrase id 8, plus 1, as the document stores no counter.
              EXPECT_EQ(counter(e, "nextPhraseId"), 9.0);
              EXPECT_EQ(counter(e, "nextEventId"), 9.0); // dropped events do not raise the counter
          } },
        { "events are sorted on load", R"({"patterns": [{"patternId": 1, "padPhrases": [{"phraseId": 1, "globalPadIndex": 0,
            "events": [{"eventId": 9, "startTick": 48}, {"eventId": 3, "startTick": 48}, {"eventId": 4, "startTick": 0}]}]}]})",
          [](const auto& e) {
              const auto& events = e.findPattern(1)->padPhrases.at(0).events;
              ASSERT_EQ(events.size(), 3u);
              EXPECT_EQ(events[0].eventId, 4u);
              // Ids 3 and 9 both start at tick 48; the lower id goes first, which keeps the order
              // the same from one load to the next.
              EXPECT_EQ(events[1].eventId, 3u);
              EXPECT_EQ(events[2].eventId, 9u);
          } },
        { "counter below the highest id", R"({"patterns": [{"patternId": 1, "padPhrases": [{"phraseId": 1, "globalPadIndex": 0,
            "events": [{"eventId": 7}]}]}], "nextEventId": 1})",
          [&](const auto& e) { EXPECT_EQ(counter(e, "nextEventId"), 8.0); } },
        { "counter above the highest id", R"({"patterns": [{"patternId": 1, "padPhrases": [{"phraseId": 1, "globalPadIndex": 0,
            "events": [{"eventId": 7}]}]}], "nextEventId": 20})",
          [&](const auto& e) { EXPECT_EQ(counter(e, "nextEventId"), 20.0); } },
        { "missing counters without content", R"({"patterns": []})",
          [&](const auto& e) {
              // With nothing loaded the highest id counts as 0, so counters begin at 1 and 0 stays
              // free to mean "no id".
              EXPECT_EQ(counter(e, "nextPatternId"), 1.0);
              EXPECT_EQ(counter(e, "nextPhraseId"), 1.0);
              EXPECT_EQ(counter(e, "nextEventId"), 1.0);
          } },
        { "duplicate ids load unchanged", R"({"patterns": [{"patternId": 3}, {"patternId": 3, "name": "twin"}]})",
          [](const auto& e) {
              EXPECT_EQ(e.getPatternCount(), 2);
              EXPECT_EQ(e.getPatternIdAt(1), 3u);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps patterns and counters of one document from leaking into the
        // next.
        SequencerPatternEngine engine;
        ASSERT_TRUE(engine.loadFromVar(parseJson(c.document)));
        // A fatal assertion inside a check leaves only that lambda, so the remaining cases still
        // run.
        c.check(engine);
    }
}

TEST(PatternEngineJsonTest, LoadKeepsTheFirst8192EventsOfAPattern)
{
    // 8193 valid events over two phrases; the last one in document order is dropped.
    juce::Array<juce::var> firstEvents, secondEvents;
    for (int index = 0; index < 8193; ++index)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty("eventId", index + 1);
        // Starts repeat after 1024 steps, the highest being 1023 * 24 = 24552. With the default
        // length of 24 that event ends at 24576, exactly the end of 64 bars of 384 ticks, so no
        // event is lost or clipped for its position.
        event->setProperty("startTick", (index % 1024) * 24);
        (index < 5000 ? firstEvents : secondEvents).add(juce::var(event));
    }
    auto makePhrase = [](int id, int pad, juce::Array<juce::var> events) {
        auto* phrase = new juce::DynamicObject();
        phrase->setProperty("phraseId", id);
        phrase->setProperty("globalPadIndex", pad);
        phrase->setProperty("events", std::move(events));
        return juce::var(phrase);
    };
    auto* pattern = new juce::DynamicObject();
    pattern->setProperty("patternId", 1);
    // Needed to make room for the starts above; with the default 2 bars, events from tick 768 on
    // would be dropped and the limit would not be reached.
    pattern->setProperty("bars", 64);
    // Pads 0 and 1 share group 0; pads from two groups would have the whole document refused.
    pattern->setProperty("padPhrases", juce::Array<juce::var> { makePhrase(1, 0, firstEvents), makePhrase(2, 1, secondEvents) });
    auto* root = new juce::DynamicObject();
    root->setProperty("patterns", juce::Array<juce::var> { juce::var(pattern) });

    SequencerPatternEngine engine;
    ASSERT_TRUE(engine.loadFromVar(juce::var(root)));
    const auto& phrases = engine.findPattern(1)->padPhrases;
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].events.size(), 5000u);
    // The limit is shared by the phrases of a pattern: 8192 - 5000 leaves 3192 places here.
    EXPECT_EQ(phrases[1].events.size(), 3192u);
    // This event starts at tick 0, since 8192 % 1024 is 0. Its absence shows that the limit
    // follows document order and is applied before sorting by time.
    EXPECT_FALSE(engine.findEvent(1, 8193));
    EXPECT_TRUE(engine.findEvent(1, 8192));
    EXPECT_EQ(engine.addEvent(1, 2, 0, PadEventDefaults {}), 0u); // full, as the editors would leave it
}

// Hostile numbers in each numeric member of a document that otherwise holds one valid
// pattern, phrase and event: the record is dropped or the default is taken, and the counters
// stay above the ids in use.
TEST(PatternEngineJsonTest, HostileNumbersNeitherLoadNorWrapCounters)
{
    // The three forms of -1 differ in type: a 32-bit int, a double and a 64-bit int. Members read
    // as 32-bit integers see a real -1 in the first and a missing value in the other two.
    const std::vector<std::pair<const char*, juce::var>> hostileValues = {
        { "-1", -1 },
        { "-1.0", -1.0 },
        { "1e300", 1e300 },
        { "-1e300", -1e300 },
        { "infinity", std::numeric_limits<double>::infinity() },
        { "NaN", std::numeric_limits<double>::quiet_NaN() },
        { "18446744073709551615 (int64 -1)", juce::var(static_cast<juce::int64>(-1)) },
        { "int64 max", juce::var(std::numeric_limits<juce::int64>::max()) },
        { "2^53 + 2", static_cast<double>(std::int64_t { 1 } << 53) + 2.0 },
    };

    struct Member
    {
        const char* level; // "root", "pattern", "phrase" or "event"
        const char* key;
        // What must hold after loading the document with a hostile value there.
        std::function<void(const SequencerPatternEngine&)> check;
    };
    const auto patternSkipped = [](const SequencerPatternEngine& e) { EXPECT_EQ(e.getPatternCount(), 0); };
    const auto phraseSkipped = [](const SequencerPatternEngine& e) { EXPECT_EQ(e.getPadPhraseCount(5), 0); };
    // Same check as phraseSkipped, because dropping the sole event leaves a phrase without events
    // or probability, and such a phrase is not kept.
    const auto eventDropped = [](const SequencerPatternEngine& e) { EXPECT_EQ(e.getPadPhraseCount(5), 0); };
    const auto eventDefaulted = [](const char* key, int expected) {
        // Captures by value, as the returned lambda outlives this call; key points to a string
        // literal and so stays valid.
        return [key, expected](const SequencerPatternEngine& e) {
            const auto saved = e.saveToVar();
            EXPECT_EQ(static_cast<int>(saved["patterns"][0]["padPhrases"][0]["events"][0][key]), expected);
        };
    };
    // The ids in the document are 5, 6 and 7, so an unusable stored counter has to give way to 6,
    // 7 and 8.
    const auto countersAboveIds = [](const SequencerPatternEngine& e) {
        const auto saved = e.saveToVar();
        EXPECT_EQ(static_cast<double>(saved["nextPatternId"]), 6.0);
        EXPECT_EQ(static_cast<double>(saved["nextPhraseId"]), 7.0);
        EXPECT_EQ(static_cast<double>(saved["nextEventId"]), 8.0);
    };
    const Member members[] = {
        { "root", "nextPatternId", countersAboveIds },
        { "root", "nextPhraseId", countersAboveIds },
        { "root", "nextEventId", countersAboveIds },
        { "pattern", "patternId", patternSkipped },
        { "pattern", "bars", [](const auto& e) { EXPECT_EQ(e.findPattern(5)->bars, 2); } }, // int64: default; int -1: skipped
        { "phrase", "phraseId", phraseSkipped },
        { "phrase", "globalPadIndex", phraseSkipped },
        { "event", "eventId", eventDropped },
        { "event", "startTick", eventDropped },
        { "event", "lengthTicks", eventDropped },
        { "event", "velocity", eventDefaulted("velocity", 127) },
        { "event", "key", eventDefaulted("key", 60) },
    };

    for (const auto& member : members)
    {
        for (const auto& [valueName, value] : hostileValues)
        {
            SCOPED_TRACE(std::string(member.key) + " = " + valueName);
            // Parsed anew for each pair of member and value, because the tree is altered in place
            // below.
            auto document = parseJson(R"({"patterns": [{"patternId": 5, "padPhrases": [{"phraseId": 6, "globalPadIndex": 0,
                "events": [{"eventId": 7, "startTick": 0, "lengthTicks": 24, "velocity": 100, "key": 60}]}]}]})");
            // The vars share these reference-counted objects, so writing through the references
            // changes the document itself, which must outlive them.
            auto& pattern = *document["patterns"][0].getDynamicObject();
            auto& phrase = *pattern.getProperty("padPhrases")[0].getDynamicObject();
            auto& event = *phrase.getProperty("events")[0].getDynamicObject();
            // Held as std::string so that == compares the characters; on two const char* it would
            // compare addresses.
            const std::string level = member.level;
            auto& target = level == "root" ? *document.getDynamicObject()
                         : level == "pattern" ? pattern
                         : level == "phrase" ? phrase
                                             : event;
            // Set on the tree rather than written into the text, since JSON has no notation for
            // NaN or infinity.
            target.setProperty(member.key, value);

            SequencerPatternEngine engine;
            ASSERT_TRUE(engine.loadFromVar(document));

            // True for the 32-bit -1 alone, as isInt() is false for the double and 64-bit forms.
            // globalPadIndex needs no entry here: it has no default, so its phrase is skipped
            // either way.
            const bool negativeIntegerOutOfRange = value.isInt() && (std::string(member.key) == "velocity" || std::string(member.key) == "key"
                                                                     || std::string(member.key) == "bars");
            if (negativeIntegerOutOfRange)
            {
                // A 32-bit -1 is a real integer: out of range, so the record goes instead.
                if (std::string(member.key) == "bars")
                    EXPECT_EQ(engine.getPatternCount(), 0);
                else
                    EXPECT_EQ(engine.getPadPhraseCount(5), 0);
                // The member's own check expects the default value and would fail on a record that
                // is gone.
                continue;
            }

            member.check(engine);

            // Whatever was loaded, new ids never collide with loaded ones.
            const auto saved = engine.saveToVar();
            EXPECT_GE(static_cast<double>(saved["nextPatternId"]), 1.0);
            // If patternId was the hostile member, pattern 5 was skipped and the counter may begin
            // at 1 again; otherwise it must be past 5.
            if (engine.hasPattern(5))
            {
                EXPECT_GE(static_cast<double>(saved["nextPatternId"]), 6.0);
            }
        }
    }
}
} // namespace
