// The pattern drag description: the notes text both ways and the reader's refusals and
// clamps, read back as the song timeline reads a drop.
#include "desktop/patterns/PatternDragFormat.h"

#include "sequencer/Pattern.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::test
{
namespace
{
using desktop::PatternPreviewNote;

// Builds pattern 7 from (pad, start tick, length) tuples. Events of the same pad share one phrase,
// and phrases stand in the order in which their pads are first named, not in pad or time order;
// the order expected of the notes below rests on this.
sequencer::Pattern patternWithEvents(std::initializer_list<std::tuple<int, std::int64_t, std::int64_t>> events)
{
    sequencer::Pattern pattern;
    pattern.patternId = 7;
    for (const auto& [pad, start, length] : events)
    {
        auto phrase = std::find_if(pattern.padPhrases.begin(), pattern.padPhrases.end(),
                                   [pad = pad](const auto& p) { return p.globalPadIndex == pad; });
        // push_back may move the phrases and leaves the end iterator unusable, so the iterator is
        // fetched again before the new phrase gets its pad index.
        if (phrase == pattern.padPhrases.end())
        {
            pattern.padPhrases.push_back({});
            phrase = std::prev(pattern.padPhrases.end());
            phrase->globalPadIndex = static_cast<std::uint8_t>(pad);
        }
        sequencer::PadEvent event;
        // Ids count from 1 within each phrase, so events of different pads can carry the same id.
        event.eventId = static_cast<std::uint64_t>(phrase->events.size() + 1);
        event.startTick = start;
        event.lengthTicks = length;
        phrase->events.push_back(event);
    }
    return pattern;
}

// Covers both directions of the notes text: each note is start tick, length and lane joined by
// commas, with semicolons between notes and none after the last. No notes at all give an empty
// text.
TEST(PatternDragFormatTest, NotesTextIsWrittenAndReadByTheTable)
{
    EXPECT_EQ(desktop::encodePatternPreviewNotes(std::vector<PatternPreviewNote> { { 0, 96, 0 }, { 96, 96, 2 } }),
              "0,96,0;96,96,2");
    EXPECT_EQ(desktop::encodePatternPreviewNotes(std::vector<PatternPreviewNote> {}), "");

    struct Case
    {
        const char* text;
        std::vector<PatternPreviewNote> notes;
    };
    // The first row mixes good and bad entries: the empty one is passed over, 96,0,1 has no
    // length, 5,10,20 keeps its ticks but has its lane clamped from 20 to 15, and 1,2 lacks a
    // field. One bad entry therefore never costs the notes around it.
    const Case cases[] {
        { "0,96,3;;96,0,1;5,10,20;1,2", { { 0, 96, 3 }, { 5, 10, 15 } } },
        { "", {} },
        { ";;;", {} },
        { "-40,12,-3", { { -40, 12, 0 } } },        // a negative tick is kept, the lane clamped
        { "1,2,3,4;7,8,9", { { 7, 8, 9 } } },       // four fields are skipped
        { " 3x,5,1", { { 3, 5, 1 } } },             // lenient integers stop at the first non-digit
        { "0,-5,1;0,abc,1", {} },                   // no length: skipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::decodePatternPreviewNotes(c.text), c.notes) << c.text;
}

// Notes follow the pattern's phrases rather than time, and the lane is the pad's place within its
// group of 16, so pad 16 lands on lane 0 and pad 3 on lane 3.
TEST(PatternDragFormatTest, PatternNotesKeepPhraseOrderLaneWithinGroupAndDropZeroLengths)
{
    // Phrases arise for pads 0, 16 and 3 in that order, which is why the note at tick 48 is
    // expected before the one at tick 12. Pad 16's second event has length 0 and must vanish from
    // both the list and the text.
    const auto pattern = patternWithEvents({ { 0, 0, 96 }, { 16, 48, 24 }, { 16, 96, 0 }, { 3, 12, 6 } });
    EXPECT_EQ(desktop::patternPreviewNotesForPattern(pattern),
              (std::vector<PatternPreviewNote> { { 0, 96, 0 }, { 48, 24, 0 }, { 12, 6, 3 } }));
    EXPECT_EQ(desktop::encodePatternPreviewNotes(pattern), "0,96,0;48,24,0;12,6,3");

    // A pattern whose only event has length 0 yields an empty notes text, and the reader then
    // refuses the description made from it: a pattern without an audible note cannot be dropped.
    const auto silent = patternWithEvents({ { 1, 0, 0 } });
    EXPECT_EQ(desktop::encodePatternPreviewNotes(silent), "");
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(desktop::makePatternDragDescription(silent, "SILENT")));
}

// Makes a description that the reader accepts and lets the caller alter it before it is read, so
// each case differs from a valid one only by its own change.
juce::var description(std::function<void(juce::DynamicObject&)> change)
{
    // The object is reference counted and nothing owns it until the returned var takes it. A
    // change must therefore not wrap it in a var of its own, since releasing that var would delete
    // the object.
    auto* object = new juce::DynamicObject();
    object->setProperty("type", "nolkstudio.desktop.pattern");
    object->setProperty("patternId", "12");
    object->setProperty("name", "KICK LOOP");
    object->setProperty("bars", 2);
    object->setProperty("signatureNumerator", 4);
    object->setProperty("signatureDenominator", 4);
    object->setProperty("groupIndex", 1);
    object->setProperty("notes", "0,96,0");
    change(*object);
    return juce::var(object);
}

TEST(PatternDragFormatTest, ReaderRefusesAndClampsByTheTable)
{
    struct Case
    {
        // In rows that are refused the four expected numbers are only fillers; the loop moves on
        // before comparing them.
        const char* name;
        std::function<void(juce::DynamicObject&)> change;
        bool accepted;
        int bars, numerator, denominator, group;
    };
    // The lambdas keep the key as a bare pointer, which holds because the keys passed in are
    // string literals; the value is copied.
    const auto set = [](const char* key, juce::var value) {
        return [key, value](juce::DynamicObject& object) { object.setProperty(key, value); };
    };
    const auto remove = [](const char* key) { return [key](juce::DynamicObject& object) { object.removeProperty(key); }; };
    // A signature is taken or replaced as a pair: 8 is a valid denominator beside 6 or 7, yet 9/8
    // comes back as 4/4, not 4/8. Group indices are clamped to 0..7, bars only from below, so 80
    // stays 80 while 0, -3 and a missing value become 1.
    const Case cases[] {
        { "as written", [](auto&) {}, true, 2, 4, 4, 1 },
        { "another type", set("type", "nolkstudio.desktop.sequence"), false, 0, 0, 0, 0 },
        { "id 0 as a number", set("patternId", 0), false, 0, 0, 0, 0 },
        { "id missing", remove("patternId"), false, 0, 0, 0, 0 },
        { "id not a number", set("patternId", "abc"), false, 0, 0, 0, 0 },
        { "no notes", set("notes", ""), false, 0, 0, 0, 0 },
        { "only silent notes", set("notes", "0,0,1"), false, 0, 0, 0, 0 },
        { "9/8", [](auto& o) { o.setProperty("signatureNumerator", 9); o.setProperty("signatureDenominator", 8); },
          true, 2, 4, 4, 1 },
        { "numerator 40", set("signatureNumerator", 40), true, 2, 4, 4, 1 },
        { "6/8 as text", [](auto& o) { o.setProperty("signatureNumerator", "6"); o.setProperty("signatureDenominator", "8"); },
          true, 2, 6, 8, 1 },
        { "7/8", [](auto& o) { o.setProperty("signatureNumerator", 7); o.setProperty("signatureDenominator", 8); },
          true, 2, 7, 8, 1 },
        { "group -1", set("groupIndex", -1), true, 2, 4, 4, 0 },
        { "group 12", set("groupIndex", 12), true, 2, 4, 4, 7 },
        { "bars 0", set("bars", 0), true, 1, 4, 4, 1 },
        { "bars -3", set("bars", -3), true, 1, 4, 4, 1 },
        { "bars missing", remove("bars"), true, 1, 4, 4, 1 },
        { "bars 80", set("bars", 80), true, 80, 4, 4, 1 },
    };
    for (const auto& c : cases)
    {
        const auto info = desktop::patternDragInfoFromDescription(description(c.change));
        // ASSERT rather than EXPECT, because the checks after it dereference info; a row with the
        // wrong outcome ends the whole test.
        ASSERT_EQ(info.has_value(), c.accepted) << c.name;
        if (!info)
            continue;
        // No accepted row touches the id or the name, so both must come through every clamp
        // unchanged, the id turned from text into a number.
        EXPECT_EQ(info->patternId, 12u) << c.name;
        EXPECT_EQ(info->name, "KICK LOOP") << c.name;
        EXPECT_EQ(info->bars, c.bars) << c.name;
        EXPECT_EQ(info->signatureNumerator, c.numerator) << c.name;
        EXPECT_EQ(info->signatureDenominator, c.denominator) << c.name;
        EXPECT_EQ(info->groupIndex, c.group) << c.name;
    }

    // The right type name as a bare string is not enough: the reader needs an object with
    // properties, and must refuse other values without failing on them.
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(juce::var("nolkstudio.desktop.pattern")));
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(juce::var(12)));
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(desktop::makeEmptyPatternDragDescription()));
}

// Round trip from a pattern through the writer and back through the reader, with values that
// differ from the ones patternWithEvents leaves in place.
TEST(PatternDragFormatTest, AWrittenDescriptionReadsBackWithPadsOneAndSeventeenOnLaneZero)
{
    auto pattern = patternWithEvents({ { 0, 0, 96 }, { 16, 96, 96 } });
    // This id needs 33 bits, so a writer or reader that passed it through a 32-bit integer would
    // return 0x23456789 and fail below.
    pattern.patternId = 0x123456789ULL;
    pattern.groupIndex = 1;
    pattern.bars = 4;
    pattern.signatureNumerator = 3;
    const auto written = desktop::makePatternDragDescription(pattern, "PATTERN 01");

    // Keys in the order readers expect, the id as text.
    const auto& properties = written.getDynamicObject()->getProperties();
    // The property set keeps insertion order, so comparing the names as a list checks the order in
    // which the writer sets them, not just their presence.
    std::vector<juce::String> keys;
    for (const auto& property : properties)
        keys.push_back(property.name.toString());
    EXPECT_EQ(keys, (std::vector<juce::String> { "type", "patternId", "name", "bars", "signatureNumerator",
                                                 "signatureDenominator", "groupIndex", "notes" }));
    EXPECT_TRUE(written["patternId"].isString());

    const auto info = desktop::patternDragInfoFromDescription(written);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->patternId, 0x123456789ULL);
    EXPECT_EQ(info->bars, 4);
    EXPECT_EQ(info->signatureNumerator, 3);
    EXPECT_EQ(info->groupIndex, 1);
    // Pads 0 and 16 both come back as lane 0, so the notes alone no longer tell which pad, or
    // which group, they came from.
    EXPECT_EQ(info->notes, (std::vector<PatternPreviewNote> { { 0, 96, 0 }, { 96, 96, 0 } }));
}

// Indices outside 0..7 take the colour of the nearest end: -4 gives group 0's and 99 gives group
// 7's.
TEST(PatternDragFormatTest, GroupColoursClampTheIndex)
{
    EXPECT_EQ(desktop::patternGroupColour(0), juce::Colour(42, 207, 190));
    EXPECT_EQ(desktop::patternGroupColour(-4), juce::Colour(42, 207, 190));
    EXPECT_EQ(desktop::patternGroupColour(3), juce::Colour(214, 118, 151));
    EXPECT_EQ(desktop::patternGroupColour(7), juce::Colour(190, 128, 104));
    EXPECT_EQ(desktop::patternGroupColour(99), juce::Colour(190, 128, 104));
}

} // namespace
} // namespace nolk::test
