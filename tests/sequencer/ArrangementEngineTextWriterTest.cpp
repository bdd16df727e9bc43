// The arrangement's member of the sequencer state written run by run: after every kind of edit
// the text is the plain writer's text of the engine's own value, and what it writes anew is the
// changed records' runs, not the arrangement.
#include "ArrangementTestAccess.h"
#include "ArrangementTestHelpers.h"
#include "sequencer/ArrangementEngineTextWriter.h"
#include "sequencer/JsonTextWriter.h"
#include "tests/support/PiecesWrittenAnew.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::sequencer
{
namespace
{
std::string arrangementText(const SequencerArrangementEngine& engine)
{
    std::string text;
    appendMultiLineJsonTextAt(text, engine.saveToVar(), 2);
    return text;
}

std::string joinedArrangement(const std::vector<ArrangementEngineTextWriter::Piece>& pieces)
{
    std::string text;
    for (const auto& piece : pieces)
        text += *piece;
    return text;
}

AudioAssetMetadata quotedLoopAsset()
{
    AudioAssetMetadata asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 96000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    asset.asset = { "asset-loop", "assets/Loop \"1\".wav", "Loop \xc3\xa9", "wav", "hash" };
    return asset;
}

// 300 pattern blocks of three clips each, 300 audio clips and 300 MIDI clips of a note each.
struct WrittenSong
{
    WrittenSong()
    {
        pattern = test::makePattern(patterns, 0, 1, { { 0, 0 }, { 3, 96 }, { 5, 192, 48 } });
        EXPECT_TRUE(arrangement.registerAudioAssetMetadata(quotedLoopAsset()));
        lane = arrangement.createAudioLane(0, false);
        for (int index = 0; index < 300; ++index)
        {
            const std::int64_t start = index * 384;
            blocks.push_back(arrangement.createSequenceBlockFromPattern(patterns, pattern, start));
            audioClips.push_back(arrangement.createAudioClip(lane, 1, start, 384, 0, 48000));
            midiClips.push_back(arrangement.createMidiClip(7, start, 384));
            arrangement.addMidiClipNote(midiClips.back(), start, 96, 60, 100);
        }
    }

    SequencerPatternEngine patterns;
    SequencerArrangementEngine arrangement;
    std::uint64_t pattern = 0;
    std::uint64_t lane = 0;
    std::vector<std::uint64_t> blocks;
    std::vector<std::uint64_t> audioClips;
    std::vector<std::uint64_t> midiClips;
};

TEST(ArrangementEngineTextWriterTest, EveryTextIsThePlainTextAndOnlyTheChangedRunsAreWrittenAgain)
{
    struct Edit
    {
        const char* what;
        std::function<void(WrittenSong&)> apply;
        // What a write after it may write anew at most, in bytes; 0: no bound.
        std::size_t mostBytesAnew;
    };
    // A record is at most about 600 bytes here; a run at most 64 records. A move changes the
    // run the record leaves and the one it joins, and the runs of a lane or a block naming it.
    constexpr std::size_t fewRuns = 6 * 64 * 600;
    const std::vector<Edit> edits {
        { "nothing", [](WrittenSong&) {}, 1024 },
        { "a block moved from the start to the end",
          [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.moveSequenceBlock(s.blocks[0], 300 * 384)); }, fewRuns },
        { "an audio clip moved into the middle",
          [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.moveAudioClip(s.audioClips[299], 150 * 384 + 96)); }, fewRuns },
        { "an audio clip's gain", [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.setAudioClipGainDb(s.audioClips[10], -3.5f)); },
          fewRuns },
        { "a MIDI clip muted", [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.setMidiClipMuted(s.midiClips[200], true)); },
          fewRuns },
        { "a MIDI note added",
          [](WrittenSong& s) { EXPECT_NE(s.arrangement.addMidiClipNote(s.midiClips[5], 5 * 384 + 48, 24, 64, 90), 0u); },
          fewRuns },
        { "a pad clip made independent",
          [](WrittenSong& s) {
              const auto clip = s.arrangement.getPadClipForBlockAt(s.blocks[100], 0)->clipId;
              EXPECT_TRUE(s.arrangement.makePadClipIndependent(s.patterns, clip));
          },
          fewRuns },
        { "a block deleted", [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.deleteSequenceBlock(s.blocks[50])); }, fewRuns },
        { "a MIDI clip deleted", [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.deleteMidiClip(s.midiClips[0])); }, fewRuns },
        { "blocks of one id in two runs, as no edit leaves them",
          [](WrittenSong& s) {
              auto& blocks = SequencerArrangementEngineTestAccess::sequenceBlocks(s.arrangement);
              blocks[200] = blocks[10];
              blocks[200].timelineStartTick += 1;
              s.arrangement.bumpRevision();
          },
          fewRuns },
        { "the grid", [](WrittenSong& s) { EXPECT_TRUE(s.arrangement.setSongTimelineGrid(SongTimelineGrid::Bar)); }, 4096 },
        { "every audio clip deleted",
          [](WrittenSong& s) {
              for (const auto clip : s.audioClips)
                  s.arrangement.deleteAudioClip(clip);
          },
          0 },
        { "all gone", [](WrittenSong& s) { s.arrangement.clear(); }, 4096 },
    };

    WrittenSong s;
    ArrangementEngineTextWriter writer;
    auto last = writer.write(s.arrangement);
    ASSERT_EQ(joinedArrangement(last), arrangementText(s.arrangement));
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply(s);
        const auto now = writer.write(s.arrangement);
        EXPECT_EQ(joinedArrangement(now), arrangementText(s.arrangement));
        if (edit.mostBytesAnew != 0)
            EXPECT_LE(nolk::test::bytesWrittenAnew(last, now), edit.mostBytesAnew);
        last = now;
    }
}

TEST(ArrangementEngineTextWriterTest, AnEngineLoadedFromTheTextTakesTheKeptRunsAndAnotherEngineItsOwn)
{
    // An undo loads the state from its text: the engine is new, its records read the same.
    WrittenSong s;
    ArrangementEngineTextWriter writer;
    const auto first = writer.write(s.arrangement);
    SequencerArrangementEngine loaded;
    ASSERT_TRUE(loaded.loadFromVar(s.arrangement.saveToVar()));
    const auto again = writer.write(loaded);
    EXPECT_EQ(joinedArrangement(again), arrangementText(s.arrangement));
    EXPECT_LE(nolk::test::bytesWrittenAnew(first, again), 4096u);

    // Records of the same ids with other content, as another project's engine holds them.
    WrittenSong other;
    ASSERT_TRUE(other.arrangement.moveAudioClip(other.audioClips[3], 5000 * 384));
    ASSERT_TRUE(other.arrangement.setAudioClipGainDb(other.audioClips[7], 2.0f));
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(joinedArrangement(writer.write(s.arrangement)), arrangementText(s.arrangement));
        EXPECT_EQ(joinedArrangement(writer.write(other.arrangement)), arrangementText(other.arrangement));
    }
}

} // namespace
} // namespace nolk::sequencer
