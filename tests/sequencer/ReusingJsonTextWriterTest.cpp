// The writer that copies unchanged top-level members from its last text: every text it gives is
// the plain writer's text of the same document, whatever changed since the last one.
#include "sequencer/JsonTextWriter.h"
#include "sequencer/ReusingJsonTextWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace nolk::sequencer
{
namespace
{

// JUCE answers text it can't parse with a void var and raises nothing, so a typing slip in one of
// the JSON literals shows up later, for example as a null object where a member was expected.
juce::var parsed(const char* text)
{
    return juce::JSON::parse(juce::String(text));
}

// A document of the sequencer state's shape: a few small members and a large nested one, with
// values whose text is at the limits of the writer's forms.
juce::var stateDocument()
{
    // The raw string lets the quotes inside the second pattern's name reach the parser as escaped
    // quotes, so the writers have to escape them again. The numbers keep their kinds: 120.5
    // becomes a double, while 3 and 0 become integers.
    auto document = parsed(R"({"version": 3, "songName": "SONG", "transport": {"bpm": 120.5, "playheadTick": 0},
                      "patterns": {"items": [{"id": 1, "name": "A", "events": [{"tick": 0, "velocity": 0.5}]},
                                             {"id": 2, "name": "B\"quoted\"", "events": []}]},
                      "song": {"blocks": [], "loop": false}})");
    // Set in code because JSON text has no form for an undefined value, and so that the doubles
    // are exact: 0.1 + 0.2 needs 17 significant digits to read back the same. Positions count
    // here: later changes replace element 0 (the sum) and element 5 (the string ending in control
    // character 7).
    document.getDynamicObject()->setProperty(
        "extremes", juce::Array<juce::var> { 0.1 + 0.2, std::numeric_limits<double>::max(),
                                             std::numeric_limits<double>::denorm_min(), -0.0,
                                             static_cast<juce::int64>(std::numeric_limits<juce::int64>::min()),
                                             juce::String("bell") + juce::String::charToString(7), juce::var::undefined() });
    return document;
}

// The object a member names, to change it in place (members read as const).
juce::DynamicObject& objectOf(const juce::var& value)
{
    // There is no null check, so the value must hold an object. Vars that were copied from one
    // another share one DynamicObject, so a change made through this reference shows in each of
    // them, even those that are const.
    return *value.getDynamicObject();
}

TEST(ReusingJsonTextWriterTest, EachTextIsThePlainWritersTextOfTheSameDocument)
{
    struct Change
    {
        const char* what;
        std::function<void(juce::var&)> apply;
    };
    // The changes add up, so their order matters. The integer 121 only tests a change of type
    // because the entry before it in transport left 121.0 there, and -0.0 follows a stored 0.0
    // that it compares equal to. The entries that touch "extremes" need the document that "members
    // back" restores after everything was cleared.
    const std::vector<Change> changes {
        { "nothing", [](juce::var&) {} },
        { "a small member", [](juce::var& d) { objectOf(d["transport"]).setProperty("bpm", 121.0); } },
        { "deep inside the large member",
          [](juce::var& d) { objectOf(d["patterns"]["items"][0]["events"][0]).setProperty("velocity", 0.75); } },
        { "an int for the same double", [](juce::var& d) { objectOf(d["transport"]).setProperty("bpm", 121); } },
        { "a double zero", [](juce::var& d) { objectOf(d["transport"]).setProperty("playheadTick", 0.0); } },
        { "minus zero for zero", [](juce::var& d) { objectOf(d["transport"]).setProperty("playheadTick", -0.0); } },
        { "a member appended", [](juce::var& d) { objectOf(d).setProperty("extra", juce::var()); } },
        { "a member removed", [](juce::var& d) { objectOf(d).removeProperty("songName"); } },
        { "members in another order",
          [](juce::var& d) {
              // This takes a copy, because removing the property destroys the value that the
              // lookup refers to. Setting a name that is no longer present appends it, so
              // "version" moves from the front to the end with its value unchanged.
              const auto version = d["version"];
              objectOf(d).removeProperty("version");
              objectOf(d).setProperty("version", version);
          } },
        { "an array grown", [](juce::var& d) { d["song"]["blocks"].getArray()->add(parsed(R"({"start": 4})")); } },
        { "a string of the same length", [](juce::var& d) { objectOf(d["patterns"]["items"][1]).setProperty("name", "C"); } },
        { "an object for an array", [](juce::var& d) { objectOf(d["song"]).setProperty("blocks", parsed("{}")); } },
        { "a member renamed",
          [](juce::var& d) {
              const auto song = d["song"];
              objectOf(d).removeProperty("song");
              objectOf(d).setProperty("arrangement", song);
          } },
        { "all members gone", [](juce::var& d) { objectOf(d).clear(); } },
        { "members back", [](juce::var& d) { d = stateDocument(); } },
        { "the next double after an extreme",
          [](juce::var& d) { d["extremes"].getArray()->set(0, std::nextafter(0.1 + 0.2, 1.0)); } },
        { "a control character for another",
          [](juce::var& d) { d["extremes"].getArray()->set(5, juce::String("bell") + juce::String::charToString(8)); } },
    };

    // One writer serves the whole list, so every text after the first can draw on the text of the
    // step before it.
    ReusingJsonTextWriter writer;
    auto document = stateDocument();
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        // A fresh tree each time, as the writer asks: the last one stays as it was written.
        document = document.clone();
        change.apply(document);
        // Stops at the first mismatch, since the later steps build on this document and on the
        // text the writer now holds.
        ASSERT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));
    }
}

TEST(ReusingJsonTextWriterTest, DocumentsThatAreNoObjectOrTheLastObjectAgainAreWrittenWhole)
{
    // The second write below gets the very same top-level object, so comparing it with the last
    // one would compare the object with itself and find no difference.
    ReusingJsonTextWriter writer;
    auto document = stateDocument();
    ASSERT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));

    // Changed in place and given again: nothing of the last text may stand for it.
    objectOf(document["patterns"]["items"][0]).setProperty("name", "CHANGED");
    EXPECT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));

    // These go through the same writer one after the other, so each follows a text with no
    // top-level members to copy. NaN is among them because it is unequal even to itself.
    for (const auto& other : { parsed("[1, 2]"), juce::var(2.5), juce::var("text"), juce::var(),
                               juce::var(std::numeric_limits<double>::quiet_NaN()) })
        EXPECT_EQ(writer.write(other), writeJsonText(other, JsonLayout::multiLine));

    const auto again = stateDocument();
    EXPECT_EQ(writer.write(again), writeJsonText(again, JsonLayout::multiLine));
}

// The next document made from the last one written, sharing its parts or changing it in place:
// what the writer holds of the last one must not stand for what changed.
TEST(ReusingJsonTextWriterTest, PartsChangedInPlaceAfterTheLastWriteAreWrittenAnew)
{
    // A new top-level object over the same member values.
    const auto sharingMembersOf = [](const juce::var& last) {
        // Copying a DynamicObject copies its property list but not what the properties hold:
        // nested objects and arrays are reference counted and stay shared. A clone() would copy
        // them too, and the in-place changes below would no longer reach the last document.
        return juce::var(new juce::DynamicObject(objectOf(last)));
    };
    struct Change
    {
        const char* what;
        std::function<juce::var(const juce::var& last)> next;
    };
    const std::vector<Change> changes {
        { "a nested object shared with the last document, changed in place",
          [&](const juce::var& last) {
              auto next = sharingMembersOf(last);
              // Changes both documents at once, since they hold the same transport object. Neither
              // its address nor a comparison of the two trees can tell that 120.5 was written and
              // 99.0 is there now.
              objectOf(next["transport"]).setProperty("bpm", 99.0);
              return next;
          } },
        { "a nested array shared with the last document, grown in place",
          [&](const juce::var& last) {
              auto next = sharingMembersOf(last);
              next["song"]["blocks"].getArray()->add(parsed(R"({"start": 4})"));
              return next;
          } },
        { "an object deep in the last document changed in place, the last document given again",
          [](const juce::var& last) {
              objectOf(last["patterns"]["items"][0]["events"][0]).setProperty("velocity", 1.0);
              return last;
          } },
        { "the last document gains members after it was written, then an equal one",
          [](const juce::var& last) {
              // The text was written without these two members. The clone equals the last document
              // as it is now, not as it was written, so equality with the live tree doesn't prove
              // that the text still fits.
              objectOf(last).setProperty("extra", 1);
              objectOf(last).setProperty("more", "text");
              return last.clone();
          } },
        { "the last document loses members after it was written, then an equal one",
          [](const juce::var& last) {
              objectOf(last).removeProperty("version");
              return last.clone();
          } },
        { "an object the last document holds has a member renamed after it was written, whose value the next "
          "document holds under the name it was written as",
          [](const juce::var& last) {
              // Transport was written as bpm 120.5, playheadTick 0. Afterwards the last document
              // holds playheadTick 0, tempo 96, and the next one bpm 120.5, playheadTick 96.
              // Second place now has the value 96 in both and was written under the name
              // playheadTick, so pairing the live value with the written name would wrongly bring
              // back the text "0".
              auto& transport = objectOf(last["transport"]);
              transport.removeProperty("bpm");
              transport.setProperty("tempo", 96);
              auto next = stateDocument();
              objectOf(next["transport"]).setProperty("playheadTick", 96);
              return next;
          } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        // Each change gets its own writer and its own last document, so unlike in the first test
        // the cases don't build on each other.
        ReusingJsonTextWriter writer;
        const auto last = stateDocument();
        ASSERT_EQ(writer.write(last), writeJsonText(last, JsonLayout::multiLine));
        // Has to run after the write above: the changes are made to a tree whose text the writer
        // already holds.
        const auto next = change.next(last);
        EXPECT_EQ(writer.write(next), writeJsonText(next, JsonLayout::multiLine));
    }
}

// What each write writes anew: the parts that changed, down to the members and elements of the
// objects and arrays the top-level object holds and theirs; everything else is reused.
TEST(ReusingJsonTextWriterTest, OnlyTheChangedMembersOfTheTopObjectAndOfTheObjectsItHoldsAreWrittenAnew)
{
    struct Change
    {
        const char* what;
        std::function<void(juce::var&)> apply;
        // Paths in document order, made of member names and array indices joined by "/". An empty
        // list means that everything was reused, and a single empty path stands for the whole
        // document.
        std::vector<std::string> writtenAnew;
    };
    // These changes add up as well. A change below an element of patterns/items reports the whole
    // element, not the value deep inside it. Removing "blocks" moves "loop" and "extra" one place
    // forward, and both count as written anew although their values stayed. After the array, bpm
    // 121.0 is written again although an earlier text had it, because reuse reaches back one write
    // only.
    const std::vector<Change> changes {
        { "nothing", [](juce::var&) {}, {} },
        { "a small member", [](juce::var& d) { objectOf(d["transport"]).setProperty("bpm", 121.0); }, { "transport/bpm" } },
        { "deep inside the large member",
          [](juce::var& d) { objectOf(d["patterns"]["items"][0]["events"][0]).setProperty("velocity", 0.75); },
          { "patterns/items/0" } },
        { "two members of two objects",
          [](juce::var& d) {
              objectOf(d["transport"]).setProperty("playheadTick", 96);
              objectOf(d["song"]).setProperty("loop", true);
          },
          { "transport/playheadTick", "song/loop" } },
        { "a top-level value", [](juce::var& d) { objectOf(d).setProperty("songName", "OTHER"); }, { "songName" } },
        { "a member appended to a held object",
          [](juce::var& d) { objectOf(d["song"]).setProperty("extra", 1); }, { "song/extra" } },
        { "a member removed from a held object",
          [](juce::var& d) { objectOf(d["song"]).removeProperty("blocks"); }, { "song/loop", "song/extra" } },
        { "an array for a held object",
          [](juce::var& d) { objectOf(d).setProperty("transport", parsed("[1]")); }, { "transport/0" } },
        { "a held object again for the array",
          [](juce::var& d) { objectOf(d).setProperty("transport", parsed(R"({"bpm": 121.0})")); }, { "transport/bpm" } },
        { "not an object", [](juce::var& d) { d = parsed("[1, 2]"); }, { "" } },
        { "an object after it",
          [](juce::var& d) { d = parsed(R"({"version": 3, "song": {"loop": false}})"); }, { "version", "song/loop" } },
    };

    ReusingJsonTextWriter writer;
    auto document = stateDocument();
    ASSERT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        document = document.clone();
        change.apply(document);
        ASSERT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));
        // The list covers the latest write alone, so it has to be read before the next one.
        EXPECT_EQ(writer.partsWrittenAnew(), change.writtenAnew);
    }

    // The same tree again is written whole: it may have been changed in place.
    EXPECT_EQ(writer.write(document), writeJsonText(document, JsonLayout::multiLine));
    EXPECT_EQ(writer.partsWrittenAnew(), std::vector<std::string> { "" });
}

} // namespace
} // namespace nolk::sequencer
