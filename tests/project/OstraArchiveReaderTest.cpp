/*
 * Writes small Ostra archives to a temporary folder, reads them back through ForeignZipArchive and
 * parseOstraProjectArchive, and checks the decoded transport, notes, sequences, songs and pads.
 * The fixture holds the file under construction and the samples passed to the sink; decode writes
 * the one and refills the other. A test alters the file first and then decodes, either through
 * decodeWith, which starts from a fresh file, or by filling the file itself and calling decode.
 */
#include "project/ForeignProjectImporter.h"
#include "project/importers/ForeignImportLimits.h"
#include "project/importers/ForeignZipArchive.h"
#include "project/importers/OstraProjectReader.h"
#include "tests/support/OstraTestFiles.h"
#include "tests/support/PalloTestFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace nolk::project;
using nolk::test::OstraProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
const std::string kick = pcmWavBytes(1, 44100, 16, 441, 1);
const std::string snare = pcmWavBytes(2, 48000, 16, 960, 2);

// Reads archives built by the test through the checked archive and the Ostra reader, and
// keeps what the reader handed its sample sink.
class OstraArchiveReaderTest : public testing::Test
{
protected:
    OstraArchiveReaderTest() { file.padWithSample(0, "Kick", kick); }

    OstraDecodedProject decode()
    {
        const auto archive = folder.file("project.ostra");
        // EXPECT rather than ASSERT, since googletest's fatal checks return without a value and so
        // fit only functions returning void.
        EXPECT_TRUE(file.writeTo(archive));
        // A new budget for each call, so that tests decoding many archives in a loop do not add up
        // towards the import limit.
        ForeignImportBudget budget(limits.maximumImportBytes);
        ForeignZipArchive zip(archive, limits, std::int64_t { 16 } << 20, budget, ostraMessages::unreadable);
        samples.clear();
        return parseOstraProjectArchive(zip, [this](const OstraPad& pad, const std::string& bytes)
                                        { samples.emplace_back(pad.index, bytes); });
    }

    // The project read after `change`, from a fresh file with the kick on pad 0.
    OstraDecodedProject decodeWith(const std::function<void(OstraProjectFile&)>& change)
    {
        file = OstraProjectFile();
        file.padWithSample(0, "Kick", kick);
        change(file);
        return decode();
    }

    // The only note of a one-note segment, given its keys and the transport's ppq.
    OstraNote noteWith(const juce::var& ppq, const std::function<void(juce::DynamicObject&)>& setUp)
    {
        const auto decoded = decodeWith(
            [&](OstraProjectFile& f)
            {
                f.transport().setProperty("ppq", ppq);
                setUp(OstraProjectFile::addEvent(f.segment(0), 0, 0.0));
            });
        // This check does not stop the function, so the return below falls back to a default note
        // instead of indexing an empty list.
        EXPECT_EQ(decoded.sequences.size(), 1u);
        return decoded.sequences.empty() || decoded.sequences[0].notes.empty() ? OstraNote {}
                                                                                : decoded.sequences[0].notes[0];
    }

    nolk::test::TemporaryFolder folder;
    OstraProjectFile file;
    ForeignImportLimits limits;
    std::vector<std::pair<int, std::string>> samples;
};

TEST_F(OstraArchiveReaderTest, TransportValues)
{
    struct Case
    {
        juce::var swing;
        int percent;
    };

    // Values from 0 to 1 act as a fraction of the range 50 to 75: 0.5 gives 50 + 0.5 * 25 = 62.5,
    // rounded to 63. Larger ones are percentages, rounded and held to the same range, so 55.4
    // gives 55 and 90 gives 75. A numeric string counts as its number, and an empty value gives
    // 50.
    for (const auto& c : { Case { 0, 50 }, Case { 1, 75 }, Case { 0.5, 63 }, Case { 55.4, 55 }, Case { 90, 75 },
                           Case { -3, 50 }, Case { "60", 60 }, Case { juce::var(), 50 } })
    {
        const auto decoded = decodeWith([&](auto& f) { f.transport().setProperty("swing", c.swing); });
        EXPECT_EQ(decoded.swingPercent, c.percent) << juce::JSON::toString(c.swing);
    }

    // The resolution is held to 1 to 960. The init capture gives the lambda a name of its own, as
    // not every compiler lets it capture a structured binding directly.
    for (const auto& [ppq, read] : { std::pair { 0, 1 }, std::pair { 1, 1 }, std::pair { 48, 48 },
                                     std::pair { 5000, 960 } })
        EXPECT_EQ(decodeWith([&ppq = ppq](auto& f) { f.transport().setProperty("ppq", ppq); }).ppq, read) << ppq;

    const auto decoded = decodeWith(
        [](auto& f)
        {
            f.transport().setProperty("bpm", 1000);
            f.transport().setProperty("isSongMode", "true");
        });
    EXPECT_DOUBLE_EQ(decoded.bpm, 320.0);
    EXPECT_TRUE(decoded.isSongMode);
    EXPECT_EQ(decodeWith([](auto& f) { f.uiState().setProperty("transport", 7); }).ppq, 24) << "no transport object";
}

TEST_F(OstraArchiveReaderTest, EventTimesAndVelocities)
{
    // Start ticks count 96 to the quarter note: time * 96 / ppq, rounded. Time 48 at ppq 48 gives
    // 96, and 12.5 at ppq 96 gives 13. A time of -5 at ppq 24 would be -20 and is raised to 0.
    EXPECT_EQ(noteWith(48, [](auto& e) { e.setProperty("time", 48); }).startTick, 96);
    EXPECT_EQ(noteWith(96, [](auto& e) { e.setProperty("time", 12.5); }).startTick, 13);
    EXPECT_EQ(noteWith(0, [](auto& e) { e.setProperty("time", 2); }).startTick, 192) << "ppq 0 reads as 1";
    EXPECT_EQ(noteWith(24, [](auto& e) { e.setProperty("time", -5); }).startTick, 0);

    // Velocities up to 1.0 are fractions of 127, so 0.5 gives 63.5 and rounds to 64; larger ones
    // are taken as MIDI values and capped at 127. The lowest result is 1, and velocity 0 would
    // mean note off in MIDI.
    for (const auto& [velocity, expected] : { std::pair { 0.5, 64 }, std::pair { 1.0, 127 }, std::pair { 0.0, 1 },
                                              std::pair { 100.0, 100 }, std::pair { 300.0, 127 },
                                              std::pair { -4.0, 1 } })
    {
        const auto note = noteWith(24, [&velocity = velocity](auto& e) { e.setProperty("velocity", velocity); });
        EXPECT_EQ(note.velocity, expected) << velocity;
        EXPECT_EQ(note.lengthTicks, 24);
        EXPECT_EQ(note.key, 60);
    }
}

TEST_F(OstraArchiveReaderTest, SegmentLengthsCoverTheirLastNote)
{
    struct Case
    {
        double latestTick;
        juce::var lengthBars;
        int bars;
    };

    // A bar has 384 ticks, and the end of the last note counts, not its start. With a length of 24
    // ticks, a note at 360 ends at 384 and fits one bar, while 361 needs two. A given lengthBars
    // can be exceeded: 800 + 24 = 824 needs three bars although 1 is given. The result stops at
    // 64.
    for (const auto& c : { Case { 360, juce::var(), 1 }, Case { 361, juce::var(), 2 }, Case { 0, 8, 8 },
                           Case { 800, 1, 3 }, Case { 0, 100, 64 }, Case { 1e9, juce::var(), 64 } })
    {
        const auto decoded = decodeWith(
            [&](auto& f)
            {
                // With the ppq at 96, "time" counts ticks.
                f.transport().setProperty("ppq", 96);
                auto& segment = f.segment(0);
                segment.setProperty("lengthBars", c.lengthBars);
                // The later event goes in first, so the length has to come from the latest note
                // and not from the last in the list.
                OstraProjectFile::addEvent(segment, 3, c.latestTick);
                OstraProjectFile::addEvent(segment, 1, 0.0);
            });

        ASSERT_EQ(decoded.sequences.size(), 1u);
        EXPECT_EQ(decoded.sequences[0].bars, c.bars) << c.latestTick << " " << juce::JSON::toString(c.lengthBars);
    }
}

TEST_F(OstraArchiveReaderTest, NotesAreSortedByTimeThenPadAndOthersSkipped)
{
    const auto decoded = decodeWith(
        [](auto& f)
        {
            f.transport().setProperty("ppq", 96);
            auto& segment = f.segment(0);
            // Pads 9 and 4 share a tick and are added in reverse, which shows the second sort key.
            // Pad 31 is the last valid index; 32 and -1 fall outside.
            OstraProjectFile::addEvent(segment, 9, 96.0);
            OstraProjectFile::addEvent(segment, 4, 96.0);
            OstraProjectFile::addEvent(segment, 31, 0.0);
            OstraProjectFile::addEvent(segment, 32, 0.0);
            OstraProjectFile::addEvent(segment, -1, 0.0);
            segment.getProperty("events").getArray()->add("not an event");
            // An event without a pad index is skipped, not taken as pad 0.
            auto& noPad = OstraProjectFile::addEvent(segment, 0, 0.0);
            noPad.removeProperty("padIndex");
        });

    ASSERT_EQ(decoded.sequences.size(), 1u);
    std::vector<std::pair<int, std::int64_t>> notes;

    for (const auto& note : decoded.sequences[0].notes)
        notes.emplace_back(note.padIndex, note.startTick);

    EXPECT_EQ(notes, (std::vector<std::pair<int, std::int64_t>> { { 31, 0 }, { 4, 96 }, { 9, 96 } }));
}

TEST_F(OstraArchiveReaderTest, ASegmentsSequenceKeepsItsNumberAndIsSelectedByIt)
{
    struct Case
    {
        std::vector<int> segmentsWithNotes; // 0-based
        int currentSegment;
        std::vector<int> numbers;
        int selected;
    };

    // currSeg counts from 1, and so do the sequence numbers, which are segment index + 1. The
    // selected value is instead the position in the list of sequences: with notes in segments 0
    // and 2 the numbers are 1 and 3, and currSeg 3 selects 2, the second entry. A current segment
    // without notes, or out of range, falls back to 1.
    for (const auto& c : { Case { { 2 }, 3, { 3 }, 1 }, Case { { 2 }, 1, { 3 }, 1 }, Case { { 0, 2 }, 3, { 1, 3 }, 2 },
                           Case { { 0, 2 }, -4, { 1, 3 }, 1 } })
    {
        const auto decoded = decodeWith(
            [&](auto& f)
            {
                f.core().setProperty("currSeg", c.currentSegment);
                f.segment(1); // no events

                for (const auto index : c.segmentsWithNotes)
                    OstraProjectFile::addEvent(f.segment(index), 0, 0.0);
            });

        std::vector<int> numbers;

        for (const auto& sequence : decoded.sequences)
            numbers.push_back(sequence.number);

        EXPECT_EQ(numbers, c.numbers) << c.currentSegment;
        EXPECT_EQ(decoded.selectedSequenceNumber, c.selected) << c.currentSegment;
    }
}

TEST_F(OstraArchiveReaderTest, AtMostNinetyNineSequences)
{
    const auto decoded = decodeWith(
        [](auto& f)
        {
            for (int index = 0; index < 120; ++index)
                OstraProjectFile::addEvent(f.segment(index), 0, 0.0);
        });

    // Segments beyond the limit are dropped from the end: of 120, the first 99 stay.
    ASSERT_EQ(decoded.sequences.size(), 99u);
    EXPECT_EQ(decoded.sequences.back().number, 99);
}

TEST_F(OstraArchiveReaderTest, TheSongComesFromItsStepsInSongModeOnly)
{
    const auto songOf = [&](bool songMode, const std::function<void(OstraProjectFile&)>& song)
    {
        const auto decoded = decodeWith(
            [&](auto& f)
            {
                f.transport().setProperty("isSongMode", songMode);
                OstraProjectFile::addEvent(f.segment(0), 0, 0.0);
                OstraProjectFile::addEvent(f.segment(1), 0, 0.0);
                song(f);
            });
        std::vector<std::pair<int, int>> entries;

        for (const auto& entry : decoded.songEntries)
            entries.emplace_back(entry.sequenceNumber, entry.repeats);

        return entries;
    };
    using Entries = std::vector<std::pair<int, int>>;

    // Steps name segments from 1, and the repeats are keyed by step position, also from 1. Step 1
    // therefore plays segment 2 four times, step 2 names no segment and is left out, and step 3
    // has no repeat count and plays once.
    EXPECT_EQ(songOf(true, [](auto& f) { f.setSong("[2, 0, 2]", "{\"1\": 4}"); }), (Entries { { 2, 4 }, { 2, 1 } }));
    EXPECT_EQ(songOf(false, [](auto& f) { f.setSong("[2, 0, 2]", "{\"1\": 4}"); }), Entries {});
    // Steps and repeats may each be an object or an array. Sorted, the steps are 2, 7, 1, with the
    // key x ignored; their repeats are 0, 3, 5. The 0 is raised to 1, and 7 is dropped together
    // with its 3.
    EXPECT_EQ(songOf(true, [](auto& f) { f.setSong("{\"3\": 1, \"1\": 2, \"x\": 1, \"2\": 7}", "[0, 3, 5]"); }),
              (Entries { { 2, 1 }, { 1, 5 } }))
        << "steps in ascending order; segment 7 gave no sequence";

    // The current song of "allSongs" comes first, then the song being edited.
    const auto allSongs = [](auto& f)
    {
        // These steps would give sequence 1; the result shows that they rank behind the edited
        // song.
        f.setSong("[1]");
        f.core().setProperty("currSong", 5);
        auto& interaction = nolk::test::childObject(f.uiState(), "uiInteraction");
        nolk::test::childObject(interaction, "songEdit").setProperty("songSteps", juce::JSON::parse("[2, 2]"));
        auto& songs = nolk::test::childObject(interaction, "allSongs");
        nolk::test::childObject(songs, "5").setProperty("songSteps", juce::JSON::parse("[9]"));
    };
    EXPECT_EQ(songOf(true, allSongs), (Entries { { 2, 1 }, { 2, 1 } }))
        << "the current song names no segment with notes, so the edited one of the interaction state is next";
}

TEST_F(OstraArchiveReaderTest, EachPadTakesTheFirstMatchingEntry)
{
    file = OstraProjectFile();
    // Pad 0 looks for bank-A/pad-1. The first three entries fail: the next character is another
    // digit, the folder differs in case, and the extension is longer. pad-1-kick.WAV matches, as
    // the extension ignores case, and wins over the exact name after it because it comes first.
    // Eight pads fill a bank, so pad 10 is bank B, pad 3.
    file.setEntry("bank-A/pad-10.wav", snare);
    file.setEntry("Bank-A/pad-1.wav", snare);
    file.setEntry("bank-A/pad-1.wavx", snare);
    file.setEntry("bank-A/pad-1-kick.WAV", kick);
    file.setEntry("bank-A/pad-1.wav", snare);
    file.setEntry("bank-B/pad-3.wav", snare);
    file.pad(0);
    file.pad(10).setProperty("name", 12);
    file.pad(1);

    const auto decoded = decode();

    ASSERT_EQ(decoded.pads.size(), 32u);
    EXPECT_EQ(decoded.pads[0].wavPath, "bank-A/pad-1-kick.WAV");
    EXPECT_EQ(decoded.pads[0].metadata, *parseWavMetadata(kick));
    EXPECT_EQ(decoded.pads[0].name, "A1");
    EXPECT_EQ(decoded.pads[10].wavPath, "bank-B/pad-3.wav");
    EXPECT_EQ(decoded.pads[10].name, "12") << "a name of another kind is read as text";
    EXPECT_EQ(decoded.pads[1].wavPath, "") << "no entry is bank-A/pad-2's";
    EXPECT_FALSE(decoded.pads[1].hasUsableSample());
    EXPECT_EQ(samples, (std::vector<std::pair<int, std::string>> { { 0, kick }, { 10, snare } }));
}

TEST_F(OstraArchiveReaderTest, PadValuesAndTheDefaultsOfPadsNotGiven)
{
    file = OstraProjectFile();
    auto& pad = file.padWithSample(9, "", kick, "-Snare Hit.wav");
    pad.setProperty("audioChannel", 40);
    pad.setProperty("pitch", -30);
    pad.setProperty("gain", 9);
    pad.setProperty("pan", -0.25);
    pad.setProperty("start", -5);
    pad.setProperty("end", 300);
    pad.setProperty("playMode", "gate");
    file.pad(3).setProperty("channelMode", "mono");

    const auto decoded = decode();
    const auto& read = decoded.pads[9];

    EXPECT_EQ(read.name, "");
    EXPECT_EQ(read.wavPath, "bank-B/pad-2-Snare Hit.wav");
    EXPECT_EQ(read.audioChannel, 40);
    // Pitch is raised to -24 and gain cut to 4.0, and a negative start becomes 0; the channel 40
    // and the end 300 pass unchanged.
    EXPECT_EQ(read.pitch, -24);
    EXPECT_DOUBLE_EQ(read.gain, 4.0);
    EXPECT_DOUBLE_EQ(read.pan, -0.25);
    EXPECT_EQ(read.start, 0);
    EXPECT_EQ(read.end, 300);
    EXPECT_EQ(read.playMode, "gate");
    // An object that lacks a mode gets stereo or one-shot, unlike pads with no object, whose modes
    // stay empty below.
    EXPECT_EQ(read.channelMode, "stereo");
    EXPECT_EQ(decoded.pads[3].channelMode, "mono");
    EXPECT_EQ(decoded.pads[3].playMode, "one-shot");

    // Pads the array does not give as objects keep no values of their own.
    const auto& unset = decoded.pads[20];
    EXPECT_EQ(unset.index, 20);
    EXPECT_EQ(unset.name, "C5");
    EXPECT_EQ(unset.audioChannel, 20);
    EXPECT_EQ(unset.channelMode, "");
    EXPECT_EQ(unset.playMode, "");
    EXPECT_DOUBLE_EQ(unset.gain, 1.0);
}

TEST_F(OstraArchiveReaderTest, OnlyTheFirstThirtyTwoPadsAreRead)
{
    file = OstraProjectFile();
    file.padWithSample(0, "Kick", kick);

    for (int index = 1; index < 40; ++index)
        file.pad(index).setProperty("name", "pad " + juce::String(index));

    const auto decoded = decode();

    ASSERT_EQ(decoded.pads.size(), 32u);
    EXPECT_EQ(decoded.pads[31].name, "pad 31");
}

// The letter comes from index / 8 and the number is index % 8 + 1: 10 gives the second letter and
// 3, so B3.
TEST(OstraDefaultPadNameTest, BankLetterAndPadNumber)
{
    EXPECT_EQ(ostraDefaultPadName(0), "A1");
    EXPECT_EQ(ostraDefaultPadName(7), "A8");
    EXPECT_EQ(ostraDefaultPadName(10), "B3");
    EXPECT_EQ(ostraDefaultPadName(31), "D8");
}
} // namespace
