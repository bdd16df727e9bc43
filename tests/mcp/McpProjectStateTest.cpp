// The project state and the pad result read from a live session and engine: what a new project
// shows, how tracks, clips, hooks and targets appear, the exact text of a fixture project, and
// the pad result's sources and its refusal.
#include "McpResultChecks.h"
#include "host/HeadlessMcpHost.h"
#include "host/McpProjectScenario.h"
#include "domain/PadTrackModel.h"
#include "mcp/McpJson.h"
#include "mcp/McpProjectStateResult.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace nolk::mcp::test
{
namespace
{
using json::toOneLineText;

// Group and pad both count from 1, as the arguments of padResult do, so padId(2, 16) names the
// last pad of the second group.
domain::PadTrackId padId(std::uint16_t group, std::uint16_t pad)
{
    return domain::PadTrackId(domain::GroupId { group }, pad);
}

// GoogleTest builds a new fixture for each test, so no project, tempo or pad carries over from one
// test to the next. Members are built in the order they are declared and destroyed in reverse: the
// config folder is in place before the host starts and outlives it.
class McpProjectStateTest : public ::testing::Test
{
protected:
    desktop::DesktopMcpService& service() { return host.service(); }
    runtime::ProjectSession& session() { return host.session(); }

    // The first call to getInstance creates JUCE's message manager and makes the calling thread
    // the message thread, so this member has to stay ahead of the host. The pointer is not owned
    // here.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::ScopedConfigFolder config;
    HeadlessMcpHost host;
};

TEST_F(McpProjectStateTest, ANewProjectShowsEveryPadEmptyAndAnEmptySong)
{
    const auto state = service().projectStateResult();

    // The names are joined and compared as one string, so a member that is added, dropped or moved
    // fails here, not only one that is missing.
    EXPECT_EQ(memberNames(state).joinIntoString(","),
              "ok,modelGeneration,projectName,dirty,tempoBpm,signatureNumerator,signatureDenominator,signature,"
              "transport,selection,groups,patterns,sequences,timelineItems,sequenceBlocks,padClips,sequenceSongLayout,"
              "songLayout,audioTracks,loadedInstruments,midiInputSources,audioClips,midiClips,ticksPerBar");
    // A juce::var keeps int and int64 as separate types that print the same digits. These two
    // checks catch a change of type that a comparison of text would let through.
    EXPECT_TRUE(state["modelGeneration"].isInt());
    EXPECT_TRUE(state["ticksPerBar"].isInt64());

    const auto* groups = state["groups"].getArray();
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->size(), 8);
    // The counter is not reset between groups: 8 groups of 16 pads must give 0 to 127 without a
    // gap, the first pad of the second group being 16.
    int expectedGlobal = 0;
    for (const auto& group : *groups)
    {
        // The size of a var that is not an array is 0, so this check also stops the test before
        // the loop below could dereference a null array.
        ASSERT_EQ(group["pads"].size(), 16);
        for (const auto& pad : *group["pads"].getArray())
            EXPECT_EQ(static_cast<int>(pad["globalPadIndex"]), expectedGlobal++);
    }

    // The name and the colour are copied from the result into the expected object, so their values
    // are left open while their place among the members is still checked. The pad's own index
    // starts at 1, the global one at 0.
    const auto firstPad = (*groups)[0]["pads"][0];
    EXPECT_EQ(toOneLineText(firstPad),
              toOneLineText(json::object({ { "padIndex", 1 },
                                           { "globalPadIndex", 0 },
                                           { "name", firstPad["name"] },
                                           { "hasSample", false },
                                           { "hasInstrument", false },
                                           { "hasMidiInstrument", false },
                                           { "sourceKind", "empty" },
                                           { "sampleName", "" },
                                           { "sampleAnalysis", json::object({ { "analyzed", false } }) },
                                           { "instrumentName", "" },
                                           { "instrumentSharedInstanceId", "" },
                                           { "midiOutputName", "" },
                                           { "midiAudioInputName", "" },
                                           { "muteGroup", 0 },
                                           { "trackColour", firstPad["trackColour"] } })));

    EXPECT_EQ(toOneLineText(state["songLayout"]), toOneLineText(state["sequenceSongLayout"]));
    // Only the lowest bit of the mask is tested; other bits may be set as well without failing the
    // test.
    EXPECT_EQ(static_cast<juce::int64>(state["songLayout"]["issueMask"]) & 1, 1);
    EXPECT_FALSE(static_cast<bool>(state["songLayout"]["canEditAsLinearSong"]));
    EXPECT_EQ(toOneLineText(state["timelineItems"]), "[]");
}

TEST_F(McpProjectStateTest, MidiInputSourcesBeginWithTheTwoFixedOnes)
{
    // The text stops before the closing bracket, so the same two entries serve both checks: the
    // first adds only the bracket, the second adds the devices and then the bracket.
    const juce::String fixed = R"([{"identifier": "", "displayName": "ALL MIDI + KEYBOARD", "internalKeyboard": false}, )"
                               R"({"identifier": "__internal_keyboard", "displayName": "INTERNAL KEYBOARD", )"
                               R"("internalKeyboard": true})";
    EXPECT_EQ(toOneLineText(desktop::midiInputSourcesVar({})), fixed + "]");

    // The second device has an empty name and must be shown under its identifier, so "usb-2"
    // appears twice in its entry. Devices follow the fixed sources in the order given.
    const juce::Array<juce::MidiDeviceInfo> devices { juce::MidiDeviceInfo("Keys", "usb-1"), juce::MidiDeviceInfo("", "usb-2") };
    EXPECT_EQ(toOneLineText(desktop::midiInputSourcesVar(devices)),
              fixed + R"(, {"identifier": "usb-1", "displayName": "Keys", "internalKeyboard": false}, )"
                      R"({"identifier": "usb-2", "displayName": "usb-2", "internalKeyboard": false}])");
}

TEST_F(McpProjectStateTest, TracksAndMidiClipsShowWhatTheyHold)
{
    auto& sequencer = host.sequencer();
    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    // The audio track is made first and the instrument track second, which is why the state is
    // read at indexes 0 and 1 below.
    ASSERT_TRUE(session().createAudioTrackForSongTimeline(sequencer, audioTrack, domain::AudioTrackChannelMode::mono));
    ASSERT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer, instrumentTrack));

    // A clip showing its note area from source tick 96, with a note at source tick 192.
    auto& arrangement = sequencer.sequencerArrangement();
    const auto clipId = arrangement.createMidiClip(instrumentTrack, 0, 384);
    ASSERT_NE(clipId, 0u);
    auto* clip = arrangement.findMidiClipMutable(clipId);
    clip->sourceStartTick = 96;
    clip->sourceLengthTicks = 480;
    // The values are the note's id, start tick, length, key and velocity, in that order, as the
    // expected text below shows. The start counts from the beginning of the source, not from the
    // part the clip shows.
    clip->notes.push_back({ 77, 192, 48, 64, 100 });

    const auto state = service().projectStateResult();
    const auto audio = state["audioTracks"][0];
    const auto instrument = state["audioTracks"][1];
    // An audio track has no instrumentMidiInputSourceId at all, not an empty one; the member
    // appears only on the instrument track checked next.
    EXPECT_EQ(memberNames(audio).joinIntoString(","), "audioTrackId,name,kind,channelMode,trackColour");
    EXPECT_EQ(audio["kind"].toString(), "audio");
    EXPECT_EQ(audio["channelMode"].toString(), "mono");
    EXPECT_EQ(memberNames(instrument).joinIntoString(","),
              "audioTrackId,name,kind,channelMode,trackColour,instrumentMidiInputSourceId");
    EXPECT_EQ(instrument["kind"].toString(), "instrument");

    // The local start is the note's start less the clip's source start: 192 - 96 = 96. The source
    // start tick of 192 is reported beside it unchanged.
    EXPECT_EQ(toOneLineText(state["midiClips"][0]["notes"]),
              R"([{"noteId": 77, "startTick": 192, "clipLocalStartTick": 96, "lengthTicks": 48, "key": 64, )"
              R"("velocity": 100}])");
}

TEST_F(McpProjectStateTest, SettingsHooksFollowTicksPerBarInOrderOnlyWhenSet)
{
    // Whatever follows the last comma is the name of the last member, so this shows that nothing
    // comes after ticksPerBar while no hook is set.
    EXPECT_EQ(memberNames(service().projectStateResult()).joinIntoString(",").fromLastOccurrenceOf(",", false, false),
              "ticksPerBar");

    // The hooks are set here in another order than the one expected below, import first and device
    // last, because the order in the result belongs to the function that builds it. Calling that
    // function directly lets the test pass its own hooks and leave the host's service alone.
    desktop::DesktopMcpServiceCallbacks callbacks;
    callbacks.audioImportSettingsState = [] { return json::object({ { "import", 1 } }); };
    callbacks.metronomeState = [] { return json::object({ { "metronome", 1 } }); };
    callbacks.audioDeviceSettingsState = [] { return json::object({ { "device", 1 } }); };
    desktop::McpProjectStateParts parts;
    const auto state = desktop::projectStateResult(session(), host.audioEngine(), callbacks, {}, parts);

    EXPECT_TRUE(memberNames(state).joinIntoString(",").endsWith(
        "ticksPerBar,metronome,audioDeviceSettings,audioImportSettings"));
    EXPECT_EQ(toOneLineText(state["audioImportSettings"]), R"({"import": 1})");
}

TEST_F(McpProjectStateTest, TransportNamesItsStateAndThePlaybackTarget)
{
    const struct
    {
        // The last row, 9, stands for any number without a name of its own and must read as
        // "stopped".
        std::int32_t state;
        const char* name;
    } states[] = { { 0, "stopped" }, { 1, "playing" }, { 2, "recording_armed" }, { 3, "recording" }, { 9, "stopped" } };
    for (const auto& [state, name] : states)
        EXPECT_STREQ(desktop::transportStatusName(state), name) << state;

    const struct
    {
        // Only the sequence target carries a number. For song and pattern the member is left out
        // of the text altogether, not written as null.
        domain::PlaybackTarget target;
        const char* expected;
    } targets[] = {
        { { domain::PlaybackTargetKind::sequence, domain::SequenceNumber::from(3) },
          R"({"kind": "sequence", "sequenceNumber": 3})" },
        { { domain::PlaybackTargetKind::song, std::nullopt }, R"({"kind": "song"})" },
        { { domain::PlaybackTargetKind::pattern, std::nullopt }, R"({"kind": "pattern"})" },
    };
    for (const auto& [target, expected] : targets)
    {
        session().setActivePlaybackTarget(target);
        EXPECT_EQ(toOneLineText(service().transportStateVar()["activePlaybackTarget"]), expected);
    }

    // The loop's last pass left the pattern target active, so the transport is started with that
    // one.
    session().playTransport();
    const auto transport = service().transportStateVar();
    EXPECT_EQ(memberNames(transport).joinIntoString(","),
              "status,isSequencerPlaying,playheadTick,playbackPatternId,signatureNumerator,signatureDenominator,"
              "signature,activePlaybackTarget");
    EXPECT_EQ(transport["status"].toString(), "playing");
    EXPECT_EQ(toOneLineText(service().projectStateResult()["transport"]), toOneLineText(transport));
}

// An agent reads the playhead where it is drawn: within the pattern or sequence that plays, which
// the transport's own tick has gone round.
TEST_F(McpProjectStateTest, TransportReportsThePlayheadWithinWhatRepeats)
{
    auto& engine = host.audioEngine();
    nolk::test::FakeAudioIODevice device({ 48000.0, 480, 2, 0 });
    nolk::test::OfflineAudioDriver driver(engine, device, { 2, 0, 480 });
    driver.start();
    const auto pattern = engine.sequencerPatternEngine().createPattern(0, "P");
    const auto length = engine.sequencerPatternEngine().getPatternLengthTicks(pattern);
    // The lengths must be above zero: the sequence length is the divisor of the remainder taken
    // below, and a pattern without length has nothing to repeat.
    ASSERT_GT(length, 0);
    const auto sequence = engine.getSequencerPlaybackSequenceNumber();
    const auto sequenceLength = engine.sequencerSequenceEngine().getSequenceLengthTicks(engine.sequencerPatternEngine(), sequence);
    ASSERT_GT(sequenceLength, 0);
    // Five whole patterns and 100 ticks more. With a pattern of 384 ticks, for example, this is
    // 2020, and 2020 % 384 gives the 100 expected once the pattern is what plays.
    const std::int64_t at = 5 * length + 100;
    engine.seekSequencerTransportToTick(at);
    // A block is rendered after the seek and before the playhead is read. It does not move the
    // tick, as the last check of this test shows, so the expected values need no allowance for it.
    driver.renderBlock(480);
    EXPECT_EQ(service().transportStateVar()["playheadTick"].operator juce::int64(), at % sequenceLength)
        << "the default sequence";
    // Only what plays changes here, with no second seek, so the same transport tick now has to be
    // reduced by the pattern's length and not by the sequence's.
    ASSERT_TRUE(engine.setSequencerPlaybackPatternId(pattern));
    EXPECT_EQ(service().transportStateVar()["playheadTick"].operator juce::int64(), 100) << "the pattern";
    EXPECT_EQ(engine.getSequencerPlayheadTick(), at) << "the transport's tick goes on";
}

TEST_F(McpProjectStateTest, AFixtureProjectReadsAsTheCheckedInText)
{
    // The builder answers with text, and anything but an empty one stops the test and is printed
    // as the cause.
    ASSERT_EQ(buildMcpFixtureProject(host), "");

    const auto text = toOneLineText(service().projectStateResult());
    const auto golden = juce::File(NOLK_MCP_TEST_DATA).getChildFile("fixture-project-state.json");
    // Setting the variable to any value, even an empty one, rewrites the file from the current
    // output. The comparison below then reads back what was just written, so only a run without
    // the variable tests anything against the file. The "\n" argument keeps line endings the same
    // on every platform.
    if (std::getenv("NOLK_WRITE_GOLDEN") != nullptr)
        golden.replaceWithText(text + "\n", false, false, "\n");

    // A file that cannot be read loads as an empty string, so a missing golden file fails the test
    // instead of passing it.
    EXPECT_EQ(text + "\n", golden.loadFileAsString());
    // This id is above 2147483647, the largest 32-bit signed integer; cut to 32 bits it would read
    // -1294967296. This check and the next look at the text itself, so they count even in a run
    // that rewrites the golden file.
    EXPECT_TRUE(text.contains(R"("midiClipId": 3000000000,)"));
    EXPECT_FALSE(text.contains("U0VDUkVU"));
}

TEST_F(McpProjectStateTest, PadResultDescribesTheFirstSourceThePadHolds)
{
    ASSERT_EQ(buildMcpFixtureProject(host), "");
    // These members are present whatever the pad holds. A pad with a source has exactly one more,
    // at the end, named after the kind of source.
    const juce::StringArray fixed { "ok", "modelGeneration", "groupIndex", "padIndex", "globalPadIndex", "name",
                                    "hasSample", "hasInstrument", "hasMidiInstrument", "sourceKind", "mix",
                                    "insertEffectCount" };

    // Three inserts on the empty pad B 16, the second bypassed.
    const auto target = runtime::MixerInsertTarget::pad(padId(2, 16));
    for (int index = 0; index < 3; ++index)
        ASSERT_TRUE(session().addInsertEffect(target, domain::InsertEffectType::reverb));
    // Index 1 is the second insert, since the chain counts from 0. An insert is bypassed by its id
    // and not by its position, so the id has to be looked up first.
    const auto bypassedId = session().findPadTrack(padId(2, 16))->insertChain().effects.at(1).id;
    ASSERT_TRUE(session().setInsertEffectBypassed(target, bypassedId, true));

    const auto empty = service().padResult(2, 16);
    EXPECT_EQ(memberNames(empty), fixed);
    EXPECT_EQ(empty["sourceKind"].toString(), "empty");
    EXPECT_EQ(static_cast<int>(empty["globalPadIndex"]), 31);
    // Three inserts less the bypassed one: the count covers only those that are active.
    EXPECT_EQ(static_cast<int>(empty["insertEffectCount"]), 2);
    EXPECT_EQ(toOneLineText(empty["mix"]),
              R"({"levelDecibels": 0.0, "pan": 0.0, "sendALevel": 0.0, "sendBLevel": 0.0, "muted": false, "soloed": false})");

    const struct
    {
        int group;
        int pad;
        const char* sourceMember;
        const char* sourceKind;
    } sources[] = { { 1, 1, "sample", "audioSample" },
                    { 2, 3, "sample", "audioSample" },
                    { 1, 2, "instrument", "instrumentPlugin" },
                    { 2, 1, "midiInstrument", "midiInstrument" } };
    for (const auto& source : sources)
    {
        const auto pad = service().padResult(source.group, source.pad);
        // A fresh copy for each pass; adding to the shared list would carry one source's member
        // over into the next pad's expectation.
        auto expectedNames = fixed;
        expectedNames.add(source.sourceMember);
        EXPECT_EQ(memberNames(pad), expectedNames) << source.group << "-" << source.pad;
        EXPECT_EQ(pad["sourceKind"].toString(), source.sourceKind);
    }

    const auto analysed = service().padResult(1, 1)["sample"];
    EXPECT_EQ(memberNames(analysed).joinIntoString(","),
              "displayName,lengthInSamples,numChannels,triggerMode,pitchSemitones,reverse,muteGroup,region,adsr,loop,"
              "analysis,chopCuesNormalized");
    EXPECT_EQ(toOneLineText(analysed["chopCuesNormalized"]), "[0.0, 0.25, 0.5]");
    EXPECT_EQ(analysed["analysis"]["keyName"].toString(), "A");

    // A sample that was never analysed keeps both members: the analysis shrinks to a single false
    // flag and the cues are an empty list, so a reader need not test whether they exist.
    const auto neverAnalysed = service().padResult(2, 3)["sample"];
    EXPECT_EQ(toOneLineText(neverAnalysed["analysis"]), R"({"analyzed": false})");
    EXPECT_EQ(toOneLineText(neverAnalysed["chopCuesNormalized"]), "[]");
    EXPECT_EQ(neverAnalysed["triggerMode"].toString(), "gate");

    // The source is copied out, changed and set again as a whole, so the pad changes through the
    // session and not behind its back.
    auto midi = *session().findPadTrack(padId(2, 1))->midiInstrumentSource();
    midi.audioInputFirstChannel = -1;
    ASSERT_TRUE(session().setPadSource(padId(2, 1), domain::PadSource::midiInstrumentSource(midi)));
    const auto midiPad = service().padResult(2, 1)["midiInstrument"];
    // A first channel of -1 means no audio input: the number is reported as it is and
    // hasAudioInput turns false, while the MIDI output stays.
    EXPECT_EQ(static_cast<int>(midiPad["audioInputFirstChannel"]), -1);
    EXPECT_FALSE(static_cast<bool>(midiPad["hasAudioInput"]));
    EXPECT_TRUE(static_cast<bool>(midiPad["hasMidiOutput"]));

    // The exception is caught by hand because its text is checked as well as its type. Group 9 is
    // the first past the eight a project has; should the call return, the line after it records
    // the failure.
    try
    {
        service().padResult(9, 1);
        ADD_FAILURE() << "a pad of group 9 was described";
    }
    catch (const ToolError& error)
    {
        EXPECT_STREQ(error.what(), "No pad at groupIndex 9, padIndex 1");
    }
}

} // namespace
} // namespace nolk::mcp::test
