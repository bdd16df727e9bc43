// A sequencer state that loads saves into one that loads again to the same state: every number
// of a rich state, set to each extreme of the number types, and every text set to control
// characters and U+0000, is read, written as JSON a strict parser reads, and read back alike.
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "sequencer/BoundedJsonParser.h"
#include "sequencer/JsonTextWriter.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/JsonLeafPaths.h"
#include "tests/support/StrictJsonCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::audio::test
{
namespace
{
using nolk::test::describeJsonPath;

juce::var parsedState(const std::string& text)
{
    juce::var parsed;
    EXPECT_EQ(sequencer::parseBoundedJson(text, parsed), sequencer::JsonTextRefusal::none);
    return parsed;
}

// Patterns with events, sequences, song blocks, pad clips, an asset, an audio lane and clip, a
// MIDI clip with notes, a signature, a tempo, a song loop and a name.
void buildRichState(PadAuditionEngine& engine)
{
    auto& patterns = engine.sequencerPatternEngine();
    const auto pattern = patterns.createPattern(2, "A");
    sequencer::PadEventDefaults defaults;
    defaults.velocity = 90;
    ASSERT_NE(patterns.addEvent(pattern, 33, 48, defaults), 0u);
    ASSERT_NE(patterns.addEvent(pattern, 34, 96, defaults), 0u);
    auto& sequences = engine.sequencerSequenceEngine();
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, 1, 2, pattern));
    ASSERT_TRUE(sequences.setSequenceTempo(1, 97.5));
    std::uint64_t block = 0;
    ASSERT_TRUE(engine.appendSequencerSongPattern(pattern, 2, block));
    ASSERT_NE(engine.createSequencerPatternClips(pattern, 3072), 0u);

    auto& arrangement = engine.sequencerArrangement();
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata({ 11, 4800, 44100.0, 1, { "a-1", "assets/kick.wav", "Kick", "wav", "" } }));
    const auto lane = arrangement.createAudioLane(3, false);
    const auto clip = arrangement.createAudioClip(lane, 11, 12, 120, 100, 3200);
    ASSERT_NE(clip, 0u);
    ASSERT_TRUE(arrangement.setAudioClipGainDb(clip, -6.0f));
    ASSERT_TRUE(arrangement.setAudioClipFades(clip, 12, 24));
    const auto midi = arrangement.createMidiClip(7, 100, 384);
    ASSERT_NE(arrangement.addMidiClipNote(midi, 100, 48, 64, 90), 0u);

    ASSERT_TRUE(engine.setSequencerPlaybackPatternId(pattern));
    ASSERT_TRUE(engine.setSequencerSignature(6, 8));
    engine.setSequencerTempoBpm(133.25);
    engine.setSequencerSongName("Round Trip");
    engine.setSequencerSongLoopEnabled(true);
    engine.setSequencerSongLoopRange(384, 1536);
}

class SequencerStateRoundTripExtremesTest : public testing::Test
{
protected:
    SequencerStateRoundTripExtremesTest()
    {
        auto source = makeEngine();
        buildRichState(*source);
        base = parsedState(source->saveSequencerStateJson());
        leaves = nolk::test::jsonLeavesOf(base);
    }

    std::string documentWithToken(const nolk::test::JsonPath& path, const std::string& token)
    {
        return nolk::test::jsonTextWithTokenAt(base, path, token, [](const juce::var& root) {
            return sequencer::writeJsonText(root, sequencer::JsonLayout::multiLine);
        });
    }

    // When `text` loads, its save is strict JSON that loads into another engine, which saves
    // the same text. False when the engine refused the text.
    bool expectSaveLoadsAlike(const std::string& text, const std::string& what)
    {
        SCOPED_TRACE(what);
        if (! first->loadSequencerStateJson(text))
            return false;

        const auto saved = first->saveSequencerStateJson();
        EXPECT_EQ(nolk::test::strictJsonError(saved), "");
        if (! second->loadSequencerStateJson(saved))
            ADD_FAILURE() << "the saved state does not load";
        else
            EXPECT_TRUE(second->saveSequencerStateJson() == saved) << "the saved state loads into another state";
        return true;
    }

    juce::var base;
    nolk::test::JsonLeaves leaves;
    std::unique_ptr<PadAuditionEngine> first = makeEngine();
    std::unique_ptr<PadAuditionEngine> second = makeEngine();
};

TEST_F(SequencerStateRoundTripExtremesTest, EveryNumberAtEachExtremeLoadsIntoAStateWhoseSaveLoadsTheSame)
{
    const std::vector<std::string> extremes { "1.7976931348623157e308", "-1.7976931348623157e308", "5e-324",
                                              "2.2250738585072014e-308", "0.30000000000000004", "-0.0",
                                              "-2147483648", "2147483647", "-9223372036854775808",
                                              "9223372036854775807", "9007199254740993", "123456789.12345679" };
    ASSERT_GT(leaves.numbers.size(), 50u);
    int loaded = 0;

    for (const auto& path : leaves.numbers)
        for (const auto& token : extremes)
            loaded += expectSaveLoadsAlike(documentWithToken(path, token), describeJsonPath(path) + " = " + token) ? 1 : 0;

    EXPECT_GT(loaded, static_cast<int>(leaves.numbers.size() * extremes.size() / 2)) << "most states load";
}

TEST_F(SequencerStateRoundTripExtremesTest, EveryTextWithControlCharactersAndNulLoadsIntoAStateWhoseSaveLoadsTheSame)
{
    ASSERT_GT(leaves.texts.size(), 3u);

    for (const auto& path : leaves.texts)
        expectSaveLoadsAlike(documentWithToken(path, R"("A\u0000B\u0007C\u001f\u007f\"\\\/\ud83e\udd41")"),
                             describeJsonPath(path));
}
} // namespace
} // namespace nolk::audio::test
