// The small result pieces and the song-timeline items, checked as the one-line JSON an agent
// reads, so that member order and number forms are part of every check.
#include "domain/AudioSampleAnalysis.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/TrackColour.h"
#include "mcp/DesktopTimelineItemView.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpTimelineItemsResult.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/PadClip.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace nolk::desktop
{
namespace
{
using mcp::json::toOneLineText;

// Takes just the three fields that decide the fallbacks for the shown name and the effective id.
// The rest is fixed, so the expected texts differ only where a fallback differs.
domain::ExternalPluginInsertState plugin(std::string descriptiveName, std::string sharedInstanceId,
                                         std::string identifier)
{
    domain::ExternalPluginInsertState state;
    state.name = "Synth";
    state.descriptiveName = std::move(descriptiveName);
    state.formatName = "VST3";
    state.identifier = std::move(identifier);
    state.fileOrIdentifier = "/plugins/Synth.vst3";
    // The fallback test below searches the JSON for this same text to show that the plugin's state
    // is not written out. The two must be changed together.
    state.stateBase64 = "U0VDUkVU";
    state.sharedInstanceId = std::move(sharedInstanceId);
    return state;
}

TEST(McpResultFragments, EachPieceWritesItsMembersInOrder)
{
    sequencer::Pattern emptyPattern;
    emptyPattern.patternId = 7;
    // The stored group index starts at 0 and the written one at 1, so 0 is expected as 1 and the 7
    // further down as 8.
    emptyPattern.groupIndex = 0;
    emptyPattern.name = "Empty";
    // One phrase without events. The expected eventCount is 0, which shows that events are counted
    // and not phrases.
    emptyPattern.padPhrases.push_back({ 1, 0, 10, {} });

    // A copy, so it keeps the id 7 and the name "Empty", and both appear again in its expected
    // text.
    sequencer::Pattern busyPattern = emptyPattern;
    busyPattern.groupIndex = 7;
    busyPattern.signatureNumerator = 7;
    busyPattern.signatureDenominator = 8;
    // Phrases with two, no and three events, so the count must be 5. Counting only the first
    // phrase would give 2, and counting phrases would give 3.
    busyPattern.padPhrases = { { 1, 112, 0, { {}, {} } }, { 2, 113, 0, {} }, { 3, 114, 0, { {}, {}, {} } } };

    sequencer::PadClip detached;
    // Above 4294967295, the largest 32-bit value, so an id narrowed on its way into the JSON would
    // come out as a different number.
    detached.clipId = 5000000000ull;
    detached.globalPadIndex = 17;
    detached.timelineStartTick = 96;
    detached.timelineLengthTicks = 384;
    detached.contentKind = sequencer::PadClipContentKind::localPhrase;
    detached.localPhraseId = 4;

    // The clip ids are in descending order on purpose: the JSON must repeat the list as stored,
    // [11, 10], and not sort it.
    sequencer::SequenceBlock patternBlock { 3, 0, 7, 0, 768, { 11, 10 } };

    // The rows also pin the special cases. A colour that is not custom has an empty hex text but
    // keeps its bytes, while 10, 255, 60 becomes #0AFF3C. A key root of -1 makes both the key name
    // and the mode "unknown", even though the mode is set to minor; root 9 gives "A" and lets the
    // mode show.
    const struct
    {
        const char* name;
        juce::var value;
        const char* expected;
    } cases[] = {
        { "colour not custom keeps its bytes", trackColourVar({ false, 10, 20, 30 }),
          R"({"custom": false, "hex": "", "red": 10, "green": 20, "blue": 30})" },
        { "custom colour", trackColourVar({ true, 10, 255, 60 }),
          R"({"custom": true, "hex": "#0AFF3C", "red": 10, "green": 255, "blue": 60})" },
        { "no analysis", sampleAnalysisVar(std::nullopt), R"({"analyzed": false})" },
        { "analysis without tempo or key",
          sampleAnalysisVar(domain::AudioSampleAnalysis { 0.0, 0.25f, -1, domain::AudioSampleKeyMode::minor, 0.5f, 3,
                                                          "abc" }),
          R"({"analyzed": true, "bpm": 0.0, "bpmConfidence": 0.25, "keyRoot": -1, "keyName": "unknown", )"
          R"("keyMode": "unknown", "keyConfidence": 0.5, "analysisVersion": 3, "assetContentHash": "abc"})" },
        { "analysis in A minor",
          sampleAnalysisVar(domain::AudioSampleAnalysis { 124.5, 1.0f, 9, domain::AudioSampleKeyMode::minor, 0.75f, 1,
                                                          "" }),
          R"({"analyzed": true, "bpm": 124.5, "bpmConfidence": 1.0, "keyRoot": 9, "keyName": "A", )"
          R"("keyMode": "minor", "keyConfidence": 0.75, "analysisVersion": 1, "assetContentHash": ""})" },
        { "instrument named by its name, found by its file", instrumentVar(plugin("", "", "")),
          R"({"name": "Synth", "displayName": "Synth", "descriptiveName": "", "formatName": "VST3", )"
          R"("identifier": "", "fileOrIdentifier": "/plugins/Synth.vst3", "manufacturerName": "", "category": "", )"
          R"("version": "", "sharedInstanceId": "", "effectiveInstanceId": "/plugins/Synth.vst3", "padNoteMidi": 60, )"
          R"("uniqueId": 0, "deprecatedUid": 0})" },
        { "pattern of the first group without events", patternSummaryVar(emptyPattern),
          R"({"patternId": 7, "name": "Empty", "groupIndex": 1, "bars": 2, "signature": "4/4", "timing": "1/16", )"
          R"("swingPercent": 50, "humanizePercent": 0, "probabilityPercent": 0, "eventCount": 0})" },
        { "pattern of the last group counts every phrase's events", patternSummaryVar(busyPattern),
          R"({"patternId": 7, "name": "Empty", "groupIndex": 8, "bars": 2, "signature": "7/8", "timing": "1/16", )"
          R"("swingPercent": 50, "humanizePercent": 0, "probabilityPercent": 0, "eventCount": 5})" },
        { "detached local clip with a large id", padClipVar(detached),
          R"({"padClipId": 5000000000, "sequenceBlockId": 0, "globalPadIndex": 17, "timelineStartTick": 96, )"
          R"("timelineLengthTicks": 384, "sourceStartTick": 0, "contentKind": "local_phrase", "sourcePatternId": 0, )"
          R"("sourcePhraseId": 0, "localPhraseId": 4})" },
        { "block made from a pattern keeps its clip order", sequenceBlockVar(patternBlock),
          R"({"sequenceBlockId": 3, "sourceSequenceNumber": 0, "sourcePatternId": 7, "timelineStartTick": 0, )"
          R"("timelineLengthTicks": 768, "padClipIds": [11, 10]})" },
        { "signature text", juce::var(signatureText(7, 8)), R"("7/8")" },
    };

    for (const auto& testCase : cases)
        EXPECT_EQ(toOneLineText(testCase.value), testCase.expected) << testCase.name;
}

// Goes through the fallbacks one step at a time. The shown name is the descriptive name, else the
// plain name. The effective id is the shared instance id, else the identifier, else the file.
TEST(McpResultFragments, InstrumentIdsAndNamesFallBackInOrderAndTheStateStaysInside)
{
    const struct
    {
        domain::ExternalPluginInsertState state;
        const char* displayName;
        const char* effectiveId;
    } cases[] = {
        { plugin("Big Synth", "shared-1", "VST3-Synth"), "Big Synth", "shared-1" },
        { plugin("", "", "VST3-Synth"), "Synth", "VST3-Synth" },
        { plugin("", "", ""), "Synth", "/plugins/Synth.vst3" },
    };

    for (const auto& testCase : cases)
    {
        const auto value = instrumentVar(testCase.state);
        EXPECT_EQ(value["displayName"].toString(), testCase.displayName);
        // The helper and the JSON member are held to the same expected text, so the two can't
        // drift apart.
        EXPECT_EQ(instrumentDisplayName(testCase.state), testCase.displayName);
        EXPECT_EQ(value["effectiveInstanceId"].toString(), testCase.effectiveId);
        // A count of the members as well as the text search, so a newly added member fails here
        // until someone has looked at whether it belongs in the output.
        EXPECT_EQ(value.getDynamicObject()->getProperties().size(), 14);
        EXPECT_FALSE(toOneLineText(value).contains("U0VDUkVU"));
    }
}

// A pattern engine and an arrangement to place items on.
class DesktopTimelineItemsTest : public ::testing::Test
{
protected:
    // A pattern of group A with events on the given pads (phrases in that order).
    std::uint64_t pattern(std::initializer_list<int> pads)
    {
        const auto id = patterns.createPattern(0, "P");
        // Each pad gets an event at tick 0, added in the order of the list, so pattern({ 3, 0 })
        // makes the phrase of pad 3 before that of pad 0. The ordering tests rely on that.
        for (const int pad : pads)
            EXPECT_NE(patterns.addEvent(id, pad, 0, {}), 0u);
        return id;
    }

    std::uint64_t audioLane(std::uint64_t track)
    {
        // Asset 1 is shared by the lanes of a test. It is registered on the first call and found
        // on later ones, so the helper can be called once per lane.
        if (! arrangement.hasAudioAsset(1))
        {
            sequencer::AudioAssetMetadata asset;
            asset.audioAssetId = 1;
            asset.sourceLengthSamples = 48000;
            asset.sourceSampleRate = 48000.0;
            asset.numChannels = 1;
            EXPECT_TRUE(arrangement.registerAudioAssetMetadata(asset));
        }
        return arrangement.createAudioLane(track, false);
    }

    // "kind id" of each item in order.
    std::vector<std::string> order() const
    {
        std::vector<std::string> result;
        // Builds the list afresh from the arrangement on each call. The kind is written as its
        // number because the enum has no text form here, and a mismatch then prints as readable
        // strings.
        for (const auto& item : buildDesktopTimelineItems(arrangement))
            result.push_back(std::to_string(static_cast<int>(item.kind)) + " " + std::to_string(item.id));
        return result;
    }

    // Must produce the same "kind id" form as order(), since the expected list is compared with it
    // as text.
    static std::string item(DesktopTimelineItemKind kind, std::uint64_t id)
    {
        return std::to_string(static_cast<int>(kind)) + " " + std::to_string(id);
    }

    // Dereferences without a check, so a caller has to know that the index is below
    // getPadClipCount().
    const sequencer::PadClip& clipAt(int index) const { return *arrangement.getPadClipAt(index); }

    sequencer::SequencerPatternEngine patterns;
    sequencer::SequencerArrangementEngine arrangement;
};

TEST_F(DesktopTimelineItemsTest, ItemsAtOneTickComeByLaneThenKindThenId)
{
    using Kind = DesktopTimelineItemKind;

    // Block and its clips at 0; phrases were made pad 3 first.
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern({ 3, 0 }), 0);
    ASSERT_NE(block, 0u);
    // Needed before the two lookups below, which read clips 0 and 1 without checking that they
    // exist.
    ASSERT_EQ(arrangement.getPadClipCount(), 2);
    // Finds the clips by their pad and not by their position, so the test does not depend on how
    // the engine orders two clips at the same tick.
    const auto pad3Clip = clipAt(0).globalPadIndex == 3 ? clipAt(0).clipId : clipAt(1).clipId;
    const auto pad0Clip = clipAt(0).globalPadIndex == 0 ? clipAt(0).clipId : clipAt(1).clipId;

    // At 1536: a MIDI clip (made first), a block with its clip of pad 5 and two detached clips
    // of the same pad.
    const auto midiClip = arrangement.createMidiClip(9, 1536, 384);
    const auto onePad = pattern({ 5 });
    const auto laterBlock = arrangement.createSequenceBlockFromPattern(patterns, onePad, 1536);
    // Checked before the next line follows the pointer to take the block's only clip.
    ASSERT_NE(arrangement.findSequenceBlock(laterBlock), nullptr);
    const auto blockClip = arrangement.findSequenceBlock(laterBlock)->padClipIds.at(0);
    // Two detached clips of the same pattern at the same tick. Together with the block's own clip
    // they match in tick, lane and kind, so only the id can decide their order.
    const auto firstDetached = arrangement.createDetachedPatternClips(patterns, onePad, 1536);
    const auto secondDetached = arrangement.createDetachedPatternClips(patterns, onePad, 1536);

    // At 3072: audio clips on lanes 1 and 0, the one on lane 1 made first.
    const auto laneZero = audioLane(4);
    const auto laneOne = audioLane(5);
    // Made before the clip on lane 0 but expected after it, which shows that the lane is compared
    // before the id.
    const auto onLaneOne = arrangement.createAudioClip(laneOne, 1, 3072, 96, 0, 4800);
    const auto onLaneZero = arrangement.createAudioClip(laneZero, 1, 3072, 96, 0, 4800);

    for (const auto id : { midiClip, laterBlock, firstDetached, secondDetached, onLaneOne, onLaneZero })
        ASSERT_NE(id, 0u);

    // At tick 0 pad 0 comes before pad 3 although its phrase was made second. At 1536 the block
    // comes before the MIDI clip, although that was made first, and both come before the clips of
    // pad 5. A sort by id alone would fail at each of the three ticks.
    EXPECT_EQ(order(), (std::vector<std::string> { item(Kind::sequenceBlock, block), item(Kind::padClip, pad0Clip),
                                                   item(Kind::padClip, pad3Clip), item(Kind::sequenceBlock, laterBlock),
                                                   item(Kind::midiClip, midiClip), item(Kind::padClip, blockClip),
                                                   item(Kind::padClip, firstDetached),
                                                   item(Kind::padClip, secondDetached),
                                                   item(Kind::audioClip, onLaneZero), item(Kind::audioClip, onLaneOne) }));

    // The order is a strict weak one: no item goes before itself, and a pair never both ways.
    const auto items = buildDesktopTimelineItems(arrangement);
    // Tries each pair of items in both directions. std::sort has undefined behaviour with a
    // comparison that breaks these rules, so they are checked directly and not just through a
    // sorted result.
    for (const auto& a : items)
    {
        EXPECT_FALSE(desktopTimelineItemViewLess(a, a));
        for (const auto& b : items)
            EXPECT_FALSE(desktopTimelineItemViewLess(a, b) && desktopTimelineItemViewLess(b, a));
    }
}

// The song result's item contents come in the items' order with each record's own fields, and
// the lists and the lanes' and blocks' ids stay in timeline order, after each of a row of moves
// that puts items before, among and after the others.
TEST_F(DesktopTimelineItemsTest, ContentsKeepTheItemOrderAndRecordsAfterMoves)
{
    using Kind = DesktopTimelineItemKind;
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern({ 3, 0 }), 1536);
    const auto onePad = pattern({ 5 });
    const auto laterBlock = arrangement.createSequenceBlockFromPattern(patterns, onePad, 3072);
    const auto detached = arrangement.createDetachedPatternClips(patterns, onePad, 1536);
    const auto midiClip = arrangement.createMidiClip(9, 1536, 384);
    const auto laneZero = audioLane(4);
    const auto laneOne = audioLane(5);
    const auto onLaneOne = arrangement.createAudioClip(laneOne, 1, 3072, 96, 0, 4800);
    const auto onLaneZero = arrangement.createAudioClip(laneZero, 1, 1536, 96, 0, 4800);
    // A failed creation gives 0, and moving or looking up such an id later would make the failures
    // below hard to read.
    for (const auto id : { block, laterBlock, detached, midiClip, onLaneOne, onLaneZero })
        ASSERT_NE(id, 0u);

    struct Move
    {
        const char* name;
        std::function<bool()> apply;
    };
    // The moves build on each other and are not undone. The block goes to 0, then to 3072 where
    // the later block starts, and only then does the later block leave for 96000. Changing the
    // order changes what the following rows test. The first row moves nothing, so the starting
    // state is checked too.
    const std::vector<Move> moves {
        { "nothing moved", [] { return true; } },
        { "block before all", [&] { return arrangement.moveSequenceBlock(block, 0); } },
        { "block onto the later one's start", [&] { return arrangement.moveSequenceBlock(block, 3072); } },
        { "later block far after", [&] { return arrangement.moveSequenceBlock(laterBlock, 96000); } },
        { "detached clip before all", [&] { return arrangement.movePadClip(detached, 0); } },
        { "audio clip after its neighbour", [&] { return arrangement.moveAudioClip(onLaneZero, 4000); } },
        { "audio clip to the other lane", [&] { return arrangement.moveAudioClipToLane(onLaneOne, laneZero, 0); } },
        { "MIDI clip far after", [&] { return arrangement.moveMidiClip(midiClip, 192000); } },
        { "MIDI clip back to the start", [&] { return arrangement.moveMidiClip(midiClip, 0); } },
    };

    // Compares pairs of start and id, so two items with the same start must be in ascending id
    // order. Starts 0, 3072, 3072 with ids 9, 4, 7 pass; swapping 4 and 7 fails.
    const auto inTimelineOrder = [&](const std::vector<std::uint64_t>& ids, auto&& startOf) {
        return std::is_sorted(ids.begin(), ids.end(), [&](std::uint64_t a, std::uint64_t b) {
            return std::make_pair(startOf(a), a) < std::make_pair(startOf(b), b);
        });
    };
    // Follows the result of the lookup at once, so each id in a lane or block list must still name
    // an existing clip after the moves.
    const auto padClipStart = [&](std::uint64_t id) { return arrangement.findPadClip(id)->timelineStartTick; };
    const auto audioClipStart = [&](std::uint64_t id) { return arrangement.findAudioClip(id)->timelineStartTick; };

    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.name);
        // A refused move would leave the arrangement as it was, and the checks below would pass
        // without having tested anything new.
        ASSERT_TRUE(move.apply());

        // Fetched again after each move, so the contents are compared with the arrangement as it
        // is now and not with a copy from before.
        const auto contents = timelineItemContents(arrangement);
        std::vector<DesktopTimelineItemView> views;
        for (const auto& content : contents)
        {
            // The views are collected in the order the contents came, so the comparison after the
            // loop covers order as well as content.
            views.push_back(content.view);
            EXPECT_TRUE(content.found);
            const auto id = content.view.id;
            // What a slot of kindFields holds depends on the kind. The checked slots follow the
            // order of the kind's own members in the JSON of the last test: for a pad clip the
            // sequence block id comes first and the pad index second, so slot 1 is the pad.
            switch (content.view.kind)
            {
                case Kind::sequenceBlock:
                    EXPECT_EQ(content.kindFields[1], arrangement.findSequenceBlock(id)->sourcePatternId);
                    break;
                case Kind::padClip:
                    EXPECT_EQ(content.kindFields[1], arrangement.findPadClip(id)->globalPadIndex);
                    break;
                case Kind::audioClip:
                    // This catches a stale record after the move to the other lane, since the clip
                    // then has to report its new lane.
                    EXPECT_EQ(content.kindFields[0], arrangement.findAudioClip(id)->audioLaneId);
                    break;
                case Kind::midiClip: EXPECT_EQ(content.kindFields[0], id); break;
            }
        }
        // Both functions must list the same items in the same order, so a caller may use either
        // one without the positions shifting.
        EXPECT_EQ(views, buildDesktopTimelineItems(arrangement));
        EXPECT_TRUE(std::is_sorted(views.begin(), views.end(), desktopTimelineItemViewLess));

        // The engine's own lists must be in order as well, by start and then by id, not just the
        // view built from them. A move therefore has to put the record in its new place and not
        // only change its start.
        const auto& clips = arrangement.padClipList();
        EXPECT_TRUE(std::is_sorted(clips.begin(), clips.end(), [](const auto& a, const auto& b) {
            return std::make_pair(a.timelineStartTick, a.clipId) < std::make_pair(b.timelineStartTick, b.clipId);
        }));
        const auto& blocks = arrangement.sequenceBlockList();
        EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
            return std::make_pair(a.timelineStartTick, a.blockId) < std::make_pair(b.timelineStartTick, b.blockId);
        }));
        for (const auto& each : blocks)
            EXPECT_TRUE(inTimelineOrder(each.padClipIds, padClipStart));
        // The id lists inside the lanes are kept apart from the main lists and can fall out of
        // order on their own. A lane that a move has emptied passes, as an empty range counts as
        // sorted.
        for (int index = 0; index < arrangement.getPadLaneCount(); ++index)
            EXPECT_TRUE(inTimelineOrder(arrangement.getPadLaneAt(index)->clipIds, padClipStart));
        // The move between lanes matters most here: the clip that arrives must be placed by its
        // start among those already in the lane, not added at the end.
        for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
            EXPECT_TRUE(inTimelineOrder(arrangement.getAudioLaneAt(index)->audioClipIds, audioClipStart));
    }
}

TEST_F(DesktopTimelineItemsTest, ItemsDescribeTheirKindAndWhatTheyBelongTo)
{
    // An arrangement without items must give an empty list, and as JSON the text [] rather than
    // null, so a reader can loop over it without a special case.
    EXPECT_TRUE(buildDesktopTimelineItems(arrangement).empty());
    EXPECT_EQ(toOneLineText(timelineItemsVar(arrangement)), "[]");

    // The first pattern of a new engine, which is why the expected text can write its pattern and
    // phrase ids as a plain 1.
    const auto detached = arrangement.createDetachedPatternClips(patterns, pattern({ 2 }), 96);
    const auto lane = audioLane(8);
    const auto audioClip = arrangement.createAudioClip(lane, 1, 192, 96, 0, 4800);
    const auto midiClip = arrangement.createMidiClip(9, 288, 384);
    // Four notes, which the item reports only as "noteCount": 4 and does not list one by one.
    for (const std::int64_t tick : { 288, 384, 480, 576 })
        ASSERT_NE(arrangement.addMidiClipNote(midiClip, tick, 48, 60, 100), 0u);
    // An audio clip whose lane no longer exists.
    ASSERT_NE(arrangement.findAudioClipMutable(audioClip), nullptr);
    // Writes to the record directly to make a lane id that matches nothing. The clip must still be
    // listed, with 999 as its parent, a lane index of -1 and an audio track id of 0.
    arrangement.findAudioClipMutable(audioClip)->audioLaneId = 999;

    const auto text = toOneLineText(timelineItemsVar(arrangement));
    // The ids of the three clips are put in from the values the engine returned; the other numbers
    // are written out. Each end tick is start plus length, so 96 + 768 gives 864, 192 + 96 gives
    // 288 and 288 + 384 gives 672. The audio clip's end equals the MIDI clip's start, which is why
    // the end is called exclusive.
    const auto expected = juce::String(R"([{"kind": "pad_clip", "id": )") + juce::String(detached)
                          + R"(, "parentId": 0, "laneIndex": 2, "timelineStartTick": 96, "timelineLengthTicks": 768, )"
                            R"("timelineEndTickExclusive": 864, "sequenceBlockId": 0, "globalPadIndex": 2, )"
                            R"("sourcePatternId": 1, "sourcePhraseId": 1, "detached": true}, )"
                            R"({"kind": "audio_clip", "id": )"
                          + juce::String(audioClip)
                          + R"(, "parentId": 999, "laneIndex": -1, "timelineStartTick": 192, "timelineLengthTicks": 96, )"
                            R"("timelineEndTickExclusive": 288, "audioLaneId": 999, "audioTrackId": 0, "audioAssetId": 1, )"
                            R"("reverse": false, "holdTempo": false, "muted": false}, )"
                            R"({"kind": "midi_clip", "id": )"
                          + juce::String(midiClip)
                          + R"(, "parentId": 9, "laneIndex": -1, "timelineStartTick": 288, "timelineLengthTicks": 384, )"
                            R"("timelineEndTickExclusive": 672, "midiClipId": )"
                          + juce::String(midiClip)
                          + R"(, "audioTrackId": 9, "sourceStartTick": 0, "sourceLengthTicks": 384, "muted": false, )"
                            R"("noteCount": 4}])";
    EXPECT_EQ(text, expected);
}

} // namespace
} // namespace nolk::desktop
