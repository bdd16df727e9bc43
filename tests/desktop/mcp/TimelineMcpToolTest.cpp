// The timeline tools through the real controller: each action's answer, its errors, and what
// it leaves in the timeline, the settings file and the undo history.
#include "McpControllerFixture.h"

#include "desktop/controller/mcp/DesktopMcpArgumentReaders.h"
#include "desktop/controller/mcp/DesktopTimelineMcpTool.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::desktop;
using nolk::mcp::json::array;
using nolk::mcp::json::object;

// Tests name an action as an agent would and go through the controller's single entry for timeline
// tools. What an action did is then read from the session, the track area, the settings or the
// undo steps, not from the answer alone.
class TimelineMcpToolTest : public nolk::test::McpControllerFixture
{
protected:
    // The default is an empty object, so a call without arguments tests missing keys. Arguments
    // that are no object have to be passed explicitly.
    juce::var tool(const juce::String& action, const juce::var& arguments = object({}))
    {
        return impl().handleTimelineMcpTool(action, arguments);
    }
    // A refusal must hold exactly two properties, ok and error, so it cannot carry part of a
    // result. The checks are EXPECTs, so a wrong shape is reported and the text is still returned
    // for the caller to compare.
    juce::String error(const juce::String& action, const juce::var& arguments = object({}))
    {
        const auto result = tool(action, arguments);
        EXPECT_EQ(result.getDynamicObject()->getProperties().size(), 2) << text(result);
        EXPECT_EQ(result["ok"], juce::var(false));
        return result["error"].toString();
    }
    // Mutes in the session directly, without the tool under test. The track must exist, as its mix
    // state is read unchecked. That state is copied, changed in one field and written back whole,
    // so the other mix values stay. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void setMuted(std::uint64_t trackId)
    {
        auto mix = Access::core(impl()).session.findAudioTrack(trackId)->mixState();
        mix.muted = true;
        ASSERT_TRUE(Access::core(impl()).session.setAudioTrackMixState(trackId, mix));
        Access::ui(impl()).timelineWorkspace.trackArea().repaint();
    }
    // Reads the tool from the view, so a test sees whether a request took effect and not just what
    // was answered.
    TimelineEditTool shownTool() { return Access::ui(impl()).timelineWorkspace.viewState().tool; }
};

TEST_F(TimelineMcpToolTest, TheToolIsTrimmedAndLowerCasedAndOtherNamesFail)
{
    EXPECT_EQ(text(tool("set_timeline_tool", object({ { "tool", " Draw " } }))), "{\"ok\": true, \"tool\": \"draw\"}");
    EXPECT_EQ(shownTool(), TimelineEditTool::DRAW);
    EXPECT_EQ(text(tool("set_timeline_tool", object({ { "tool", "draw" } }))), "{\"ok\": true, \"tool\": \"draw\"}")
        << "the active tool still succeeds";
    // A missing key reads as an empty name and takes the same path as an unknown tool, so the
    // message ends after the colon.
    EXPECT_EQ(error("set_timeline_tool"), "Unknown timeline tool: ");
    EXPECT_EQ(error("set_timeline_tool", object({ { "tool", " Pencil" } })), "Unknown timeline tool: pencil");
    // Only the tool value is cleaned up, the action name has to match exactly. The message has the
    // same wording as for an unknown tool, but here it names the action.
    EXPECT_EQ(error("Set_Timeline_Tool", object({ { "tool", "cut" } })), "Unknown timeline tool: Set_Timeline_Tool");
    // None of the refused calls moved the view off DRAW, not even the one that carried the tool
    // name cut.
    EXPECT_EQ(shownTool(), TimelineEditTool::DRAW);
}

TEST_F(TimelineMcpToolTest, WaveformDetailAppliesNothingUnlessEveryKeyIsABoolean)
{
    EXPECT_EQ(error("set_timeline_waveform_lod"), "At least one timeline waveform LOD option must be provided");
    // Arguments that are no object count as no option given, so they get the same answer as an
    // empty object.
    EXPECT_EQ(error("set_timeline_waveform_lod", juce::var("lodOnPlay")),
              "At least one timeline waveform LOD option must be provided");
    // The number 1 is not taken for true: the type itself has to be boolean.
    EXPECT_EQ(error("set_timeline_waveform_lod", object({ { "lodOnPlay", 1 } })), "lodOnPlay must be a boolean");

    const auto settingsBefore = settingsText();
    // The valid key comes first, so a tool that applied each key as it read it would have stored
    // lodOnMovement before it met the bad one. All keys have to be read before the first is
    // applied.
    EXPECT_EQ(error("set_timeline_waveform_lod", object({ { "lodOnMovement", false }, { "lodOnPlay", "yes" } })),
              "lodOnPlay must be a boolean");
    EXPECT_EQ(settingsText(), settingsBefore) << "lodOnMovement must not apply when lodOnPlay is refused";
    EXPECT_TRUE(steps().empty());
    // Movement detail starts as true, so a false that slipped through would show here.
    EXPECT_TRUE(Access::timelineWaveformLod(impl()).onMovement);

    // The answer lists all three options, including lodOnAudioClipEdit, which was not sent and
    // keeps its value.
    EXPECT_EQ(text(tool("set_timeline_waveform_lod", object({ { "lodOnMovement", false }, { "lodOnPlay", true } }))),
              "{\"ok\": true, \"lodOnMovement\": false, \"lodOnAudioClipEdit\": false, \"lodOnPlay\": true}");
    EXPECT_EQ(stored("desktop.timeline.waveformLodOnMovement"), "0");
    EXPECT_EQ(stored("desktop.timeline.waveformLodOnPlay"), "1");
    // Each option that changes is a step of its own, so undoing this one call takes two steps.
    EXPECT_EQ(steps().size(), 2u);
}

TEST_F(TimelineMcpToolTest, ClearingMutesIsOneStepAndClearingNothingIsNone)
{
    const auto first = addAudioTrack();
    const auto second = addAudioTrack();
    setMuted(first);
    setMuted(second);
    // Drops the steps left by adding and muting the tracks, so that the counts below belong to the
    // clear tools alone.
    history().clearHistory();

    // Two tracks are muted and none is soloed, so this also shows that clearing solos does not
    // count or touch mutes.
    const auto solos = tool("clear_timeline_solos");
    EXPECT_EQ(solos["changed"], juce::var(false));
    EXPECT_EQ(static_cast<int>(solos["changedCount"]), 0);
    EXPECT_TRUE(steps().empty());

    const auto mutes = tool("clear_timeline_mutes");
    // The expected generation is read after the tool has run, so the answer has to carry the
    // number from after the change, not the one from before it.
    EXPECT_EQ(text(mutes), "{\"ok\": true, \"changed\": true, \"changedCount\": 2, \"modelGeneration\": " +
                               juce::String(Access::core(impl()).session.getModelGeneration()) + "}");
    // Two tracks change but only one step is recorded, so a single undo brings both mutes back.
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change MUTE to OFF for all timeline tracks" }));
    EXPECT_FALSE(Access::core(impl()).session.findAudioTrack(first)->mixState().muted);
    EXPECT_FALSE(Access::core(impl()).session.findAudioTrack(second)->mixState().muted);
}

TEST_F(TimelineMcpToolTest, TrackInputsAreReadOnlyForAudioTracksAndBuildDeviceIds)
{
    const auto audio = addAudioTrack();
    const auto instrument = addInstrumentTrack();
    // A juce::var holds no unsigned 64-bit number, so track ids are passed as signed ones.
    const auto audioId = static_cast<juce::int64>(audio);

    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", static_cast<juce::int64>(instrument) },
                                                      { "sourceId", juce::var() } })),
              "audioTrackId is an instrument track");
    // The source is missing here as well, yet the error is about the track: the track is looked up
    // before the source is read.
    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", 999 } })), "Unknown audioTrackId");
    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", audioId } })),
              "sourceId or firstChannel is required");
    // A firstChannel of 16 is beyond what the reader takes and counts as not given. The 4 used
    // further down is read, builds an id and is refused only against the device.
    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", audioId }, { "firstChannel", 16 } })),
              "sourceId or firstChannel is required");
    // This id is unknown altogether, which is a different answer from an id that is known but is
    // no input of the current device.
    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", audioId }, { "sourceId", "device:77" } })),
              "Unknown input sourceId");
    // The fake device has four inputs: a pair starting at the second, or a fifth input, is none
    // of its own and is refused before the device is reopened for it.
    const auto stepsBefore = steps().size();
    EXPECT_EQ(error("set_audio_track_input", object({ { "audioTrackId", audioId }, { "firstChannel", 1 } })),
              "Input device:1 is not an input of the current audio device");
    EXPECT_EQ(error("set_audio_track_input",
                    object({ { "audioTrackId", audioId }, { "firstChannel", 4 }, { "channelCount", 1 } })),
              "Input device-mono:4 is not an input of the current audio device");
    // The count is compared with the one before the two refusals, so neither of them recorded an
    // input choice.
    EXPECT_EQ(steps().size(), stepsBefore);

    // Channels count from zero, so 2 is the third of the four inputs. With channelCount 1 it
    // becomes device-mono:2.
    const auto mono = tool("set_audio_track_input",
                           object({ { "audioTrackId", audioId }, { "firstChannel", 2 }, { "channelCount", 1 } }));
    ASSERT_EQ(mono["ok"], juce::var(true)) << text(mono);
    EXPECT_EQ(mono["sourceId"].toString(), "device-mono:2");
    EXPECT_EQ(static_cast<int>(mono["firstChannel"]), 2);
    EXPECT_EQ(static_cast<int>(mono["channelCount"]), 1);
    // The track area must hold the new source too, as the answer alone could repeat the request.
    EXPECT_EQ(Access::ui(impl()).timelineWorkspace.trackArea().audioTrackInputSourceId(audio), "device-mono:2");
    EXPECT_FALSE(steps().empty()) << "an input choice is an undo step";
}

TEST_F(TimelineMcpToolTest, ArmingAnInstrumentTrackDisarmsEveryAudioTrack)
{
    const auto audio = static_cast<juce::int64>(addAudioTrack());
    const auto b = static_cast<juce::int64>(addInstrumentTrack());
    const auto c = static_cast<juce::int64>(addInstrumentTrack());
    auto& area = Access::ui(impl()).timelineWorkspace.trackArea();

    EXPECT_EQ(error("set_audio_track_record_arm", object({ { "audioTrackId", audio }, { "armed", 1 } })),
              "armed must be a boolean");
    // Each arm tool takes only its own kind of track, though both name the id audioTrackId. The
    // wrong kind is refused and not passed on to the other tool.
    EXPECT_EQ(error("set_instrument_track_record_arm", object({ { "audioTrackId", audio }, { "armed", true } })),
              "audioTrackId is not an instrument track");
    EXPECT_EQ(error("set_audio_track_record_arm", object({ { "audioTrackId", b }, { "armed", true } })),
              "audioTrackId is an instrument track");

    EXPECT_EQ(text(tool("set_audio_track_record_arm", object({ { "audioTrackId", audio }, { "armed", true } }))),
              "{\"ok\": true, \"audioTrackId\": " + juce::String(audio) + ", \"armed\": true}");
    // The audio track has to be armed at this point, or the check for an empty set after the next
    // call would prove nothing.
    ASSERT_EQ(area.getArmedAudioTrackIds().count(static_cast<std::uint64_t>(audio)), 1u);

    tool("set_instrument_track_record_arm", object({ { "audioTrackId", b }, { "armed", true } }));
    EXPECT_EQ(area.getArmedInstrumentTrackId(), static_cast<std::uint64_t>(b));
    EXPECT_TRUE(area.getArmedAudioTrackIds().empty());

    // There is one armed instrument id, and 0 stands for none. Here b is armed and c is not, yet
    // disarming c clears b.
    tool("set_instrument_track_record_arm", object({ { "audioTrackId", c }, { "armed", false } }));
    EXPECT_EQ(area.getArmedInstrumentTrackId(), 0u) << "disarming any instrument track leaves none armed";

    const auto state = tool("get_recording_state");
    // Tracks are listed in the order they were added: the audio track, then b and c. The indexes
    // below rely on that.
    ASSERT_EQ(state["tracks"].size(), 3);
    EXPECT_EQ(state["tracks"][0]["kind"].toString(), "audio");
    // Only an audio track has an input source. For an instrument track the key is left out
    // altogether, so a reader has to test for it.
    EXPECT_TRUE(state["tracks"][0].hasProperty("inputSourceId"));
    EXPECT_EQ(state["tracks"][1]["kind"].toString(), "instrument");
    EXPECT_FALSE(state["tracks"][1].hasProperty("inputSourceId"));
}

TEST_F(TimelineMcpToolTest, RecordingStateWithoutTracksStillListsEveryInput)
{
    const auto state = tool("get_recording_state");
    ASSERT_EQ(state["ok"], juce::var(true));
    EXPECT_EQ(text(state["tracks"]), "[]");
    auto& devices = Access::core(impl()).audioDeviceCoordinator.settings();
    EXPECT_EQ(state["inputSources"].size(), static_cast<int>(devices.recordingInputSources().size()));
    ASSERT_EQ(state["inputChannelPairs"].size(), static_cast<int>(devices.availableInputChannelChoices().size()));
    // Without this the size comparison above could pass with two empty lists.
    EXPECT_GT(state["inputChannelPairs"].size(), 0);
    // Only the ends of the key order are pinned: tracks comes second and systemAudioCapture last.
    // Keys between them may move without failing the test.
    const auto keys = state.getDynamicObject()->getProperties();
    EXPECT_EQ(keys.getName(1).toString(), "tracks");
    EXPECT_EQ(keys.getName(keys.size() - 1).toString(), "systemAudioCapture");
    EXPECT_EQ(state["recording"], juce::var(false));
}

TEST_F(TimelineMcpToolTest, LiveBounceReadsIdArraysStrictlyAndNeedsAMidiInstrumentPad)
{
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track"),
              "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");
    // A single bad id refuses the whole list: the 3s ahead of the 0 do not save it.
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track", object({ { "padClipIds", array({ 3, 3, 0 }) } })),
              "padClipIds ids must be positive");
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track", object({ { "midiClipIds", "5" } })),
              "midiClipIds must be an array of ids");
    // A number written as text is refused inside an array, although other tools accept numbers as
    // text.
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track", object({ { "audioClipIds", array({ "2" }) } })),
              "audioClipIds must contain integer ids");
    // A fraction passes as a number and is cut to 2. The error then comes from the lookup, because
    // no such clip exists.
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track", object({ { "audioClipIds", array({ 2.9 }) } })),
              "Unknown audioClipId 2");

    const auto track = addInstrumentTrack();
    const auto clip = Access::core(impl()).engine->getSequencerArrangement().createMidiClip(track, 0, 960);
    // An id of 0 means that no clip was made, and the call below would then fail for a different
    // reason from the one under test.
    ASSERT_NE(clip, 0u);
    // The clip exists, so its id passes the lookup. The refusal comes from the next rule: a
    // selection with a MIDI clip but no MIDI instrument pad has nothing to bounce live.
    EXPECT_EQ(error("start_live_midi_bounce_to_new_track",
                    object({ { "midiClipIds", array({ static_cast<juce::int64>(clip) }) } })),
              "Selection does not contain a MIDI instrument pad that needs live bounce");
}

// The range rule alone, with a clip the arrangement would never hold.
TEST(TimelineMcpToolRangeTest, ASelectionWithoutLengthHasNoRenderableRange)
{
    // The tool reaches the rest of the program only through its ports, so it can run here without
    // a controller. Three are set, and the path under test has to manage with those.
    DesktopTimelineMcpTool::Ports ports;
    // Answers a start and a length: id 4 lies at 400 with length 0. Alone it spans 400..400, which
    // is empty.
    ports.itemRange = [](TimelineSelectionItemKind, std::uint64_t id) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        return std::make_pair(static_cast<std::int64_t>(id) * 100, std::int64_t { 0 });
    };
    // Shows whether the range check let the call through to the start port. It is declared before
    // the tool because the port holds a reference to it.
    bool started = false;
    ports.startLiveBounce = [&](const TimelineBounceSelection&) {
        started = true;
        return DesktopTimelineLiveBounceStart {};
    };
    ports.modelGeneration = [] { return 0u; };
    DesktopTimelineMcpTool tool(std::move(ports));
    EXPECT_EQ(tool.handle("start_live_midi_bounce_to_new_track", object({ { "padClipIds", array({ 4 }) } }))["error"]
                  .toString(),
              "Selected clips have no renderable range");
    EXPECT_FALSE(started);
    EXPECT_EQ(tool.handle("start_live_midi_bounce_to_new_track", object({ { "padClipIds", array({ 1, 4 }) } }))["error"]
                  .toString(),
              "Live MIDI bounce could not start")
        << "100..400 is a range; a start that fails without a message gets the fixed one";
    EXPECT_TRUE(started);
}

} // namespace
