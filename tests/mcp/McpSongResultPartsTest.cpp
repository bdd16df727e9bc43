// The song result put together from kept parts: after every kind of timeline edit it is the
// result a whole build gives, its written text is the text of its value (in both its forms), and
// what a small edit of a large song writes anew is the changed runs, not the lists.
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/McpSequencerResults.h"
#include "mcp/McpSongResultParts.h"
#include "mcp/McpWrittenJson.h"
#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/PiecesWrittenAnew.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Both forms of the text, as the endpoint sends them.
std::vector<TextPiece> bothForms(const WrittenJsonObject& object)
{
    auto all = object.textPieces();
    const auto inString = object.textInStringPieces();
    all.insert(all.end(), inString.begin(), inString.end());
    return all;
}

class McpSongResultPartsTest : public ::testing::Test
{
public:
    McpSongResultPartsTest()
    {
        // 200 pattern blocks of two clips each, 200 audio clips and 200 MIDI clips.
        auto& patterns = host.audioEngine().sequencerPatternEngine();
        pattern = patterns.createPattern(0, "Beat");
        patterns.setPatternBars(pattern, 1);
        patterns.addEvent(pattern, 0, 0, {});
        patterns.addEvent(pattern, 3, 96, {});
        sequencer::AudioAssetMetadata asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 96000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        EXPECT_TRUE(arrangement().registerAudioAssetMetadata(asset));
        lane = arrangement().createAudioLane(5, false);
        for (int index = 0; index < 200; ++index)
        {
            const std::int64_t start = index * 384;
            blocks.push_back(arrangement().createSequenceBlockFromPattern(patterns, pattern, start));
            audioClips.push_back(arrangement().createAudioClip(lane, 1, start, 384, 0, 48000));
            midiClips.push_back(arrangement().createMidiClip(7, start, 384));
        }
    }

    sequencer::SequencerArrangementEngine& arrangement() { return host.audioEngine().getSequencerArrangement(); }

    juce::var keptAnswer() { return kept.songArrangementResult(host.session(), host.audioEngine(), 0, 0); }
    juce::var wholeAnswer() { return desktop::songArrangementResult(host.session(), host.audioEngine(), 0, 0); }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
    desktop::McpSongResultParts kept;
    std::uint64_t pattern = 0;
    std::uint64_t lane = 0;
    std::vector<std::uint64_t> blocks;
    std::vector<std::uint64_t> audioClips;
    std::vector<std::uint64_t> midiClips;
};

TEST_F(McpSongResultPartsTest, EveryAnswerIsTheWholeBuildAndOnlyTheChangedRunsAreWrittenAgain)
{
    struct Edit
    {
        const char* what;
        std::function<void(McpSongResultPartsTest&)> apply;
        // What the answer after it may write anew at most, in bytes, in both forms; 0: no bound.
        std::size_t mostBytesAnew;
    };
    // An item is at most about 400 bytes in both forms; a run at most 64 items. A move changes
    // the run an item leaves and the one it joins in each list that shows it; the layout and
    // the entries of 200 blocks are written whole.
    constexpr std::size_t fewRuns = 6 * 64 * 400 + 200 * 600;
    using Test = McpSongResultPartsTest;
    const std::vector<Edit> edits {
        { "nothing", [](Test&) {}, 200 * 600 },
        { "a block moved from the start to the end",
          [](Test& t) { EXPECT_TRUE(t.arrangement().moveSequenceBlock(t.blocks[0], 400 * 384)); }, fewRuns },
        { "an audio clip moved into the middle",
          [](Test& t) { EXPECT_TRUE(t.arrangement().moveAudioClip(t.audioClips[199], 100 * 384 + 96)); }, fewRuns },
        { "an audio clip muted", [](Test& t) { EXPECT_TRUE(t.arrangement().setAudioClipMuted(t.audioClips[3], true)); },
          fewRuns },
        { "the audio lane routed elsewhere",
          [](Test& t) { EXPECT_TRUE(t.arrangement().setAudioLaneOutputRoute(t.lane, 6)); }, 0 },
        { "a MIDI note added",
          [](Test& t) { EXPECT_NE(t.arrangement().addMidiClipNote(t.midiClips[50], 50 * 384, 96, 60, 100), 0u); },
          fewRuns },
        { "a pad clip moved", [](Test& t) {
              const auto clip = t.arrangement().getPadClipForBlockAt(t.blocks[20], 0)->clipId;
              EXPECT_TRUE(t.arrangement().movePadClip(clip, 20 * 384 + 192));
          },
          fewRuns },
        { "a block deleted", [](Test& t) { EXPECT_TRUE(t.arrangement().deleteSequenceBlock(t.blocks[100])); }, fewRuns },
        { "everything gone", [](Test& t) { t.arrangement().clear(); }, 0 },
    };

    auto last = keptAnswer();
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        edit.apply(*this);
        const auto answer = keptAnswer();
        const auto expected = json::oneLineJson(wholeAnswer());

        EXPECT_EQ(json::oneLineJson(answer), expected);
        const auto* written = writtenObjectOf(answer);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(joinedText(written->textPieces()), expected);
        EXPECT_EQ(joinedText(written->textInStringPieces()), textInJsonString(expected));
        if (edit.mostBytesAnew != 0)
            EXPECT_LE(nolk::test::bytesWrittenAnew(bothForms(*writtenObjectOf(last)), bothForms(*written)),
                      edit.mostBytesAnew);
        last = answer;
    }
}

} // namespace
} // namespace nolk::mcp::test
