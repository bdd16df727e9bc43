/*
 * Checks that an arrangement survives being written to JSON and read back, and that the loader
 * drops or repairs what does not hold together. Some tests build a state with the editing calls,
 * save it with saveToVar and compare the reloaded engine record by record; others hand loadFromVar
 * a document written by hand and look at what is left. Engines that come from the loaded helper
 * also pass through the invariant check, so even a document full of bad records has to end as a
 * consistent arrangement. Ids in the document are kept, and the counters must end above them.
 */
#include "SequencerTestHelpers.h"
#include "SongTestHelpers.h"

#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"
#include "sequencer/SequencerValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
using Keys = std::vector<std::string>;

// The list must exist and hold at least one element, because the index operator of juce::var
// expects an array and an index inside it.
juce::var firstOf(const juce::var& object, const char* listKey)
{
    return object.getProperty(listKey, {})[0];
}

// Everything the arrangement holds, to compare two engines record by record.
struct ArrangementContent
{
    // Covers the pad side as capturePadSide sees it; the audio records, MIDI clips and grid need
    // the fields below. The id counters are not part of this struct, so tests that care about them
    // compare countersOf as well.
    PadSideState padSide;
    std::vector<AudioAssetMetadata> assets;
    std::vector<AudioLane> audioLanes;
    std::vector<AudioClip> audioClips;
    std::vector<MidiClip> midiClips;
    SongTimelineGrid grid {};

    // The comparison covers every field declared here, but a new field also has to be filled in
    // contentOf. Left at its default on both sides, it would compare equal whatever the engines
    // hold.
    bool operator==(const ArrangementContent&) const = default;
};

ArrangementContent contentOf(const SequencerArrangementEngine& arrangement)
{
    ArrangementContent content;
    content.padSide = capturePadSide(arrangement);
    // The revision tells how often an engine changed, not what it holds. An engine edited many
    // times and its freshly loaded copy, at revision 1, must still compare equal.
    content.padSide.revision = 0;
    // Records are copied in the engine's list order, so two engines with the same records in a
    // different order are not equal.
    for (int index = 0; index < arrangement.getAudioAssetCount(); ++index)
        content.assets.push_back(*arrangement.getAudioAssetMetadataAt(index));
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        content.audioLanes.push_back(*arrangement.getAudioLaneAt(index));
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
        content.audioClips.push_back(*arrangement.getAudioClipAt(index));
    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
        content.midiClips.push_back(*arrangement.getMidiClipAt(index));
    content.grid = arrangement.songTimelineGrid();
    return content;
}

// Through JSON text, as a project file carries it.
void saveAndLoadThroughText(const SequencerArrangementEngine& from, SequencerArrangementEngine& into)
{
    // The text built by toJsonText lives until the end of this statement, which is as long as the
    // raw pointer into it is needed. A failed ASSERT leaves only this helper; the calling test
    // runs on with whatever the target engine holds.
    ASSERT_TRUE(into.loadFromVar(parseJson(toJsonText(from.saveToVar()).toRawUTF8())));
}

// The nine counters as the engine writes them.
std::vector<double> countersOf(const SequencerArrangementEngine& arrangement)
{
    // The values come in the order the keys are written, and the tests below pick them by
    // position: 0 pad lane, 1 pad clip, 2 block, 3 local phrase, 4 local event, 5 audio lane, 6
    // audio clip, 7 MIDI clip, 8 MIDI note. Changing the order of the saved keys shifts these
    // positions.
    std::vector<double> counters;
    // This variable keeps the object alive during the loop. getDynamicObject returns a bare
    // pointer, which would dangle once the temporary from saveToVar was gone.
    const auto object = arrangement.saveToVar().getProperty("IdCounters", {});
    for (const auto& property : object.getDynamicObject()->getProperties())
        counters.push_back(static_cast<double>(property.value));
    return counters;
}

SequencerArrangementEngine loaded(const char* jsonText)
{
    SequencerArrangementEngine arrangement;
    // This has to be EXPECT, since the ASSERT macros return without a value and so work only in
    // functions returning void. After a failed load the invariants are still checked and the
    // engine is still returned.
    EXPECT_TRUE(arrangement.loadFromVar(parseJson(jsonText)));
    expectArrangementInvariants(arrangement);
    return arrangement;
}

// A state made with the editing operations: patterns, a sequence and a block made from it, an
// independent pad clip split once and duplicated, an asset, an audio lane and a clip whose
// every setting was changed, and a MIDI clip with notes.
class ArrangementJsonTest : public SongTest
{
protected:
    void buildFullState()
    {
        // The two patterns use different pads, 0 and 1 against 16, and different groups, so the
        // block made from the sequence gathers clips from both.
        const auto drums = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 96, 48 }, { 0, 288 } });
        const auto bass = makePattern(patterns, 1, 2, { { 16, 0, 96 }, { 16, 384 } });
        const auto number = sequences.createSequence("S");
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, drums));
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, bass));
        ASSERT_NE(arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 0), 0u);

        // The id returned is that of the first clip made, on pad 0. Only that one is made
        // independent below; the clip on pad 1 stays linked, so the saved state holds both content
        // kinds.
        const auto clip = arrangement.createDetachedPatternClips(patterns, drums, 1536, 768);
        ASSERT_NE(clip, 0u);
        ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, clip));
        std::uint64_t right = 0;
        // The split falls 200 ticks into the clip, at 1736, so the right-hand part begins in the
        // middle of its phrase and must be saved with a source start of its own. Its id comes back
        // through the last argument and is the one duplicated.
        ASSERT_TRUE(arrangement.splitPadClipAtTick(patterns, clip, 1536 + 200, right));
        ASSERT_NE(arrangement.duplicatePadClip(right, 3000), 0u);

        // Asset 10 has no file reference and asset 11 has one, so the key test can look at both
        // written forms.
        ASSERT_TRUE(arrangement.registerAudioAssetMetadata({ 10, 96000, 48000.0, 2, {} }));
        AudioAssetMetadata withFile { 11, 4800, 44100.0, 1, { "a-1", "assets/kick.wav", "Kick", "wav", "" } };
        ASSERT_TRUE(arrangement.registerAudioAssetMetadata(withFile));
        const auto lane = arrangement.createAudioLane(3, false);
        audioClip = arrangement.createAudioClip(lane, 10, 12, 120, 100, 32000);
        ASSERT_NE(audioClip, 0u);
        // These settings are moved off their defaults on purpose of comparison: a value lost on
        // the way would come back as a default and differ. The fades, 12 and 24 ticks, fit
        // together inside the clip's 120.
        ASSERT_TRUE(arrangement.setAudioClipGainDb(audioClip, -6.0f));
        ASSERT_TRUE(arrangement.setAudioClipPan(audioClip, 25));
        ASSERT_TRUE(arrangement.setAudioClipFades(audioClip, 12, 24));
        ASSERT_TRUE(arrangement.setAudioClipHoldTempo(audioClip, true));
        ASSERT_TRUE(arrangement.setAudioClipMuted(audioClip, true));

        const auto midi = arrangement.createMidiClip(7, 100, 384);
        ASSERT_NE(arrangement.addMidiClipNote(midi, 100, 48, 64, 90), 0u);
        // The second note asks for ticks 200 to 700, beyond the clip's 384 ticks on the timeline,
        // so the save has to cope with a note longer than its clip.
        ASSERT_NE(arrangement.addMidiClipNote(midi, 200, 500, 65, 100), 0u);
        ASSERT_TRUE(arrangement.setSongTimelineGrid(SongTimelineGrid::Bar));
    }

    // Kept so that a test can find the clip again in a reloaded engine; this works because a load
    // keeps ids.
    std::uint64_t audioClip { 0 };
};

TEST_F(ArrangementJsonTest, KeysAreWrittenInTheirOrder)
{
    buildFullState();
    const auto saved = arrangement.saveToVar();

    // The lists are compared as vectors, so a missing, extra or moved key fails alike. A key added
    // to the saved form must be added here in the same place.
    EXPECT_EQ(keysOf(saved), (Keys { "SongTimelineGrid", "PadLanes", "PadClips", "SequenceBlocks", "LocalPadPhrases",
                                     "AudioAssets", "AudioLanes", "AudioClips", "MidiClips", "IdCounters" }));
    EXPECT_EQ(saved.getProperty("SongTimelineGrid", {}).toString(), "BAR");
    EXPECT_EQ(keysOf(firstOf(saved, "PadLanes")), (Keys { "laneId", "globalPadIndex", "clipIds" }));
    EXPECT_EQ(keysOf(firstOf(saved, "PadClips")),
              (Keys { "clipId", "sequenceBlockId", "globalPadIndex", "timelineStartTick", "timelineLengthTicks",
                      "sourceStartTick", "contentKind", "sourcePatternId", "sourcePhraseId", "localPhraseId" }));
    // The first clip in the list starts at tick 0 and comes from the sequence block, whose clips
    // own local copies of their phrases.
    EXPECT_EQ(firstOf(saved, "PadClips").getProperty("contentKind", {}).toString(), "localPhrase");
    EXPECT_EQ(keysOf(firstOf(saved, "SequenceBlocks")), (Keys { "blockId", "sourceSequenceNumber", "sourcePatternId",
                                                                 "timelineStartTick", "timelineLengthTicks", "padClipIds" }));
    // firstOf returns by value; binding the result to a const reference keeps it alive to the end
    // of the test.
    const auto& phrase = firstOf(saved, "LocalPadPhrases");
    EXPECT_EQ(keysOf(phrase), (Keys { "localPhraseId", "globalPadIndex", "probabilityPercent", "coordinateLengthTicks",
                                      "originPatternId", "originPhraseId", "events" }));
    EXPECT_EQ(keysOf(firstOf(phrase, "events")),
              (Keys { "eventId", "startTick", "lengthTicks", "velocity", "nudgePercent", "key", "panPercent", "sliceNumber" }));
    EXPECT_EQ(keysOf(firstOf(saved, "AudioAssets")), (Keys { "audioAssetId", "sourceLengthSamples", "sourceSampleRate", "numChannels" }))
        << "no \"asset\" for an empty reference";
    // The second asset, number 11, is the one registered with a file.
    const auto& withFile = (*saved.getProperty("AudioAssets", {}).getArray())[1];
    EXPECT_EQ(keysOf(withFile.getProperty("asset", {})), (Keys { "assetId", "packageRelativeAssetPath", "displayName", "fileExtension" }))
        << "no \"contentHash\" when it is empty";
    EXPECT_EQ(keysOf(firstOf(saved, "AudioLanes")), (Keys { "audioLaneId", "outputRouteId", "autoRemoveWhenEmpty", "audioClipIds" }));
    EXPECT_EQ(keysOf(firstOf(saved, "AudioClips")),
              (Keys { "audioClipId", "audioLaneId", "audioAssetId", "timelineStartTick", "timelineLengthTicks",
                      "sourceStartSample", "sourceLengthSamples", "gainDb", "panPercent", "fadeInTicks", "fadeOutTicks",
                      "reverse", "holdTempo", "muted" }));
    const auto& midi = firstOf(saved, "MidiClips");
    EXPECT_EQ(keysOf(midi), (Keys { "midiClipId", "audioTrackId", "timelineStartTick", "timelineLengthTicks",
                                    "sourceStartTick", "sourceLengthTicks", "muted", "notes" }));
    EXPECT_EQ(keysOf(firstOf(midi, "notes")), (Keys { "noteId", "startTick", "lengthTicks", "key", "velocity" }));
    EXPECT_EQ(keysOf(saved.getProperty("IdCounters", {})),
              (Keys { "nextPadLaneId", "nextPadClipId", "nextSequenceBlockId", "nextLocalPhraseId", "nextLocalEventId",
                      "nextAudioLaneId", "nextAudioClipId", "nextMidiClipId", "nextMidiNoteId" }));
}

// The second cycle saves an engine that was itself loaded. It catches a value that the loader
// accepts but stores in a form that does not save the same way again.
TEST_F(ArrangementJsonTest, EditedStateSurvivesTwoSaveLoadCycles)
{
    buildFullState();
    SequencerArrangementEngine once;
    SequencerArrangementEngine twice;
    saveAndLoadThroughText(arrangement, once);
    saveAndLoadThroughText(once, twice);

    for (const auto* copy : { &once, &twice })
    {
        EXPECT_EQ(contentOf(*copy), contentOf(arrangement));
        // contentOf leaves the counters out, so they need this comparison. Records alone could
        // match while the next id handed out differs.
        EXPECT_EQ(countersOf(*copy), countersOf(arrangement));
        expectArrangementInvariants(*copy);
    }
    const auto& clip = *twice.findAudioClip(audioClip);
    // Exact comparison works here because -6 has an exact binary form and passes through text
    // unchanged.
    EXPECT_EQ(clip.gainDb, -6.0f);
    EXPECT_EQ(clip.panPercent, 25);
    EXPECT_EQ(clip.fadeInTicks, 12);
    EXPECT_EQ(clip.fadeOutTicks, 24);
    EXPECT_EQ(clip.sourceStartSample, 100);
    EXPECT_EQ(clip.sourceLengthSamples, 32000);
    EXPECT_TRUE(clip.holdTempo);
    EXPECT_TRUE(clip.muted);
    // buildFullState leaves reverse alone, so this shows that the neighbouring flags, both true,
    // do not spill into it.
    EXPECT_FALSE(clip.reverse);
    EXPECT_EQ(twice.getRevision(), 1u) << "a load counts once from the engine's own revision";
}

TEST_F(ArrangementJsonTest, EmptyObjectAndNonObjects)
{
    const auto empty = loaded("{}");
    EXPECT_EQ(empty.songTimelineGrid(), SongTimelineGrid::Sixteenth);
    // An object without IdCounters is still a valid document, and each of the nine counters starts
    // at 1 as in a new engine.
    EXPECT_EQ(countersOf(empty), std::vector<double>(9, 1.0));
    EXPECT_EQ(empty.getPadClipCount() + empty.getAudioAssetCount() + empty.getMidiClipCount(), 0);

    buildFullState();
    const auto before = contentOf(arrangement);
    const auto revision = arrangement.getRevision();
    // The third value is a string that merely looks like JSON, and the last is an array with an
    // object inside. Neither is an object itself, so neither may be read.
    for (const auto& notAnObject : { juce::var(), juce::var(5), juce::var("{}"), parseJson("[{}]") })
    {
        EXPECT_FALSE(arrangement.loadFromVar(notAnObject));
        // A refused load must not touch the engine at all. The loader therefore has to check the
        // outer value before it clears or replaces anything, and it may not count a revision.
        EXPECT_EQ(contentOf(arrangement), before);
        EXPECT_EQ(arrangement.getRevision(), revision);
    }
}

TEST(ArrangementJsonReadTest, SnapGridTexts)
{
    // The text is matched without regard to case or surrounding spaces, so both the saved "BAR"
    // and " No " would be understood. An unknown text, a number or a missing key gives Sixteenth,
    // the grid of a new engine, and the load still succeeds.
    const std::vector<std::pair<const char*, SongTimelineGrid>> cases {
        { R"({"SongTimelineGrid": "bar"})", SongTimelineGrid::Bar },
        { R"({"SongTimelineGrid": " No "})", SongTimelineGrid::NoSnap },
        { R"({"SongTimelineGrid": "1/8"})", SongTimelineGrid::Eighth },
        { R"({"SongTimelineGrid": "1/32"})", SongTimelineGrid::ThirtySecond },
        { R"({"SongTimelineGrid": "1/64"})", SongTimelineGrid::Sixteenth },
        { R"({"SongTimelineGrid": 1})", SongTimelineGrid::Sixteenth },
        { R"({"SongTimelineGrid": "HALF"})", SongTimelineGrid::Sixteenth },
        { R"({})", SongTimelineGrid::Sixteenth },
    };
    for (const auto& [text, grid] : cases)
        EXPECT_EQ(loaded(text).songTimelineGrid(), grid) << text;
}

// Each document holds one record (or a record and what it needs) that the loader must keep
// or drop exactly as its checks say.
TEST(ArrangementJsonReadTest, RecordsAreKeptOrDroppedByTheirChecks)
{
    // The clip is there to keep the phrase: a local phrase that no clip uses is removed during the
    // load, and its events could then not be counted. Clip and phrase are both 384 ticks long, so
    // the clip passes its own range check.
    const char* phraseWith = R"({"LocalPadPhrases": [{"localPhraseId": 4, "globalPadIndex": 2, "coordinateLengthTicks": 384,
                                 "events": [%s]}],
                                 "PadClips": [{"clipId": 1, "globalPadIndex": 2, "timelineStartTick": 0,
                                 "timelineLengthTicks": 384, "contentKind": "localPhrase", "localPhraseId": 4}]})";
    // The marker is replaced as plain text and not by printf rules. The lambda copies the pointer,
    // which refers to a string literal and so stays valid.
    const auto withEvents = [phraseWith](const std::string& events) {
        return juce::String(phraseWith).replace("%s", events).toStdString();
    };
    // The clip needs its asset and its lane in the same document. With those given, the channel
    // count, gain and pan are the values that decide what is kept.
    const char* assetAndClip = R"({"AudioAssets": [{"audioAssetId": 10, "sourceLengthSamples": 96000,
                                   "sourceSampleRate": 48000.0, "numChannels": %s}],
                                   "AudioLanes": [{"audioLaneId": 1}],
                                   "AudioClips": [{"audioClipId": 9, "audioLaneId": 1, "audioAssetId": 10,
                                   "timelineStartTick": 0, "timelineLengthTicks": 96, "sourceLengthSamples": 100,
                                   "gainDb": %g, "panPercent": %p}]})";
    // The values are passed as text so that they reach the parser exactly as written: "2" and
    // "2.0" are different inputs here, and a C++ number could not carry that difference.
    const auto withAsset = [assetAndClip](const char* channels, const char* gain, const char* pan) {
        return juce::String(assetAndClip).replace("%s", channels).replace("%g", gain).replace("%p", pan).toStdString();
    };

    struct Case
    {
        std::string name;
        std::string document;
        // The checks return nothing, which lets them use the ASSERT macros; a failed one ends that
        // check, and the loop goes on to the next case.
        std::function<void(const SequencerArrangementEngine&)> check;
    };

    // Builds a check for one expected count, held by value because the check runs long after this
    // call has returned. It asks for one phrase even when 0 events are expected: a bad event is
    // dropped alone and its phrase stays.
    const auto eventCount = [](int expected) {
        return [expected](const SequencerArrangementEngine& a) {
            ASSERT_EQ(a.getLocalPadPhraseCount(), 1);
            EXPECT_EQ(static_cast<int>(a.getLocalPadPhraseAt(0)->events.size()), expected);
        };
    };
    // The pair shows how far a bad value reaches. A bad channel count removes the asset and with
    // it the clip (0, 0), while a bad gain or pan removes just the clip (1, 0). Pan 300 would
    // become 300 - 256 = 44 if it were cut to eight bits before the range check, so the check has
    // to see the full number.
    const auto audio = [](int assets, int clips) {
        return [assets, clips](const SequencerArrangementEngine& a) {
            EXPECT_EQ(a.getAudioAssetCount(), assets);
            EXPECT_EQ(a.getAudioClipCount(), clips);
        };
    };

    // Each document differs from an acceptable one in the point its name gives. The load as a
    // whole succeeds in all of them, because loaded expects true; what changes is which records
    // are left and how far the counters moved.
    const std::vector<Case> cases {
        { "a good event", withEvents(R"({"eventId": 5, "startTick": 0, "lengthTicks": 24})"), eventCount(1) },
        { "velocity 0", withEvents(R"({"eventId": 5, "lengthTicks": 24, "velocity": 0})"), eventCount(0) },
        { "nudge 31", withEvents(R"({"eventId": 5, "lengthTicks": 24, "nudgePercent": 31})"), eventCount(0) },
        { "slice 65", withEvents(R"({"eventId": 5, "lengthTicks": 24, "sliceNumber": 65})"), eventCount(0) },
        { "an event past the phrase length loads",
          withEvents(R"({"eventId": 5, "startTick": 400, "lengthTicks": 24})"), eventCount(1) },
        { "events sorted by start, then id",
          withEvents(R"({"eventId": 9, "startTick": 48, "lengthTicks": 24}, {"eventId": 7, "startTick": 48, "lengthTicks": 24},
                        {"eventId": 8, "startTick": 0, "lengthTicks": 24})"),
          [](const SequencerArrangementEngine& a) {
              const auto& events = a.getLocalPadPhraseAt(0)->events;
              ASSERT_EQ(events.size(), 3u);
              // The document lists 9, 7, 8. Event 8 starts at 0 and comes first; 7 and 9 both
              // start at 48, so the lower id goes ahead.
              EXPECT_EQ(events[0].eventId, 8u);
              EXPECT_EQ(events[1].eventId, 7u);
              EXPECT_EQ(events[2].eventId, 9u);
          } },
        { "probability 100 drops the phrase and so its clip",
          R"({"LocalPadPhrases": [{"localPhraseId": 4, "globalPadIndex": 2, "coordinateLengthTicks": 384,
              "probabilityPercent": 100, "events": [{"eventId": 5, "lengthTicks": 24}]}],
              "PadClips": [{"clipId": 1, "globalPadIndex": 2, "timelineStartTick": 0, "timelineLengthTicks": 384,
              "contentKind": "localPhrase", "localPhraseId": 4}]})",
          [](const SequencerArrangementEngine& a) {
              EXPECT_EQ(a.getLocalPadPhraseCount(), 0);
              EXPECT_EQ(a.getPadClipCount(), 0);
              // Position 4 is the local event counter. Reading event 5 would have raised it to 6.
              EXPECT_EQ(countersOf(a)[4], 1.0) << "events of a dropped phrase are not read";
          } },
        { "a content kind that differs in case is linked",
          R"({"PadClips": [{"clipId": 1, "globalPadIndex": 2, "timelineStartTick": 0, "timelineLengthTicks": 384,
              "contentKind": "LocalPhrase", "sourcePatternId": 77}]})",
          [](const SequencerArrangementEngine& a) {
              ASSERT_EQ(a.getPadClipCount(), 1);
              // Read as a local clip it would have been dropped, since the document has no phrase
              // for it. The kind must match "localPhrase" letter for letter to count as local.
              EXPECT_EQ(a.getPadClipAt(0)->contentKind, PadClipContentKind::linkedPatternPhrase);
              EXPECT_EQ(a.getPadClipAt(0)->sourcePatternId, 77u) << "a linked clip stays though its pattern is missing";
          } },
        { "a pad without a lane gets one above every loaded lane id",
          R"({"PadLanes": [{"laneId": 40, "globalPadIndex": 3}, {"laneId": 41, "globalPadIndex": 3}],
              "PadClips": [{"clipId": 1, "globalPadIndex": 2, "timelineStartTick": 0, "timelineLengthTicks": 96},
                           {"clipId": 2, "globalPadIndex": 3, "timelineStartTick": 0, "timelineLengthTicks": 96}],
              "IdCounters": {"nextPadLaneId": 3}})",
          [](const SequencerArrangementEngine& a) {
              ASSERT_EQ(a.getPadLaneCount(), 2) << "the second lane of pad 3, left empty, is dropped";
              // The stored counter says 3, but the loaded lanes reach 41, so the new lane gets 42.
              // Lane 41 counts although it is dropped itself, which means that the counter must be
              // raised before a missing lane is made.
              EXPECT_EQ(a.findPadLaneForGlobalPad(2)->laneId, 42u);
              // Of two lanes for one pad, the first in the document keeps the pad and takes its
              // clips.
              EXPECT_EQ(a.findPadLaneForGlobalPad(3)->laneId, 40u);
          } },
        { "a local clip without its phrase is dropped",
          R"({"PadClips": [{"clipId": 1, "globalPadIndex": 2, "timelineStartTick": 0, "timelineLengthTicks": 96,
              "contentKind": "localPhrase", "localPhraseId": 4}]})",
          [](const SequencerArrangementEngine& a) {
              EXPECT_EQ(a.getPadClipCount(), 0);
              // Position 1 is the pad clip counter: clip 1 was dropped, and still the next id is
              // 2.
              EXPECT_EQ(countersOf(a)[1], 2.0) << "its id still counts";
          } },
        { "an unused local phrase goes", R"({"LocalPadPhrases": [{"localPhraseId": 4, "globalPadIndex": 2,
              "coordinateLengthTicks": 384, "events": [{"eventId": 5, "lengthTicks": 24}]}]})",
          [](const SequencerArrangementEngine& a) {
              EXPECT_EQ(a.getLocalPadPhraseCount(), 0);
              // Here the phrase passes its own checks and goes later, for want of a clip. Its ids
              // have been read by then, so phrase 4 and event 5 leave the counters at 5 and 6,
              // unlike the phrase dropped for its probability.
              EXPECT_EQ(countersOf(a)[3], 5.0);
              EXPECT_EQ(countersOf(a)[4], 6.0);
          } },
        { "numChannels 2", withAsset("2", "-6", "25"), audio(1, 1) },
        { "numChannels 2.0 drops the asset and its clips", withAsset("2.0", "-6", "25"), audio(0, 0) },
        { "pan 300 is not taken as 44", withAsset("2", "0", "300"), audio(1, 0) },
        { "gain 1e300 has no float", withAsset("2", "1e300", "0"), audio(1, 0) },
        { "gain 30 is out of range", withAsset("2", "30", "0"), audio(1, 0) },
        { "an auto-remove audio lane left empty goes, a plain one stays",
          R"({"AudioLanes": [{"audioLaneId": 1, "autoRemoveWhenEmpty": true}, {"audioLaneId": 2, "audioClipIds": [5]}]})",
          [](const SequencerArrangementEngine& a) {
              // Lane 1 goes because it asks for removal when empty. Lane 2 does not ask, so it
              // stays, although the clip 5 in its list is nowhere in the document.
              ASSERT_EQ(a.getAudioLaneCount(), 1);
              EXPECT_EQ(a.getAudioLaneAt(0)->audioLaneId, 2u);
              // A lane's list is made again from the clips that loaded, so the saved one cannot
              // bring in an id without a record.
              EXPECT_TRUE(a.getAudioLaneAt(0)->audioClipIds.empty()) << "a stale id list is not trusted";
          } },
        { "a MIDI clip without a source length gets one, grown to its last note",
          R"({"MidiClips": [{"midiClipId": 3, "audioTrackId": 7, "timelineStartTick": 0, "timelineLengthTicks": 96,
              "sourceStartTick": 10, "notes": [{"noteId": 4, "startTick": 100, "lengthTicks": 200},
              {"noteId": 5, "startTick": 0, "lengthTicks": 10, "key": 128}, {"noteId": 6, "lengthTicks": 10, "velocity": 0}]}]})",
          [](const SequencerArrangementEngine& a) {
              ASSERT_EQ(a.getMidiClipCount(), 1);
              const auto& clip = *a.getMidiClipAt(0);
              // The kept note runs from 100 to 100 + 200 = 300, which is longer than the 96 ticks
              // on the timeline, so the source length becomes 300.
              EXPECT_EQ(clip.sourceLengthTicks, 300);
              ASSERT_EQ(clip.notes.size(), 1u) << "key 128 and velocity 0 are dropped, the clip stays";
              // Position 8 is the MIDI note counter. Only the kept note 4 raises it, to 5; notes 5
              // and 6, dropped by their own checks, do not.
              EXPECT_EQ(countersOf(a)[8], 5.0);
          } },
        { "MIDI note ids of a dropped clip still count",
          R"({"MidiClips": [{"midiClipId": 3, "audioTrackId": 0, "timelineStartTick": 0, "timelineLengthTicks": 96,
              "notes": [{"noteId": 40, "startTick": 0, "lengthTicks": 10}]}]})",
          [](const SequencerArrangementEngine& a) {
              // The track id of 0 is what rules this clip out. Its notes are read before the clip
              // is refused, so note 40 takes the counter to 41 while the clip counter remains at
              // 1. Pad clips behave differently: there the id of a dropped local clip counts.
              EXPECT_EQ(a.getMidiClipCount(), 0);
              EXPECT_EQ(countersOf(a)[7], 1.0) << "a dropped clip's own id does not";
              EXPECT_EQ(countersOf(a)[8], 41.0);
          } },
    };

    for (const auto& c : cases)
    {
        // The checks and the helper report failures from shared lines, so the trace is what names
        // the case.
        SCOPED_TRACE(c.name);
        c.check(loaded(c.document.c_str()));
    }
}

TEST(ArrangementJsonReadTest, CountersNeverFallBelowTheLoadedIds)
{
    // The marker stands after the last list, so each replacement brings its own leading comma, and
    // an empty one still leaves a well-formed object.
    const char* clip9 = R"({"AudioAssets": [{"audioAssetId": 10, "sourceLengthSamples": 96000, "sourceSampleRate": 48000,
                            "numChannels": 2}], "AudioLanes": [{"audioLaneId": 1}],
                            "AudioClips": [{"audioClipId": 9, "audioLaneId": 1, "audioAssetId": 10, "timelineStartTick": 0,
                            "timelineLengthTicks": 96, "sourceLengthSamples": 100}] %s})";
    // The result is the larger of the stored counter and the highest loaded id plus one, here 9 +
    // 1 = 10. A stored 50 wins, and 50.7 loses its fraction. A text, a zero, a negative or a
    // number too large is ignored, as is an IdCounters that is not an object.
    const std::vector<std::pair<std::string, double>> cases {
        { R"(, "IdCounters": {"nextAudioClipId": 5})", 10.0 },
        { R"(, "IdCounters": {"nextAudioClipId": 50})", 50.0 },
        { R"(, "IdCounters": {"nextAudioClipId": 50.7})", 50.0 },
        { R"(, "IdCounters": {"nextAudioClipId": 0})", 10.0 },
        { R"(, "IdCounters": {"nextAudioClipId": -4})", 10.0 },
        { R"(, "IdCounters": {"nextAudioClipId": 1e300})", 10.0 },
        { R"(, "IdCounters": {"nextAudioClipId": "60"})", 10.0 },
        { R"(, "IdCounters": 60)", 10.0 },
        { "", 10.0 },
    };
    for (const auto& [counters, expected] : cases)
    {
        const auto document = juce::String(clip9).replace("%s", counters).toStdString();
        const auto arrangement = loaded(document.c_str());
        // The expected 10 comes from clip 9, so the test stops here if that clip did not load.
        ASSERT_EQ(arrangement.getAudioClipCount(), 1) << counters;
        const auto all = countersOf(arrangement);
        // Position 6 is the audio clip counter. Position 5 follows audio lane 1 and so is 2, and
        // position 0 stays at 1 because the document has no pad lanes.
        EXPECT_EQ(all[6], expected) << counters;
        EXPECT_EQ(all[5], 2.0) << counters;
        EXPECT_EQ(all[0], 1.0) << counters;
    }
}

// A lane lists its clips in timeline order whether the clips' ids are the counter's dense ones
// or a document's far apart, after the load and after a move past the others.
TEST(ArrangementJsonReadTest, LaneClipsFollowTheTimelineWithDenseOrSparseIds)
{
    const struct
    {
        const char* name;
        // Given in document order, which is not timeline order. The large ids still lie within the
        // whole numbers that a double holds exactly.
        std::uint64_t ids[3];
    } cases[] = {
        { "dense", { 3, 1, 2 } },
        { "sparse", { 3, 4000000000000, 2 } },
        { "sparse, largest first", { 9000000000000, 5, 7000 } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        // The clips start at 300, 100 and 200, in that order in the document.
        constexpr int starts[] = { 300, 100, 200 };
        std::string clips;
        // The ids are written as integer text, so the large ones reach the parser digit by digit.
        // The separator goes before each clip but the first.
        for (int index = 0; index < 3; ++index)
            clips += std::string(index > 0 ? ", " : "") + R"({"audioClipId": )" + std::to_string(each.ids[index])
                     + R"(, "audioLaneId": 1, "audioAssetId": 10, "timelineStartTick": )"
                     + std::to_string(starts[index]) + R"(, "timelineLengthTicks": 96, "sourceLengthSamples": 100})";
        const auto document = std::string(R"({"AudioAssets": [{"audioAssetId": 10, "sourceLengthSamples": 96000, )"
                                          R"("sourceSampleRate": 48000, "numChannels": 2}], "AudioLanes": [{"audioLaneId": 1}], )"
                                          R"("AudioClips": [)")
                              + clips + "]}";
        auto arrangement = loaded(document.c_str());
        ASSERT_EQ(arrangement.getAudioClipCount(), 3);
        ASSERT_NE(arrangement.findAudioLane(1), nullptr);
        // Starts of 300, 100 and 200 put the second clip first, then the third, then the first.
        // For the middle set that means 4000000000000, 2, 3, which sorting by id would get wrong.
        EXPECT_EQ(arrangement.findAudioLane(1)->audioClipIds,
                  (std::vector<std::uint64_t> { each.ids[1], each.ids[2], each.ids[0] }));

        // Moving the earliest clip to 1000 sends it behind 200 and 300. The dense set now reads 2,
        // 3, 1, so a lane that falls back to id order fails here even where the order after
        // loading happened to match the ids.
        ASSERT_TRUE(arrangement.moveAudioClip(each.ids[1], 1000));
        EXPECT_EQ(arrangement.findAudioLane(1)->audioClipIds,
                  (std::vector<std::uint64_t> { each.ids[2], each.ids[0], each.ids[1] }));
        expectArrangementInvariants(arrangement);
    }
}

// Deleting a block's last clip keeps the block; a save and load keeps it too, and the song
// stays linear and editable.
TEST_F(ArrangementJsonTest, EmptiedBlockComesBack)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 3, first));
    // Three blocks of one bar are appended, and the middle one covers ticks 384 to 768. Losing it
    // in the reload would leave that stretch without a block between its neighbours.
    const auto middle = entryIds(song, arrangement)[1];
    // The pattern plays one pad, so the block has a single clip and deleting it leaves the block
    // empty. This call is the one that keeps the block.
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(clipsOfBlock(arrangement, middle).front().clipId));

    SequencerArrangementEngine reloaded;
    saveAndLoadThroughText(arrangement, reloaded);
    EXPECT_EQ(contentOf(reloaded), contentOf(arrangement));
    ASSERT_NE(reloaded.findSequenceBlock(middle), nullptr);
    EXPECT_TRUE(song.analyse(patterns, reloaded).canEditAsLinearSong);
    // Appending to the reloaded engine also needs counters that are above the loaded ids, since
    // the new block and its clips take fresh ones.
    EXPECT_TRUE(song.appendPattern(patterns, reloaded, pattern, 1, first));
}

// A clip whose block did not load would name nothing; it loads detached instead.
TEST_F(ArrangementJsonTest, ClipOfADroppedBlockLoadsDetached)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 96 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 2, first));
    auto document = arrangement.saveToVar();
    // Copies of a juce::var share the same array and objects, so the change made through this
    // reference lands in the document itself.
    auto& blocks = *document.getProperty("SequenceBlocks", {}).getArray();
    // A block of length 0 is refused by the loader. The clips that name it are left untouched in
    // the document, so they now point to a block that will not exist.
    blocks[0].getDynamicObject()->setProperty("timelineLengthTicks", 0);

    SequencerArrangementEngine reloaded;
    ASSERT_TRUE(reloaded.loadFromVar(document));
    expectArrangementInvariants(reloaded);
    ASSERT_EQ(reloaded.getSequenceBlockCount(), 1);
    // Two blocks with a clip each on pads 0 and 1 make four clips, and none of them may be lost
    // with the block.
    ASSERT_EQ(reloaded.getPadClipCount(), 4);
    int detached = 0;
    for (int index = 0; index < reloaded.getPadClipCount(); ++index)
        detached += reloaded.getPadClipAt(index)->sequenceBlockId == 0 ? 1 : 0;
    // Exactly the two clips of the refused block carry block id 0, which stands for no block; the
    // other two keep theirs.
    EXPECT_EQ(detached, 2);

    const auto layout = song.analyse(patterns, reloaded);
    // The block id has to be cleared during the load. Left in place, it would be a reference to
    // nothing, which is a different issue from a clip that has no block.
    EXPECT_FALSE(layout.has(SongLayoutIssue::BrokenReference));
    EXPECT_TRUE(layout.has(SongLayoutIssue::DetachedPadClip));
    // The remaining block is the second one, from 384 to 768, and its place is unchanged by the
    // loss of the first.
    EXPECT_EQ(layout.songEndTickExclusive, 768);
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    // Detached clips must not keep the song from being built for playback.
    EXPECT_TRUE(buildSequenceSongPlaybackSnapshot(patterns, reloaded, song, false, 0, 0, 1, *snapshot));
    EXPECT_EQ(snapshot->triggerCount, 8);
}

// Hostile documents: no undefined behaviour (the sanitizer build runs this), counters stay
// above every loaded id, and nothing is sized from a value read.
TEST(ArrangementJsonReadTest, HostileDocumentsLoadSafely)
{
    // The numbers sit where conversions go wrong: 9007199254740992 is 2^53, beyond which a double
    // skips whole numbers, 1.8446744073709552e19 is 2^64, and 1e999 is too large for a double. A
    // velocity of 4294967296, or 2^32, would turn into 0 if cut to 32 bits. Other entries put a
    // text, list or flag where a number or object belongs.
    const std::vector<std::string> documents {
        R"({"PadClips": [{"clipId": -1, "globalPadIndex": 0, "timelineStartTick": 0, "timelineLengthTicks": 96}]})",
        R"({"PadClips": [{"clipId": 1e300, "globalPadIndex": 0, "timelineStartTick": 0, "timelineLengthTicks": 96}]})",
        R"({"PadClips": [{"clipId": 9007199254740993, "globalPadIndex": 0, "timelineStartTick": 0, "timelineLengthTicks": 96}]})",
        R"({"PadClips": [{"clipId": 9007199254740992, "globalPadIndex": 0, "timelineStartTick": 0, "timelineLengthTicks": 96,
            "sequenceBlockId": 1e300}], "IdCounters": {"nextPadClipId": 1.8446744073709552e19}})",
        R"({"PadClips": [{"clipId": 1, "globalPadIndex": 1e300, "timelineStartTick": -1e300, "timelineLengthTicks": 1e300}]})",
        R"({"PadClips": [{"clipId": 2, "globalPadIndex": 4, "timelineStartTick": 9007199254740000,
            "timelineLengthTicks": 9007199254740000, "sourceStartTick": 9007199254740000}]})",
        R"({"SequenceBlocks": [{"blockId": 3, "sourceSequenceNumber": 70000, "timelineStartTick": 0, "timelineLengthTicks": 1e19}]})",
        R"({"SequenceBlocks": "blocks", "PadLanes": 5, "PadClips": {"clipId": 1}, "AudioClips": [1, "x", null, [], true]})",
        R"({"LocalPadPhrases": [{"localPhraseId": 1, "globalPadIndex": 0, "coordinateLengthTicks": 1e300,
            "events": [{"eventId": 1, "lengthTicks": 1e300}]}]})",
        R"({"LocalPadPhrases": [{"localPhraseId": 1, "globalPadIndex": 0, "coordinateLengthTicks": 384,
            "events": [{"eventId": 1, "lengthTicks": 24, "velocity": 4294967296, "key": -1e300, "panPercent": "7"}]}]})",
        R"({"AudioAssets": [{"audioAssetId": 1, "sourceLengthSamples": 1e300, "sourceSampleRate": 1e999, "numChannels": 2}]})",
        R"({"AudioAssets": [{"audioAssetId": 1, "sourceLengthSamples": 100, "sourceSampleRate": 48000, "numChannels": 2,
            "asset": [1, 2]}], "AudioLanes": [{"audioLaneId": 1}], "AudioClips": [{"audioClipId": 1, "audioLaneId": 1,
            "audioAssetId": 1, "timelineStartTick": 0, "timelineLengthTicks": 96, "sourceStartSample": 9007199254740992,
            "sourceLengthSamples": 9007199254740992, "fadeInTicks": -9007199254740992, "gainDb": -1e308}]})",
        R"({"MidiClips": [{"midiClipId": 1, "audioTrackId": 1, "timelineStartTick": 9007199254740992,
            "timelineLengthTicks": 9007199254740992, "sourceStartTick": 9007199254740992,
            "notes": [{"noteId": 1, "startTick": 9007199254740992, "lengthTicks": 9007199254740992}]}]})",
        R"({"IdCounters": {"nextPadLaneId": -1, "nextPadClipId": 1e300, "nextSequenceBlockId": "x", "nextLocalPhraseId": [],
            "nextLocalEventId": {}, "nextAudioLaneId": true, "nextAudioClipId": null, "nextMidiClipId": 0.5,
            "nextMidiNoteId": -0.0}})",
    };

    for (const auto& document : documents)
    {
        SCOPED_TRACE(document);
        const auto arrangement = loaded(document.c_str());
        // Drawing an id advances a counter, so it is done on copies and the loaded engine stays as
        // it was.
        auto next = arrangement;
        // An accepted id of 2^53 puts its counter one higher, and that is the most any counter may
        // show after a load.
        const std::uint64_t largest = (std::uint64_t { 1 } << 53) + 1;
        for (const auto id : { next.nextLaneId(), next.nextClipId(), next.nextBlockId(), next.nextLocalPhraseId(),
                               next.nextLocalEventId(), next.nextAudioLaneId(), next.nextAudioClipId(),
                               next.nextMidiClipId(), next.nextMidiNoteId() })
        {
            EXPECT_GE(id, 1u);
            EXPECT_LE(id, largest);
        }
        // The copy above has already given out a clip id. A new copy yields the first id that
        // would follow the load, and that one must already exceed each loaded clip id.
        auto clipCounter = arrangement;
        const auto nextClip = clipCounter.nextClipId();
        for (int index = 0; index < arrangement.getPadClipCount(); ++index)
            EXPECT_GT(nextClip, arrangement.getPadClipAt(index)->clipId);
        // The bound applies to the end of the clip. A start and a length can each look acceptable
        // while their sum lies past the last tick.
        for (int index = 0; index < arrangement.getPadClipCount(); ++index)
            EXPECT_LE(arrangement.getPadClipAt(index)->timelineStartTick + arrangement.getPadClipAt(index)->timelineLengthTicks,
                      SequencerArrangementEngine::maximumTimelineTick);
        SequencerSongEngine song;
        // The pattern engine is empty, so linked clips refer to patterns that are not there. The
        // result does not matter; the analysis just has to get through whatever was loaded.
        SequencerPatternEngine patterns;
        (void) song.analyse(patterns, arrangement);
    }

    // A large document loads in time linear in its size: many clips on one pad, many blocks.
    auto* root = new juce::DynamicObject();
    juce::Array<juce::var> clips;
    juce::Array<juce::var> blocks;
    constexpr int count = 20000;
    // Ids start at 1 because 0 means no record. Clip and block of the same number share start and
    // length, so each block has one clip.
    for (int index = 1; index <= count; ++index)
    {
        auto* clip = new juce::DynamicObject();
        clip->setProperty("clipId", index);
        clip->setProperty("sequenceBlockId", index);
        clip->setProperty("globalPadIndex", 0);
        clip->setProperty("timelineStartTick", index * 96);
        clip->setProperty("timelineLengthTicks", 96);
        // Wrapping the bare pointer in a var hands it to reference counting, which frees the
        // object together with the last var that holds it.
        clips.add(juce::var(clip));
        auto* block = new juce::DynamicObject();
        block->setProperty("blockId", index);
        block->setProperty("timelineStartTick", index * 96);
        block->setProperty("timelineLengthTicks", 96);
        blocks.add(juce::var(block));
    }
    // Setting the property copies the array, so both arrays must be filled before this point.
    root->setProperty("PadClips", clips);
    root->setProperty("SequenceBlocks", blocks);
    SequencerArrangementEngine large;
    ASSERT_TRUE(large.loadFromVar(juce::var(root)));
    EXPECT_EQ(large.getPadClipCount(), count);
    EXPECT_EQ(large.getSequenceBlockCount(), count);
    // All clips share pad 0 and so end up in a single lane. Searching that lane anew for each clip
    // would take up to 20000 × 20000, or 400 million, steps.
    EXPECT_EQ(large.getPadLaneAt(0)->clipIds.size(), static_cast<std::size_t>(count));
}

} // namespace

namespace
{
// An audio asset whose file path leaves the package is dropped with its clip and reported;
// the rest of the timeline loads, and a save no longer names the path.
TEST(ArrangementJsonReadTest, AnAssetPathOutsideTheAssetsFolderDropsItsClipWithARepair)
{
    // The four assets differ only in their file reference: 10 stays inside the folder, 11 begins
    // with it but climbs out through "..", 12 is an absolute path, and 13 has no reference at all.
    // Each has a clip of its own, so the clips that are left show which assets were accepted.
    const char* document = R"({"AudioAssets": [
        {"audioAssetId": 10, "sourceLengthSamples": 96000, "sourceSampleRate": 48000.0, "numChannels": 2,
         "asset": {"assetId": "good", "packageRelativeAssetPath": "assets/good.wav"}},
        {"audioAssetId": 11, "sourceLengthSamples": 96000, "sourceSampleRate": 48000.0, "numChannels": 2,
         "asset": {"assetId": "up", "packageRelativeAssetPath": "assets/../../../../etc/hostname"}},
        {"audioAssetId": 12, "sourceLengthSamples": 96000, "sourceSampleRate": 48000.0, "numChannels": 2,
         "asset": {"assetId": "root", "packageRelativeAssetPath": "/etc/hostname"}},
        {"audioAssetId": 13, "sourceLengthSamples": 96000, "sourceSampleRate": 48000.0, "numChannels": 2}],
        "AudioLanes": [{"audioLaneId": 1}],
        "AudioClips": [
        {"audioClipId": 1, "audioLaneId": 1, "audioAssetId": 10, "timelineStartTick": 0, "timelineLengthTicks": 96, "sourceLengthSamples": 100},
        {"audioClipId": 2, "audioLaneId": 1, "audioAssetId": 11, "timelineStartTick": 96, "timelineLengthTicks": 96, "sourceLengthSamples": 100},
        {"audioClipId": 3, "audioLaneId": 1, "audioAssetId": 12, "timelineStartTick": 192, "timelineLengthTicks": 96, "sourceLengthSamples": 100},
        {"audioClipId": 4, "audioLaneId": 1, "audioAssetId": 13, "timelineStartTick": 288, "timelineLengthTicks": 96, "sourceLengthSamples": 100}]})";

    const auto arrangement = loaded(document);

    ASSERT_EQ(arrangement.getAudioAssetCount(), 2);
    EXPECT_EQ(arrangement.getAudioAssetMetadataAt(0)->audioAssetId, 10u);
    // Asset 13 stays: having no file reference is allowed, and only a path that leads elsewhere is
    // refused.
    EXPECT_EQ(arrangement.getAudioAssetMetadataAt(1)->audioAssetId, 13u);
    ASSERT_EQ(arrangement.getAudioClipCount(), 2);
    EXPECT_EQ(arrangement.getAudioClipAt(0)->audioClipId, 1u);
    EXPECT_EQ(arrangement.getAudioClipAt(1)->audioClipId, 4u);
    // Assets 11 and 12 each add an entry, and equal messages are not merged into one.
    EXPECT_EQ(arrangement.getLoadRepairs(),
              std::vector<std::string>(2, "Timeline audio asset path is not inside the package's assets folder; its clips were left out."));

    const auto saved = juce::JSON::toString(arrangement.saveToVar());
    // Both refused paths end in this word, so a single search covers the two of them.
    EXPECT_FALSE(saved.contains("hostname"));
    // An empty pattern engine is enough here, because the document has no pad clips or blocks that
    // could refer to a pattern.
    EXPECT_EQ(validateArrangementEngine(SequencerPatternEngine {}, arrangement).errorCount, 0);

    EXPECT_TRUE(loaded(R"({})").getLoadRepairs().empty());
}
} // namespace
