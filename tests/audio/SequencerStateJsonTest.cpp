// The sequencer state as JSON text: what a save writes, what a load accepts, migrates and
// refuses, and that a refused load changes nothing at all.
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/HostileJsonTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::audio::test
{
namespace
{
using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::OfflineAudioDriver;

// Reads saved text back with the framework's own parser. Text that can't be parsed gives a void
// value, which then shows up as missing members in the checks.
juce::var parsed(const std::string& text)
{
    return juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
}

// Names come back in the order the object holds them, so comparing the result with a list checks
// the order of the saved members as well as their presence. Anything that isn't an object gives an
// empty list.
std::vector<std::string> memberNames(const juce::var& object)
{
    std::vector<std::string> names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.push_back(property.name.toString().toStdString());
    return names;
}

// A document in the current format around the given members of "Transport" and "Playback",
// with the bodies of a fresh engine.
std::string documentWith(const std::string& transport, const std::string& playback, int version = 2)
{
    // The arguments are pasted between the braces as they are, so they must be complete members or
    // empty. For example, "\"bpm\": 90.0" and "" give a Transport with one member and an empty
    // Playback. The three bodies are present in each document, which leaves the version and the
    // two arguments as the only things that differ.
    return "{\"version\": " + std::to_string(version) + ", \"SongName\": \"Loaded\", \"Transport\": {" + transport
           + "}, \"Playback\": {" + playback
           + "}, \"PatternEngine\": {}, \"SequenceEngine\": {\"sequences\": []}, \"Arrangement\": {}}";
}

// Runs an engine on an offline driver, so a test decides exactly when audio blocks are processed.
// Loads and saves act on the engine directly, while transport changes show in the playhead after a
// render.
class SequencerStateJsonTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the driver is complete when it starts.
    SequencerStateJsonTest() { driver.start(); }

    // The block size matches the device's 256 samples, about 5.3 ms at 48 kHz. Tests call this
    // after starting, seeking or loading, before they look at the transport.
    void render(int blocks = 1) { driver.renderBlocks(blocks, 256); }

    std::unique_ptr<PadAuditionEngine> engine = makeEngine();
    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, 256, 2, 0 } };
    // Declared last because it is built from the engine and the device. Members are destroyed in
    // reverse order, so it also goes before them.
    OfflineAudioDriver driver { *engine, device, { 2, 0, 256 } };
};

TEST_F(SequencerStateJsonTest, AFreshEngineSavesTheDefaultState)
{
    const auto document = parsed(engine->saveSequencerStateJson());
    // The saved order is part of what is checked: the lists must match name for name and place for
    // place.
    EXPECT_EQ(memberNames(document), (std::vector<std::string> { "version", "SongName", "Transport", "Playback",
                                                                 "PatternEngine", "SequenceEngine", "Arrangement" }));
    EXPECT_EQ(static_cast<int>(document["version"]), 2);
    EXPECT_EQ(document["SongName"].toString(), "SONG");

    const auto transport = document["Transport"];
    EXPECT_EQ(memberNames(transport),
              (std::vector<std::string> { "bpm", "signatureNumerator", "signatureDenominator", "playheadTick",
                                          "songLoopEnabled", "songLoopRangeCustom", "songLoopStartTick",
                                          "songLoopLengthTicks" }));
    EXPECT_EQ(static_cast<double>(transport["bpm"]), 120.0);
    EXPECT_EQ(static_cast<int>(transport["signatureNumerator"]), 4);
    EXPECT_EQ(static_cast<int>(transport["signatureDenominator"]), 4);
    EXPECT_EQ(static_cast<double>(transport["playheadTick"]), 0.0);
    EXPECT_FALSE(static_cast<bool>(transport["songLoopEnabled"]));
    // The loop is off and not custom, yet a length is written: the one bar of 384 ticks that an
    // empty song falls back to.
    EXPECT_EQ(static_cast<double>(transport["songLoopLengthTicks"]), 384.0);
    EXPECT_EQ(static_cast<int>(document["Playback"]["activePlaybackSequenceNumber"]), 1);

    const auto* sequences = document["SequenceEngine"]["sequences"].getArray();
    // getArray gives null when the value isn't an array, so this has to be fatal before the
    // pointer is used.
    ASSERT_NE(sequences, nullptr);
    ASSERT_EQ(sequences->size(), 1);
    EXPECT_TRUE(juce::JSON::toString(sequences->getReference(0)).contains("SEQUENCE 1"));
}

TEST_F(SequencerStateJsonTest, RefusedDocumentsChangeNothing)
{
    // Starts from a tempo and a song name that aren't the defaults, so a refused load that reset
    // the engine would show.
    ASSERT_TRUE(engine->loadSequencerStateJson(documentWith("\"bpm\": 90.0", "")));
    engine->setSequencerPlaybackSequenceNumber(1);
    // Playing far from tick 0 makes a stopped or rewound transport visible. The render that
    // follows lets the start take effect before the reference values are taken.
    engine->playSequencerTransportFromTick(20000);
    render();
    ASSERT_TRUE(engine->isSequencerTransportPlaying());
    const auto pendingBefore = Access::pendingCommandCount(*engine);
    // The saved text includes the playhead. Nothing is rendered until the loop below is done, so
    // the playhead stands still and this text remains a valid reference for each refusal.
    const auto before = engine->saveSequencerStateJson();

    // The cases in turn: a version above and one below the accepted ones, no version, text cut
    // off, an array at the top, no PatternEngine, no SequenceEngine, and an Arrangement of the
    // wrong type. The last also carries a playhead of 1536, which must not reach the engine
    // although it comes before the bad body.
    std::vector<std::string> refused {
        documentWith("", "", 3),
        documentWith("", "", 0),
        "{\"SongName\": \"x\", \"PatternEngine\": {}, \"SequenceEngine\": {}, \"Arrangement\": {}}",
        "{",
        "[2]",
        "{\"version\": 2, \"SequenceEngine\": {}, \"Arrangement\": {}}",
        "{\"version\": 2, \"PatternEngine\": {}, \"Arrangement\": {}}",
        // The last body is refused: everything before it was read already.
        "{\"version\": 2, \"Transport\": {\"playheadTick\": 1536}, \"PatternEngine\": {}, \"SequenceEngine\": {},"
        " \"Arrangement\": \"not an object\"}",
    };
    for (const auto& [label, hostile] : nolk::test::hostileJsonTexts())
        refused.push_back(hostile);
    for (const auto& text : refused)
    {
        // Only the first 80 characters go into the failure message, which keeps it readable for
        // long texts.
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_FALSE(engine->loadSequencerStateJson(text));
        // The engine isn't reset between the texts, so a change let through by one of them would
        // also fail the checks of those after it.
        EXPECT_EQ(engine->saveSequencerStateJson(), before);
        EXPECT_EQ(Access::pendingCommandCount(*engine), pendingBefore) << "no release was posted";
        EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), SequencerPlaybackSourceKind::sequence);
        EXPECT_FALSE(engine->isSequencerCountInActive());
    }
    render();
    EXPECT_TRUE(engine->isSequencerTransportPlaying()) << "playback goes on";
    // A beat is 96 ticks, a quarter of the 384-tick bar, so 90 bpm gives 144 ticks a second and
    // one block about 0.77 tick. The two blocks rendered since the start add about 1.5, enough to
    // pass 20000.
    EXPECT_GT(engine->getSequencerPlayheadTick(), 20000);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 90.0);
}

TEST_F(SequencerStateJsonTest, ALoadLeavesTheTransportStoppedAtTheStoredPlayhead)
{
    // The transport has to be running first, or the load would have nothing to stop.
    engine->playSequencerTransportFromTick(20000);
    render();
    ASSERT_TRUE(engine->isSequencerTransportPlaying());

    ASSERT_TRUE(engine->loadSequencerStateJson(documentWith("\"playheadTick\": 1536.0", "")));
    // The loaded playhead reaches the transport when a block is rendered. As the transport is
    // stopped, the block doesn't move it on from 1536.
    render();
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 1536);
    EXPECT_EQ(engine->getSequencerSongName(), "Loaded");

    // A negative playhead doesn't make the document invalid: it loads, and -40 becomes 0.
    ASSERT_TRUE(engine->loadSequencerStateJson(documentWith("\"playheadTick\": -40", "")));
    render();
    EXPECT_EQ(engine->getSequencerPlayheadTick(), 0);
}

TEST_F(SequencerStateJsonTest, EmptyTextClearsAndDamagedTextIsRefused)
{
    // A pattern, a tempo and a name that differ from a fresh engine's, so clearing has something
    // to undo in each place.
    engine->sequencerPatternEngine().createPattern(0, "P");
    engine->setSequencerTempoBpm(99);
    engine->setSequencerSongName("Gone");
    // Empty text counts as a successful load of the default state, whereas a lone brace is damaged
    // text and returns false.
    EXPECT_TRUE(engine->loadSequencerStateJson(""));
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 0);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 120.0);
    EXPECT_EQ(engine->getSequencerSongName(), "SONG");
    // Even a cleared state holds one sequence, and the playback number must name it rather than a
    // sequence that no longer exists.
    ASSERT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 1);
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), engine->sequencerSequenceEngine().getSequenceNumberAt(0));

    EXPECT_FALSE(engine->loadSequencerStateJson("{"));
    // One byte more than the engine's own limit is enough for a refusal.
    EXPECT_FALSE(engine->loadSequencerStateJson(std::string(PadAuditionEngine::maximumSequencerStateJsonBytes + 1, ' ')));
}

// Texts the framework's parser cannot read safely are refused before it sees them: deep
// nesting would overflow its stack, and integers past 64 bits come back wrapped (this bpm as
// 100). The engine keeps what it had.
TEST_F(SequencerStateJsonTest, TextsTheParserCannotReadSafelyAreRefusedWithNothingChanged)
{
    engine->sequencerPatternEngine().createPattern(0, "KEPT");
    engine->setSequencerTempoBpm(99);
    engine->setSequencerSongName("Kept");
    const auto before = engine->saveSequencerStateJson();

    // The nesting is tried as the whole document and inside an unknown member of an object, since
    // a member the loader has no use for still has to be parsed. The bpm is 2 to the 64th plus
    // 100, which is why it would wrap to 100. The last number has 30 digits and stands where a
    // pattern id is read.
    const std::string texts[] = {
        std::string(200000, '[') + std::string(200000, ']'),
        "{\"version\": 2, \"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
        documentWith("\"bpm\": 18446744073709551716", ""),
        documentWith("", "\"activePlaybackPatternId\": 123456789012345678901234567890"),
    };

    for (const auto& text : texts)
    {
        EXPECT_FALSE(engine->loadSequencerStateJson(text)) << text.substr(0, 80);
        EXPECT_EQ(engine->saveSequencerStateJson(), before);
        // 99 rules out both a wrapped tempo of 100 and a reset to 120.
        EXPECT_EQ(engine->getSequencerTempoBpm(), 99.0);
    }

    // The same document with a plain 100 loads, so the refusal above was due to the size of the
    // integer and not to its place or its meaning.
    EXPECT_TRUE(engine->loadSequencerStateJson(documentWith("\"bpm\": 100", "")));
    EXPECT_EQ(engine->getSequencerTempoBpm(), 100.0);
}

TEST_F(SequencerStateJsonTest, TransportMembersAreReadWithinTheirLimits)
{
    // Pairs the text put inside Transport with the values the engine must report after loading it.
    struct Case
    {
        const char* transport;
        int numerator, denominator;
        std::int64_t loopStart, loopLength;
        double bpm;
    };
    // A bad value is corrected or replaced, and the document still loads. 7/8 is taken, while 7/4
    // falls back to 4/4 as a pair instead of keeping half of it. A custom length of 2 becomes 6
    // and a start of -100 becomes 0. A tempo given as text is ignored and leaves 120, and 1000 is
    // lowered to 320.
    const Case cases[] = {
        { "\"signatureNumerator\": 7, \"signatureDenominator\": 8", 7, 8, 0, 384, 120 },
        { "\"signatureNumerator\": 7, \"signatureDenominator\": 4", 4, 4, 0, 384, 120 },
        { "\"songLoopRangeCustom\": true, \"songLoopLengthTicks\": 2, \"songLoopStartTick\": -100", 4, 4, 0, 6, 120 },
        { "\"songLoopRangeCustom\": true, \"songLoopLengthTicks\": 768, \"songLoopStartTick\": 96", 4, 4, 96, 768,
          120 },
        // A stored range that is not custom is not what plays: the empty song loops one bar.
        { "\"songLoopLengthTicks\": 768, \"songLoopStartTick\": 96", 4, 4, 0, 384, 120 },
        { "\"bpm\": \"120\", \"songLoopEnabled\": 1", 4, 4, 0, 384, 120 },
        { "\"bpm\": 1000", 4, 4, 0, 384, 320 },
        { "\"bpm\": 95", 4, 4, 0, 384, 95 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.transport);
        // One engine takes the cases in turn, and each load replaces the transport completely. The
        // 4/4 expected after the 7/8 case depends on that.
        ASSERT_TRUE(engine->loadSequencerStateJson(documentWith(c.transport, "")));
        EXPECT_EQ(engine->getSequencerSignatureNumerator(), c.numerator);
        EXPECT_EQ(engine->getSequencerSignatureDenominator(), c.denominator);
        EXPECT_EQ(engine->getSequencerSongLoopStartTick(), c.loopStart);
        EXPECT_EQ(engine->getSequencerSongLoopLengthTicks(), c.loopLength);
        EXPECT_EQ(engine->getSequencerTempoBpm(), c.bpm);
        // Holds for each case, including the one that stores the number 1: only a real boolean
        // switches the loop on.
        EXPECT_FALSE(engine->getSequencerSongLoopEnabled());
    }
}

// Bodies made by a real engine, so the documents hold what a save writes.
class SequencerStateDocumentTest : public SequencerStateJsonTest
{
protected:
    // Sequences 3 and 5 only, and patterns with ids 1..7.
    std::string bodiesWithSequences3And5AndSevenPatterns()
    {
        auto source = makeEngine();
        auto& patterns = source->sequencerPatternEngine();
        for (int pattern = 0; pattern < 7; ++pattern)
            patterns.createPattern(pattern % 8, "P" + juce::String(pattern + 1));
        auto& sequences = source->sequencerSequenceEngine();
        // A fresh engine already has sequence 1, so adding 2 to 5 makes five. Deleting 1, 2 and 4
        // then leaves a gap before, between and around the numbers that remain.
        for (int number = 2; number <= 5; ++number)
            sequences.createSequence("S" + juce::String(number));
        sequences.deleteSequence(1);
        sequences.deleteSequence(2);
        sequences.deleteSequence(4);
        // Sequence 5 alone gets 3/4, so the numerator read after a load tells which sequence was
        // really selected.
        sequences.setSequenceSignature(5, 3, 4);
        const auto document = source->saveSequencerState();
        // Returns members without the outer braces, so the caller can put its own version and
        // Playback in front of them.
        return "\"PatternEngine\": " + juce::JSON::toString(document["PatternEngine"], true).toStdString()
               + ", \"SequenceEngine\": " + juce::JSON::toString(document["SequenceEngine"], true).toStdString()
               + ", \"Arrangement\": {}";
    }
};

TEST_F(SequencerStateDocumentTest, StoredSelectionsThatNameNothingFallBack)
{
    const auto bodies = bodiesWithSequences3And5AndSevenPatterns();
    struct Case
    {
        const char* playback;
        std::uint8_t sequence;
        std::uint64_t pattern;
        int numerator;
    };
    // 42 names no sequence, so the first one left, 3, is taken. A pattern id of 7.0 is a whole
    // number and counts as 7, but the text "7" doesn't and gives 0. 261 is 256 + 5: cut down to 8
    // bits it would pass for sequence 5, so it has to be checked before it is narrowed, and 3 is
    // expected.
    const Case cases[] = {
        { "\"activePlaybackSequenceNumber\": 42, \"activePlaybackPatternId\": 7", 3, 7, 4 },
        { "\"activePlaybackSequenceNumber\": 5, \"activePlaybackPatternId\": 7.0", 5, 7, 3 },
        { "\"activePlaybackSequenceNumber\": 261, \"activePlaybackPatternId\": 99", 3, 0, 4 },
        { "\"activePlaybackPatternId\": \"7\"", 3, 0, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.playback);
        const auto text = "{\"version\": 2, \"Playback\": {" + std::string(c.playback) + "}, " + bodies + "}";
        // A selection that names nothing is repaired and never a reason to refuse the document.
        ASSERT_TRUE(engine->loadSequencerStateJson(text));
        EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), c.sequence);
        // A stored pattern id is only remembered: the sequence is what plays after a load, even
        // when pattern 7 was found.
        EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), SequencerPlaybackSourceKind::sequence);
        EXPECT_EQ(engine->getSequencerPlaybackPatternId(), c.pattern);
        // Without a stored signature the playback sequence's is taken.
        EXPECT_EQ(engine->getSequencerSignatureNumerator(), c.numerator);
    }
}

TEST_F(SequencerStateDocumentTest, AVersion1DocumentBecomesOneSequenceOfItsPattern)
{
    auto source = makeEngine();
    const auto patternId = source->sequencerPatternEngine().createPattern(0, "OLD");
    // The document below names pattern 1 literally, so the id has to be certain before the text is
    // built.
    ASSERT_EQ(patternId, 1u);
    const auto patternBody = juce::JSON::toString(source->saveSequencerState()["PatternEngine"], true).toStdString();
    // Has no SequenceEngine, which a version 2 document would be refused for. Version 1 is allowed
    // to lack it because the load builds the sequence itself.
    const auto text = "{\"version\": 1, \"Transport\": {\"bpm\": 111.0, \"playheadTick\": 0}, \"Playback\": "
                      "{\"activePlaybackPatternId\": 1}, \"PatternEngine\": "
                      + patternBody + ", \"Arrangement\": {}}";

    ASSERT_TRUE(engine->loadSequencerStateJson(text));
    const auto& sequences = engine->sequencerSequenceEngine();
    ASSERT_EQ(sequences.getSequenceCount(), 1);
    ASSERT_EQ(sequences.getSequenceNumberAt(0), 1);
    EXPECT_EQ(sequences.findSequence(1)->name, "SEQUENCE 1");
    // The tempo of 111 comes from Transport and ends up in two places, the new sequence and the
    // engine.
    EXPECT_EQ(sequences.findSequence(1)->tempoBpm, 111.0);
    EXPECT_EQ(sequences.getPatternForGroup(1, 0), patternId);
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), 1);
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), patternId);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 111.0);
}

TEST_F(SequencerStateDocumentTest, SavingALoadedStateGivesTheSameText)
{
    // The steps below move as many parts as possible away from their defaults, because a value
    // that was lost but equals its default would go unnoticed in the comparison.
    auto& patterns = engine->sequencerPatternEngine();
    const auto pattern = patterns.createPattern(2, "A");
    sequencer::PadEventDefaults defaults;
    defaults.velocity = 90;
    ASSERT_NE(patterns.addEvent(pattern, 33, 48, defaults), 0u);
    auto& sequences = engine->sequencerSequenceEngine();
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 2, pattern));
    ASSERT_TRUE(sequences.setSequenceTempo(1, 97.5));
    std::uint64_t block = 0;
    ASSERT_TRUE(engine->appendSequencerSongPattern(pattern, 2, block));
    ASSERT_NE(engine->createSequencerPatternClips(pattern, 3072), 0u);
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(pattern));
    ASSERT_TRUE(engine->setSequencerSignature(6, 8));
    engine->setSequencerTempoBpm(133.25);
    engine->setSequencerSongName("Round Trip");
    engine->setSequencerSongLoopEnabled(true);
    engine->setSequencerSongLoopRange(384, 1536);
    // The seek needs the render after it to reach the playhead, otherwise the first save could
    // hold the old position and not 700.
    engine->seekSequencerTransportToTick(700);
    render();

    const auto first = engine->saveSequencerStateJson();
    auto other = makeEngine();
    ASSERT_TRUE(other->loadSequencerStateJson(first));
    FakeAudioIODevice otherDevice { FakeAudioDeviceSetup { 48000.0, 256, 2, 0 } };
    OfflineAudioDriver otherDriver { *other, otherDevice, { 2, 0, 256 } };
    otherDriver.start();
    otherDriver.renderBlock(256); // the stored playhead reaches the transport
    // Compares the whole text, so order, number format and ids have to survive the load as well as
    // the values.
    EXPECT_EQ(other->saveSequencerStateJson(), first);
}

} // namespace
} // namespace nolk::audio::test
