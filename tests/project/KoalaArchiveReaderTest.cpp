/*
 * Checks how values of a foreign project's JSON are read, converted and bounded, first through the
 * property readers alone and then through the whole Koala reader. The first half wraps a value in
 * a small object and compares what the readers return with the expected result or the fallback.
 * The second half edits a project held in memory, and the fixture writes it to a temporary folder,
 * opens it as a checked zip archive and parses it. Edits to the project or the limits must come
 * before the decode call that should see them, and they stay in place for later decodes in the
 * same test.
 */
#include "project/ForeignProjectImporter.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/ForeignJsonProperties.h"
#include "project/importers/ForeignZipArchive.h"
#include "project/importers/KoalaProjectReader.h"
#include "tests/support/KoalaTestFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

using namespace nolk::project;
using nolk::test::KoalaProjectFile;

namespace
{
// The value goes in as raw JSON text, so a string needs its own quotes: passing 12 gives a number,
// passing "12" with the quotes gives text.
juce::var objectWith(const std::string& valueJson)
{
    return juce::JSON::parse(juce::String::fromUTF8(("{\"v\": " + valueJson + "}").c_str()));
}

// One JSON value and what the int, double and bool readers should make of it. A row that expects
// -7 and -7.5 says that the value has no numeric reading.
struct PropertyCase
{
    std::string valueJson;
    int asInt;
    double asDouble;
    bool asBool;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PropertyCase. A failing row then shows its JSON text instead of the raw bytes of the struct.
void PrintTo(const PropertyCase& c, std::ostream* out)
{
    *out << c.valueJson;
}

class ForeignJsonPropertiesTest : public testing::TestWithParam<PropertyCase>
{
};

// Fallbacks: -7, -7.5 and true.
TEST_P(ForeignJsonPropertiesTest, EachReaderTakesWhatItCanAndFallsBackOtherwise)
{
    // No row converts to -7 or -7.5, so those results show that the fallback was taken. For the
    // bool reader only a false result proves that a value was read, as true is also the fallback.
    const auto object = objectWith(GetParam().valueJson);

    EXPECT_EQ(intProperty(object, "v", -7), GetParam().asInt);
    EXPECT_DOUBLE_EQ(doubleProperty(object, "v", -7.5), GetParam().asDouble);
    EXPECT_EQ(boolProperty(object, "v", true), GetParam().asBool);
}

// JSON numbers round to an int with halves going away from zero (2.5 gives 3, -2.5 gives -3),
// while text is cut at the point ("-17.6" gives -17). A whole number too large for an int keeps
// its low 32 bits, but 1e20, which is a double, stops at the int maximum. Text may have leading
// spaces and trailing letters. JSON booleans do not count as numbers, and a word such as "no"
// leaves the bool fallback in place.
INSTANTIATE_TEST_SUITE_P(
    Values, ForeignJsonPropertiesTest,
    testing::Values(PropertyCase { "12", 12, 12.0, true }, PropertyCase { "0", 0, 0.0, false },
                    PropertyCase { "0.0", 0, 0.0, false }, PropertyCase { "2.5", 3, 2.5, true },
                    PropertyCase { "-2.5", -3, -2.5, true },
                    PropertyCase { "4294967301", 5, 4294967301.0, true },     // 2^32 + 5: its low 32 bits
                    PropertyCase { "1e20", std::numeric_limits<int>::max(), 1e20, true },
                    PropertyCase { "\" FALSE \"", 0, 0.0, false }, PropertyCase { "\"True\"", 0, 0.0, true },
                    PropertyCase { "\"1\"", 1, 1.0, true }, PropertyCase { "\"0\"", 0, 0.0, false },
                    PropertyCase { "\"no\"", 0, 0.0, true }, PropertyCase { "\" 42abc\"", 42, 42.0, true },
                    PropertyCase { "\"-17.6\"", -17, -17.6, true },
                    PropertyCase { "\"99999999999999999999\"", std::numeric_limits<int>::max(), 1e20, true },
                    PropertyCase { "true", -7, -7.5, true }, PropertyCase { "false", -7, -7.5, false },
                    PropertyCase { "null", -7, -7.5, true }, PropertyCase { "[1]", -7, -7.5, true },
                    PropertyCase { "{}", -7, -7.5, true }));

// This plain test can share its name with the parameterised suite because the instantiated one is
// registered as "Values/ForeignJsonPropertiesTest".
TEST(ForeignJsonPropertiesTest, MissingKeysAndValuesThatAreNoNumberTakeTheFallback)
{
    const auto object = objectWith("1");
    const juce::var infinite(new juce::DynamicObject());
    // The infinity is set straight on the object, so this case does not depend on how the parser
    // treats numbers out of range. The var shares ownership of the object and frees it.
    infinite.getDynamicObject()->setProperty("v", std::numeric_limits<double>::infinity());

    EXPECT_EQ(intProperty(object, "other", 9), 9);
    EXPECT_DOUBLE_EQ(doubleProperty(object, "other", 9.5), 9.5);
    EXPECT_FALSE(boolProperty(object, "other", false));
    EXPECT_EQ(textProperty(object, "other"), "");
    EXPECT_EQ(textProperty(objectWith("\"kick\""), "v"), "kick");
    // A number read as text comes back as its digits; it is not treated as missing.
    EXPECT_EQ(textProperty(objectWith("12"), "v"), "12");
    EXPECT_EQ(intProperty(infinite, "v", 9), 9);
    EXPECT_DOUBLE_EQ(doubleProperty(infinite, "v", 9.5), 9.5);
    EXPECT_EQ(intProperty(juce::var(), "v", 9), 9) << "not an object";
}

TEST(ForeignJsonPropertiesTest, FileNamesFromPathsOfEitherSeparator)
{
    EXPECT_EQ(fileNameFromPath("/Users/me/Samples/kick.wav"), "kick.wav");
    EXPECT_EQ(fileNameFromPath("C:\\Kits\\Kick 01.wav"), "Kick 01.wav");
    EXPECT_EQ(fileNameFromPath("  snare.wav  "), "snare.wav");
    // The spaces are trimmed first and the backslash becomes a slash. Nothing follows that last
    // separator, so the result here is the normalised text and not an empty name.
    EXPECT_EQ(fileNameFromPath("samples\\ "), "samples/");
    EXPECT_EQ(fileNameFromPath(""), "");
}

// Reads archives built by the test through the checked archive and the Koala reader.
class KoalaArchiveReaderTest : public testing::Test
{
protected:
    // Every test starts with sample 0 and a pad 0 that plays it, so expected counts of pads and
    // samples include these two unless the test replaces the file.
    KoalaArchiveReaderTest()
    {
        file.addSample(0, "/Users/me/Samples/kick.wav");
        file.addPad(0, 0, "Kick");
    }

    // Writes the project as it stands now and reads it back. It can be called repeatedly in one
    // test: the archive goes to the same path and each call makes a new budget, so bytes read by
    // an earlier decode do not count against a later one.
    KoalaDecodedProject decode()
    {
        const auto archive = folder.file("project.koala");
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(file.writeTo(archive));
        ForeignImportBudget budget(limits.maximumImportBytes);
        ForeignZipArchive zip(archive, limits, std::int64_t { 16 } << 20, budget, koalaMessages::unreadable);
        return parseKoalaProjectArchive(zip);
    }

    // The only note of a one-note sequence, given its keys.
    KoalaNote noteWith(const std::function<void(juce::DynamicObject&)>& setUp)
    {
        // Starts from an empty project, so keys set by an earlier call in the same test cannot
        // leak into this note. The sample and pad added by the constructor go too, and pad 0 is
        // put back on the next line.
        file = KoalaProjectFile();
        file.addPad(0, 0);
        auto& note = KoalaProjectFile::addNote(file.addSequence(), 0, 0.0);
        setUp(note);
        const auto decoded = decode();
        EXPECT_EQ(decoded.sequences.size(), 1u);
        // The size check above does not stop the test, so a missing sequence or note yields a
        // default KoalaNote here instead of an index out of range.
        return decoded.sequences.empty() || decoded.sequences[0].notes.empty() ? KoalaNote {}
                                                                                : decoded.sequences[0].notes[0];
    }

    nolk::test::TemporaryFolder folder;
    KoalaProjectFile file;
    // Passed to the archive at every decode, so a test can tighten a limit between two calls.
    ForeignImportLimits limits;
};

// 4096 units of the file make 96 ticks, so 2048 units give 2048 * 96 / 4096 = 48 ticks and the
// default 1024 give 24. Starts before zero move to 0, a length is at least one tick, and a huge
// start stops at 2^53, up to which a double holds every whole number exactly.
TEST_F(KoalaArchiveReaderTest, NoteTimesBecomeTicks)
{
    const auto note = noteWith([](auto& n) { n.setProperty("timeOffset", 4096); n.setProperty("length", 2048); });
    EXPECT_EQ(note.startTick, 96);
    EXPECT_EQ(note.lengthTicks, 48);

    EXPECT_EQ(noteWith([](auto& n) { n.setProperty("timeOffset", -10); }).startTick, 0);
    EXPECT_EQ(noteWith([](auto& n) { n.setProperty("length", 0); }).lengthTicks, 1);
    EXPECT_EQ(noteWith([](auto& n) { n.removeProperty("length"); }).lengthTicks, 24) << "1024 units by default";
    EXPECT_EQ(noteWith([](auto& n) { n.setProperty("timeOffset", 1e300); }).startTick, std::int64_t { 1 } << 53);
}

TEST_F(KoalaArchiveReaderTest, NoteVelocityPanAndKey)
{
    struct Case
    {
        const char* key;
        double value;
        int expected;
    };

    const Case cases[] = { { "pan", 1.5, 0 },    { "pan", -0.25, -25 }, { "pan", 1.0, 100 },  { "vel", 0.0, 1 },
                           { "vel", 300.0, 127 }, { "vel", 99.5, 100 },  { "pitch", -61, 0 }, { "pitch", -60, 0 },
                           { "pitch", 12, 72 },  { "pitch", 80, 127 },  { "pitch", 0.4, 60 } };

    for (const auto& c : cases)
    {
        const auto note = noteWith([&](auto& n) { n.setProperty(c.key, c.value); });
        // The keys are C strings, so they are wrapped in std::string to compare their characters;
        // comparing the pointers would not do that.
        const int actual = std::string(c.key) == "pan" ? note.panPercent
                           : std::string(c.key) == "vel" ? note.velocity
                                                          : note.key;
        EXPECT_EQ(actual, c.expected) << c.key << " " << c.value;
    }

    const auto defaults = noteWith([](auto&) {});
    EXPECT_EQ(defaults.velocity, 100);
    EXPECT_EQ(defaults.panPercent, 0);
    EXPECT_EQ(defaults.key, 60);
}

// The cases fit bars of 384 ticks and a sixteenth of 24. A last start at 360 ends at 384 and fits
// one bar, 361 ends at 385 and needs two; 744 and 745 test the same edge one bar later. The count
// stops at 64.
TEST_F(KoalaArchiveReaderTest, BarsCoverTheLastStartAndASixteenth)
{
    struct Case
    {
        double lastStartTick;
        int bars;
    };

    for (const auto c : { Case { 0, 1 }, Case { 360, 1 }, Case { 361, 2 }, Case { 744, 2 }, Case { 745, 3 },
                          Case { 1e6, 64 } })
    {
        file = KoalaProjectFile();
        file.addPad(0, 0);
        auto& sequence = file.addSequence();
        KoalaProjectFile::addNote(sequence, 0, 0.0);
        // Converts ticks back to the file's units: 360 ticks become 15360. Ticks such as 361 give
        // a fraction of a unit, so the reader has to land on the right tick again for the edge
        // cases to hold.
        KoalaProjectFile::addNote(sequence, 1, c.lastStartTick * 4096.0 / 96.0);

        const auto decoded = decode();
        ASSERT_EQ(decoded.sequences.size(), 1u);
        EXPECT_EQ(decoded.sequences[0].bars, c.bars) << "last start " << c.lastStartTick;
    }
}

TEST_F(KoalaArchiveReaderTest, NotesOffThePadsAreDroppedAndSequencesWithoutNotesSkipped)
{
    auto& first = file.addSequence();
    KoalaProjectFile::addNote(first, 64, 0.0);
    KoalaProjectFile::addNote(first, -1, 0.0);
    file.addSequence();
    auto& third = file.addSequence();
    KoalaProjectFile::addNote(third, 63, 0.0);
    KoalaProjectFile::addNote(third, 64, 0.0);
    // getArray gives access to the array inside the document, so this adds a fourth entry that is
    // not a sequence to the file itself.
    file.sequence().getProperty("sequences").getArray()->add("not an object");

    const auto decoded = decode();

    ASSERT_EQ(decoded.sequences.size(), 1u);
    // The source index counts positions from 1 and includes the skipped ones: the first sequence
    // has only notes off the pads 0 to 63, the second has none, so the third is the one kept.
    EXPECT_EQ(decoded.sequences[0].sourceIndex, 3);
    ASSERT_EQ(decoded.sequences[0].notes.size(), 1u);
    EXPECT_EQ(decoded.sequences[0].notes[0].padIndex, 63);
}

TEST_F(KoalaArchiveReaderTest, SwingBecomesAPercentage)
{
    struct Case
    {
        double swing;
        int percent;
    };

    for (const auto c : { Case { 0.0, 50 }, Case { 0.5, 63 }, Case { 1.0, 75 }, Case { 70.0, 70 }, Case { 80.0, 75 },
                          Case { -0.3, 50 }, Case { 1.2, 50 }, Case { 60.0, 60 }, Case { 1e300, 75 } })
    {
        file.sequence().setProperty("swing", c.swing);
        EXPECT_EQ(decode().swingPercent, c.percent) << "swing " << c.swing;
    }
}

// The file's number is a position counted from 1 over all sequences. The first is empty and
// dropped, so positions 2 and 3 become 1 and 2. A position that was not kept selects sequence 1.
TEST_F(KoalaArchiveReaderTest, TheActiveSequenceIsRenumberedAmongTheKeptOnes)
{
    file.addSequence();
    KoalaProjectFile::addNote(file.addSequence(), 0, 0.0);
    KoalaProjectFile::addNote(file.addSequence(), 0, 0.0);

    file.sequence().setProperty("currSequenceId", 3);
    EXPECT_EQ(decode().activeSequenceNumber, 2);

    file.sequence().setProperty("currSequenceId", 1);
    EXPECT_EQ(decode().activeSequenceNumber, 1) << "an empty position";

    file.sequence().setProperty("currSequenceId", 2);
    EXPECT_EQ(decode().activeSequenceNumber, 1);

    file.sequence().setProperty("currSequenceId", 500);
    EXPECT_EQ(decode().activeSequenceNumber, 1) << "clamped to 99, a position without a sequence";

    file.sequence().setProperty("sequences", "none");
    file.sequence().setProperty("currSequenceId", 7);
    EXPECT_EQ(decode().activeSequenceNumber, 7) << "without a sequences array the number stays";
}

TEST_F(KoalaArchiveReaderTest, AtMostNinetyNineSequences)
{
    // The remainder keeps every note on a pad from 0 to 63. A note off the pads would drop its
    // sequence and shift the positions checked below.
    for (int i = 0; i < 150; ++i)
        KoalaProjectFile::addNote(file.addSequence(), i % 64, 0.0);

    file.sequence().setProperty("currSequenceId", 99);
    const auto decoded = decode();

    ASSERT_EQ(decoded.sequences.size(), 99u);
    EXPECT_EQ(decoded.sequences.front().sourceIndex, 1);
    EXPECT_EQ(decoded.sequences.back().sourceIndex, 99);
    EXPECT_EQ(decoded.activeSequenceNumber, 99);
}

TEST_F(KoalaArchiveReaderTest, TransportValuesAreClamped)
{
    file.sequence().setProperty("bpm", 500);
    file.sequence().setProperty("beatsPerBar", 0);
    auto decoded = decode();
    EXPECT_DOUBLE_EQ(decoded.bpm, 320.0);
    EXPECT_EQ(decoded.beatsPerBar, 1);

    file.sequence().setProperty("bpm", "92.5");
    file.sequence().setProperty("beatsPerBar", 20);
    decoded = decode();
    EXPECT_DOUBLE_EQ(decoded.bpm, 92.5);
    EXPECT_EQ(decoded.beatsPerBar, 16);
}

// Pad 0 from the fixture and pad 5 remain. The instrument pad, pad 64 beyond the grid and the pad
// with the negative sample id are dropped. The second entry for pad 5 replaces the first, label
// and sample id alike.
TEST_F(KoalaArchiveReaderTest, OnlySamplePadsOnTheGridAndTheLastEntryOfAPad)
{
    file.addPad(5, 2, "Snare");
    file.addPad(5, 3, "Clap");
    file.addPad(6, 1).setProperty("type", "instrument");
    file.addPad(64, 1);
    file.addPad(7, -1);

    const auto decoded = decode();

    ASSERT_EQ(decoded.pads.size(), 2u);
    EXPECT_EQ(decoded.pads.at(5).label, "Clap");
    EXPECT_EQ(decoded.pads.at(5).sampleId, 3);
}

TEST_F(KoalaArchiveReaderTest, PadValuesAsReadWithNegativesRaised)
{
    auto& pad = file.addPad(5, 2, "Snare");

    // The first entry spells out the pair type, from which the list's type is deduced; the bare
    // braces after it would not compile without it.
    for (const auto& [key, value] : { std::pair<const char*, juce::var> { "start", -5 }, { "end", "1200" },
                                      { "pitch", 2.5 }, { "vol", 0.5 }, { "attack", -1.0 }, { "release", 0.25 },
                                      { "xfade", -3 }, { "chokeGroup", 40 }, { "oneshot", " FALSE " },
                                      { "looping", 1 }, { "muted", "no" }, { "loopPoint", 44100 } })
        pad.setProperty(key, value);

    const auto read = decode().pads.at(5);

    EXPECT_EQ(read.start, 0);
    EXPECT_EQ(read.end, 1200);
    EXPECT_DOUBLE_EQ(read.pitch, 2.5);
    EXPECT_DOUBLE_EQ(read.volume, 0.5);
    EXPECT_DOUBLE_EQ(read.pan, 0.5);
    EXPECT_DOUBLE_EQ(read.attack, 0.0);
    EXPECT_DOUBLE_EQ(read.release, 0.25);
    EXPECT_DOUBLE_EQ(read.crossfade, 0.0);
    EXPECT_DOUBLE_EQ(read.loopPoint, 44100.0);
    EXPECT_EQ(read.chokeGroup, 40);
    EXPECT_FALSE(read.oneShot);
    EXPECT_FALSE(read.reverse);
    EXPECT_TRUE(read.looping);
    EXPECT_FALSE(read.muted) << "\"no\" keeps the fallback";

    // Pad 0 was not touched by the loop, so it shows the values of a pad without these edits.
    const auto defaults = decode().pads.at(0);
    EXPECT_DOUBLE_EQ(defaults.volume, 1.0);
    EXPECT_DOUBLE_EQ(defaults.loopPoint, -1.0);
    EXPECT_TRUE(defaults.oneShot);
}

TEST_F(KoalaArchiveReaderTest, SampleNamesAndTheProjectName)
{
    file.addSample(7);
    file.addSample(8).setProperty("metadata", juce::JSON::parse("{\"source\": \"Recorded\"}"));
    file.addSample(9, "C:\\Kits\\Hat 01.wav");
    file.addSample(-1, "/gone.wav");
    file.song().setProperty("name", "Live Set");

    const auto decoded = decode();

    EXPECT_EQ(decoded.name, "Live Set");
    // Samples 0, 7, 8 and 9: the one without a path or source still has an entry, the one with id
    // -1 has none. The display name falls back to the numbered form for sample 7 and also for id
    // 3, which is not in the project.
    EXPECT_EQ(decoded.sampleNames.size(), 4u);
    EXPECT_EQ(koalaSampleDisplayName(decoded, 0), "kick.wav");
    EXPECT_EQ(koalaSampleDisplayName(decoded, 7), "Koala Sample 7");
    EXPECT_EQ(koalaSampleDisplayName(decoded, 8), "Recorded");
    EXPECT_EQ(koalaSampleDisplayName(decoded, 9), "Hat 01.wav");
    EXPECT_EQ(koalaSampleDisplayName(decoded, 3), "Koala Sample 3");
}

TEST_F(KoalaArchiveReaderTest, TheFirstFourBusesAndTheMaster)
{
    juce::Array<juce::var> buses;

    // Bus n gets the volume -1 - n, so a value in the wrong place would show. The text at index 1
    // keeps its slot with volume 0 and does not pull the later buses forward; the fifth and sixth
    // are ignored.
    for (int bus = 0; bus < 6; ++bus)
        buses.add(bus == 1 ? juce::var("loud") : juce::JSON::parse("{\"volume\": " + juce::String(-1 - bus) + "}"));

    file.mixer().setProperty("buses", buses);
    file.mixer().setProperty("master", juce::JSON::parse("{\"volume\": -4.5}"));

    const auto decoded = decode();

    EXPECT_EQ(decoded.busVolumes, (std::array<double, 4> { -1.0, 0.0, -3.0, -4.0 }));
    EXPECT_DOUBLE_EQ(decoded.masterVolume, -4.5);
}

TEST_F(KoalaArchiveReaderTest, DocumentsThatAreNoObjectsAreIgnoredWhenOptional)
{
    // Both entries are valid JSON whose root is an array or a number, so the decode goes on with
    // an empty name and zero bus volumes.
    file.setEntry("song.json", "[\"Live Set\"]");
    file.setEntry("mixer.json", "12");

    const auto decoded = decode();

    EXPECT_EQ(decoded.name, "");
    EXPECT_EQ(decoded.busVolumes, (std::array<double, 4> {}));
}

// The limit counts the notes of all sequences together: three in the first pass exactly at the
// limit, and one more in a second sequence makes four and is refused.
TEST_F(KoalaArchiveReaderTest, SequencesOfMoreNotesThanTheLimitAreRefused)
{
    limits.maximumSequencerEvents = 3;
    auto& sequence = file.addSequence();

    for (int i = 0; i < 3; ++i)
        KoalaProjectFile::addNote(sequence, 0, i * 1024.0);

    EXPECT_EQ(decode().sequences.at(0).notes.size(), 3u);

    KoalaProjectFile::addNote(file.addSequence(), 0, 0.0);

    // Caught by hand so that the message can be compared as well as the type; reaching the line
    // after decode means that nothing was thrown.
    try
    {
        decode();
        ADD_FAILURE() << "four notes passed a limit of three";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Koala project is too large to import.");
    }
}
// Valid JSON with numbers beyond what a double or a 64-bit integer holds is read, in keys the
// reader never looks at and in keys it bounds: each such number comes out as +-infinity (which
// the readers take as missing) or as the nearest double (which they clamp).
TEST_F(KoalaArchiveReaderTest, NumbersOutOfRangeAreReadAndBoundedInsteadOfRefusingTheDocument)
{
    const std::string outOfRange = "[18446744073709551615, 1e999, -1e999, -9223372036854775808, 1e99999, -1e-99999]";
    // Set before withKeys runs, which copies the entry's text as it is at that moment.
    file.song().setProperty("name", "Live Set");
    file.mixer().setProperty("master", juce::JSON::parse("{\"volume\": -4.5}"));
    // After the members already there, so that a later key of the same name wins.
    const auto withKeys = [&](const std::string& name, const std::string& keys) {
        // Cuts the text at its last closing brace and adds the keys as raw text, so the numbers
        // reach the parser exactly as written. The entry must be an object with at least one
        // member, or the added comma would make it invalid JSON.
        for (const auto& [entryName, text] : file.entries())
            if (entryName == name)
                file.setEntry(name, text.substr(0, text.rfind('}')) + ", " + keys + "}");
    };
    withKeys("sampler/sampler.json", "\"unread\": " + outOfRange);
    withKeys("song.json", "\"unread\": " + outOfRange);
    withKeys("mixer.json", "\"unread\": {\"n\": " + outOfRange + "}");
    withKeys("sequence.json", "\"unread\": " + outOfRange
                                   + ", \"bpm\": 1e999, \"beatsPerBar\": 18446744073709551615,"
                                     " \"currSequenceId\": -18446744073709551615, \"swing\": -1e999");

    const auto decoded = decode();

    // The ordinary values beside the unread keys must still come through, which shows that no
    // document was dropped as a whole.
    EXPECT_EQ(decoded.name, "Live Set");
    EXPECT_DOUBLE_EQ(decoded.masterVolume, -4.5);
    EXPECT_EQ(decoded.pads.size(), 1u);
    EXPECT_DOUBLE_EQ(decoded.bpm, 120.0) << "an infinite tempo counts as missing";
    EXPECT_EQ(decoded.beatsPerBar, 16) << "clamped";
    EXPECT_EQ(decoded.activeSequenceNumber, 1) << "clamped";
    // Minus infinity counts as missing here as well; 50 is also the lowest swing the reader gives.
    EXPECT_EQ(decoded.swingPercent, 50);
}
} // namespace
