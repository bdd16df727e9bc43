// What a song render is asked for: its output options, its tick range and the items a master
// or one stem plays.
#include "audio/engine/PadAuditionEngine.h"
#include "ToolErrorMessage.h"
#include "host/HeadlessMcpHost.h"
#include "host/McpProjectScenario.h"
#include "mcp/McpRenderOptions.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace nolk::mcp::test
{
namespace
{
// Checks the two halves of a render request: the output options read from tool arguments, and the
// ticks and item ids that are to be rendered. For the options, a table turns each result or error
// into one line of text and also checks that reading them creates no folder. For the selection, a
// fixture lays out one item after another on a headless host, so that each range edge meets the
// end of one item and the start of the next. The service first gives a bare tick range; separate
// calls then add the ids for a master or a stem.
juce::String describe(const McpRenderOptions& options, const juce::File& root)
{
    return options.range + " " + options.fileType + " " + juce::String(options.sampleRate, 0) + " "
           + juce::String(options.bitDepth) + " " + juce::String(options.mp3BitRateKbps) + " "
           + options.destinationDirectory.getRelativePathFrom(root);
}

// The order of the checks is fixed by the reader and not by the JSON: the row with three bad
// options lists sampleRate last, yet that is the error reported.
TEST(McpRenderOptionsTest, OptionsAreCheckedInOrderAndNoFolderIsMade)
{
    nolk::test::TemporaryFolder root;
    // Only a path so far. Nothing creates the folder, which is what the child count in the loop
    // relies on.
    const auto fallback = root.file("Renders");
    const auto absolute = root.file("Out/Deep").getFullPathName();
    // Adds 6000 characters to the root path, more than the path limits of Linux (4096) and macOS
    // (1024).
    const auto tooLong = root.folder().getFullPathName() + juce::String::repeatedString("/abc", 1500);

    const struct
    {
        const char* description;
        // Rows that insert a path end the raw string just after the opening quote of the JSON
        // value; the piece after the path closes the quote and the object.
        juce::String arguments;
        // Decides the range only when the arguments give none: the row with every option passes
        // false and still gets "loop", from " LOOP" trimmed and put in lower case.
        bool songLoopEnabled;
        // Either the text from describe or "error: " and the whole message. Bounds are checked
        // before the list of allowed rates, so 44800 and 96000 fail with different messages, and
        // 48000.9 loses its fraction before the list is consulted.
        juce::String expected;
    } cases[] = {
        { "defaults, loop on", "{}", true, "loop wav 44100 24 320 Renders" },
        { "defaults, loop off", "{}", false, "all wav 44100 24 320 Renders" },
        { "every option", R"({"range": " LOOP", "fileType": "MP3", "sampleRate": 48000, "bitDepth": 16,
                             "mp3BitRateKbps": 192, "destinationDirectory": ")" + absolute + "\"}",
          false, "loop mp3 48000 16 192 Out/Deep" },
        { "a fraction of a rate", R"({"sampleRate": 48000.9, "bitDepth": 32})", true, "loop wav 48000 32 320 Renders" },
        { "a range not listed", R"({"range": "bar"})", true, "error: range must be one of: loop, all" },
        { "a file type not listed", R"({"fileType": "ogg"})", true, "error: fileType must be one of: wav, mp3" },
        { "a rate inside the bounds", R"({"sampleRate": 44800})", true, "error: sampleRate must be 44100 or 48000" },
        { "a rate outside the bounds", R"({"sampleRate": 96000})", true,
          "error: sampleRate must be between 44100 and 48000" },
        { "a rate as text", R"({"sampleRate": "44100"})", true, "error: sampleRate must be an integer" },
        { "a bit depth between the allowed", R"({"bitDepth": 20})", true, "error: bitDepth must be 16, 24 or 32" },
        { "an MP3 rate not listed, even for WAV", R"({"fileType": "wav", "mp3BitRateKbps": 160})", true,
          "error: mp3BitRateKbps must be 128, 192, 256 or 320" },
        { "the first bad option wins", R"({"mp3BitRateKbps": 1, "bitDepth": 20, "sampleRate": 1})", true,
          "error: sampleRate must be between 44100 and 48000" },
        { "a relative folder", R"({"destinationDirectory": "renders"})", true,
          "error: destinationDirectory must be an absolute folder path" },
        { "a home-relative folder", R"({"destinationDirectory": "~/renders"})", true,
          "error: destinationDirectory must be an absolute folder path" },
        { "an empty folder", R"({"destinationDirectory": ""})", true,
          "error: destinationDirectory must be an absolute folder path" },
        { "a folder that is no text", R"({"destinationDirectory": 5})", true,
          "error: destinationDirectory must be a string" },
        { "a folder longer than the system allows", R"({"destinationDirectory": ")" + tooLong + "\"}", true,
          "error: destinationDirectory is longer than a folder path may be" },
    };

    for (const auto& c : cases)
    {
        juce::String outcome;
        try
        {
            outcome = describe(readMcpRenderOptions(juce::JSON::parse(c.arguments), fallback, c.songLoopEnabled),
                               root.folder());
        }
        catch (const ToolError& error)
        {
            outcome = juce::String("error: ") + error.what();
            // A relative "renders" would resolve against the working directory, outside the
            // temporary root, so it has to be looked for there.
            EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("renders").exists()) << c.description;
        }
        EXPECT_EQ(outcome, c.expected) << c.description;
        // Runs for accepted rows too. The count covers direct children only, which is enough:
        // making Out/Deep would show up as Out.
        EXPECT_EQ(root.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0) << c.description;
    }

    // Has to come after the loop, whose rows expect the root to be empty. This fallback exists but
    // is a file, which is refused with a message of its own.
    ASSERT_TRUE(root.file("taken").replaceWithText("a file, not a folder"));
    EXPECT_EQ(messageOf([&] { readMcpRenderOptions(juce::JSON::parse("{}"), root.file("taken"), true); }),
              "The render destination is not a folder");
}

// On a headless host: a pattern block 0..384 with pad clips on pads 0 and 5, a detached pad
// clip of pad 2 at 384..768, track 1's audio clip 768..1152 and an instrument track's MIDI clip
// 1152..1536.
class SongRenderSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(juce::MessageManager::getInstance(), nullptr);
        auto& patterns = host.sequencer().sequencerPatternEngine();
        sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = 24;
        const auto beat = patterns.createPattern(0, "Beat");
        patterns.addEvent(beat, 0, 0, defaults);
        patterns.addEvent(beat, 5, 96, defaults);
        const auto fill = patterns.createPattern(0, "Fill");
        patterns.addEvent(fill, 2, 0, defaults);
        // Both patterns are cut to one bar, 384 ticks, before they are placed. At two bars the
        // beat would reach 768 and overlap the fill, and the edge cases below would no longer meet
        // exactly.
        ASSERT_TRUE(patterns.setPatternBars(beat, 1));
        ASSERT_TRUE(patterns.setPatternBars(fill, 1));
        ASSERT_NE(arrangement().createSequenceBlockFromPattern(patterns, beat, 0), 0u);
        // Makes pad clips without a block, which is why a render of the whole song finds only one
        // sequence block.
        ASSERT_NE(arrangement().createDetachedPatternClips(patterns, fill, 384), 0u);

        ASSERT_TRUE(arrangement().registerAudioAssetMetadata(mcpLoopAsset()));
        audioLane = arrangement().createAudioLane(1, false);
        audioClip = arrangement().createAudioClip(audioLane, 1, 768, 384, 0, 48000);
        midiClip = arrangement().createMidiClip(2, 1152, 384);
        ASSERT_NE(audioClip, 0u);
        ASSERT_NE(midiClip, 0u);
    }

    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }
    desktop::DesktopMcpService& service() { return host.service(); }

    // Looks the ids up by pad, so the tests need not know how the arrangement numbers or orders
    // its clips.
    std::set<std::uint64_t> padClipsOf(std::initializer_list<int> pads)
    {
        std::set<std::uint64_t> ids;
        for (int index = 0; index < arrangement().getPadClipCount(); ++index)
            if (const auto* clip = arrangement().getPadClipAt(index);
                std::find(pads.begin(), pads.end(), clip->globalPadIndex) != pads.end())
                ids.insert(clip->clipId);
        return ids;
    }

    // Leaves the id sets empty, so whatever a test finds in them was added by the service call
    // under test.
    runtime::TimelineExportRenderRequest rangeOf(std::int64_t start, std::int64_t end)
    {
        runtime::TimelineExportRenderRequest request;
        request.startTick = start;
        request.endTick = end;
        return request;
    }

    HeadlessMcpHost host;
    std::uint64_t audioLane { 0 };
    std::uint64_t audioClip { 0 };
    std::uint64_t midiClip { 0 };
};

TEST_F(SongRenderSelectionTest, TheRangeFollowsTheLoopOrTheWholeSongWithItsTail)
{
    EXPECT_EQ(service().songTimelineContentEndTick(), 1536);

    // The second number is a length and not an end: 384 + 768 gives the end tick 1152 expected
    // below.
    host.audioEngine().setSequencerSongLoopRange(384, 768);
    const auto loop = service().timelineExportRequestForRange("loop");
    EXPECT_EQ(loop.startTick, 384);
    EXPECT_EQ(loop.endTick, 1152);
    EXPECT_FALSE(loop.detectEffectTail);
    EXPECT_EQ(loop.sampleRate, 44100.0);
    // The range call fills in no state and no ids; choosing items is left to the calls tested
    // further down.
    EXPECT_TRUE(loop.sequencerState.empty());
    EXPECT_TRUE(loop.padClipIds.empty());

    const auto all = service().timelineExportRequestForRange("all");
    EXPECT_EQ(all.startTick, 0);
    EXPECT_EQ(all.endTick, 1536);
    EXPECT_TRUE(all.detectEffectTail);

    // With nothing left on the timeline the content end falls to 0, and "all" becomes the empty
    // range 0 to 0 instead of an error.
    arrangement().clear();
    EXPECT_EQ(service().songTimelineContentEndTick(), 0);
    EXPECT_EQ(service().timelineExportRequestForRange("all").endTick, 0);
}

// An item counts when it starts before the range's end and ends after its start. For 384 to 1152
// that keeps the fill (384 to 768) and the audio clip (768 to 1152), while the block ending at 384
// and the MIDI clip starting at 1152 only touch the range.
TEST_F(SongRenderSelectionTest, AMasterTakesEveryOverlappingItemButNotThoseTouchingAnEnd)
{
    auto request = rangeOf(384, 1152);
    service().addAllRenderableClips(request);

    EXPECT_TRUE(request.sequenceBlockIds.empty()) << "the block ends where the range starts";
    EXPECT_EQ(request.padClipIds, padClipsOf({ 2 }));
    EXPECT_EQ(request.audioClipIds, std::set<std::uint64_t> { audioClip });
    EXPECT_TRUE(request.midiClipIds.empty()) << "the MIDI clip starts where the range ends";

    auto everything = rangeOf(0, 1536);
    service().addAllRenderableClips(everything);
    EXPECT_EQ(everything.sequenceBlockIds.size(), 1u);
    EXPECT_EQ(everything.padClipIds, padClipsOf({ 0, 2, 5 }));
    EXPECT_EQ(everything.midiClipIds, std::set<std::uint64_t> { midiClip });
}

TEST_F(SongRenderSelectionTest, AStemTakesOnlyItsPadsAndTheClipsOfItsTracksLanes)
{
    auto pads = rangeOf(0, 1536);
    // The pads' clips are taken by pad number, and the block they belong to is not added, unlike
    // in a master.
    service().addClipsForRenderStem(pads, { 0, 5 }, {});
    EXPECT_EQ(pads.padClipIds, padClipsOf({ 0, 5 }));
    EXPECT_TRUE(pads.sequenceBlockIds.empty());
    EXPECT_TRUE(pads.audioClipIds.empty());
    EXPECT_TRUE(pads.midiClipIds.empty());

    // A second lane of track 1 holds a clip outside the range; the instrument track has no lane.
    const auto laterLane = arrangement().createAudioLane(1, false);
    // Starts at 1536, exactly where the range ends, so its lane matches but its position rules it
    // out.
    const auto laterClip = arrangement().createAudioClip(laterLane, 1, 1536, 384, 0, 48000);
    ASSERT_NE(laterClip, 0u);
    auto tracks = rangeOf(0, 1536);
    // Track 2 carries the MIDI clip, which lies inside the range and is still not taken: tracks
    // contribute through their audio lanes only.
    service().addClipsForRenderStem(tracks, {}, { 1, 2 });
    EXPECT_EQ(tracks.audioClipIds, std::set<std::uint64_t> { audioClip });
    EXPECT_TRUE(tracks.padClipIds.empty());
    EXPECT_TRUE(tracks.midiClipIds.empty());

    // Ends at 768, where track 1's clip starts, so stems follow the same edge rule as a master.
    auto empty = rangeOf(0, 768);
    service().addClipsForRenderStem(empty, {}, { 1 });
    EXPECT_TRUE(empty.audioClipIds.empty());
}

} // namespace
} // namespace nolk::mcp::test
