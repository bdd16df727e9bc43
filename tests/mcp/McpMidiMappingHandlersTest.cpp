// The MIDI mapping tools on the controller's own project undo gesture: which mappings a set
// replaces, the labels and step names, the target each kind names, and refusals that leave the
// project, its generation and the undo history untouched.
#include "McpControllerUndoHooks.h"
#include "McpJsonText.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpMidiMappingHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using Names = std::vector<juce::String>;

// Runs the mapping tools as plain function calls against a headless host, with no transport
// between. Construction goes in a loop: the hooks need the host's session and sequencer, and the
// host needs callbacks that lead to the hooks. The fixture breaks it by building the host around
// an empty pointer and filling that pointer in the constructor body, before a test makes its first
// call.
class McpMidiMappingHandlersTest : public ::testing::Test
{
protected:
    McpMidiMappingHandlersTest()
    {
        // Has to wait for the constructor body, since host is the last member to be built and the
        // hooks take its session and sequencer.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    // The handler is made anew for each call from the host's service, so nothing carries over
    // between two calls except what the session and the hooks hold.
    juce::var set(const juce::var& arguments) { return handlers::setMidiMapping(host.service())(arguments); }
    juce::var remove(const juce::var& arguments) { return handlers::removeMidiMapping(host.service())(arguments); }
    juce::var list() { return handlers::mappingListResult(host.session()); }

    // Builds the flat argument object the set tool reads: a controller source on channel 1 plus
    // the members of target. The members are copied one by one, so target must hold an object, and
    // a member named like a source key would overwrite it.
    static juce::var controller(int number, juce::var target)
    {
        auto arguments = json::object({ { "sourceKind", "controller" }, { "sourceChannel", 1 }, { "sourceNumber", number } });
        for (const auto& member : target.getDynamicObject()->getProperties())
            arguments.getDynamicObject()->setProperty(member.name, member.value);
        return arguments;
    }

    // Both indices count from 1: group 1, pad 2 is the pad labelled "GROUP A PAD 2". The result
    // serves as the target for controller() and, unchanged, as the arguments of a removal, which
    // needs no source.
    static juce::var padParameter(int groupIndex, int padIndex, const char* parameterId)
    {
        return json::object({ { "targetKind", "pad" },
                              { "groupIndex", groupIndex },
                              { "padIndex", padIndex },
                              { "parameterId", parameterId } });
    }

    // Gives one "parameterId@sourceNumber" entry per mapping, in the session's order, for instance
    // "mix.pan@9". The target is left out, so two pads with the same parameter look alike here and
    // a test must check the label as well.
    juce::StringArray mappedParameters()
    {
        juce::StringArray names;
        for (const auto& mapping : host.session().midiMappings())
            names.add(juce::String(mapping.parameter.parameterId) + "@" + juce::String(mapping.source.number));
        return names;
    }

    // The undo history records only on the message thread: this thread becomes it.
    juce::MessageManager* const messageThread = juce::MessageManager::getInstance();
    // Declared before host so that the pointer already exists, empty, when the host's installer
    // names it, and so that the host, whose callbacks lead here, is destroyed first.
    std::unique_ptr<McpControllerUndoHooks> hooks;
    // The lambda passes on the unique_ptr itself and not the object behind it, because that object
    // is made only after host is complete.
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

// A set drops an earlier mapping that shares its source or its parameter. Controller 7 moves from
// pad 1 to pad 2, then controller 8 takes pad 2's level from it; controller 9 on pan shares
// neither and is added beside the other.
TEST_F(McpMidiMappingHandlersTest, ANewMappingReplacesTheOneOfTheSameSourceOrTheSameParameter)
{
    set(controller(7, padParameter(1, 1, "mix.levelDecibels")));
    set(controller(7, padParameter(1, 2, "mix.levelDecibels")));
    EXPECT_EQ(mappedParameters(), juce::StringArray({ "mix.levelDecibels@7" }));
    // Both calls used the same parameter id and number, so only the label shows that the mapping
    // left is the second one.
    EXPECT_EQ(host.session().midiMappings()[0].parameter.targetLabel, "GROUP A PAD 2");

    // Two controllers on one parameter: the later stays.
    set(controller(8, padParameter(1, 2, "mix.levelDecibels")));
    EXPECT_EQ(mappedParameters(), juce::StringArray({ "mix.levelDecibels@8" }));

    const auto answer = set(controller(9, padParameter(1, 2, "mix.pan")));
    EXPECT_EQ(mappedParameters(), juce::StringArray({ "mix.levelDecibels@8", "mix.pan@9" }));
    // Compared as text because two juce::var objects are equal only when they are the same
    // instance.
    EXPECT_EQ(text(answer), text(list()));
    EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(host.session().getModelGeneration()));
    // Four calls give four steps, oldest first: a set that replaces a mapping is still one step,
    // with no separate step for the mapping it drops. Without a parameterLabel the parameter id
    // stands in the name.
    EXPECT_EQ(hooks->undoService.visibleUndoNames(),
              (Names { "Map MIDI mix.levelDecibels for GROUP A PAD 1", "Map MIDI mix.levelDecibels for GROUP A PAD 2",
                       "Map MIDI mix.levelDecibels for GROUP A PAD 2", "Map MIDI mix.pan for GROUP A PAD 2" }));
}

TEST_F(McpMidiMappingHandlersTest, EachTargetKindListsItsIdAndDefaultLabel)
{
    // The call writes the new track's id into trackId, so the loop ends once id 3 has been handed
    // out, the id the audio track mapping below refers to. ASSERT_TRUE leaves the test on a failed
    // creation, which would otherwise repeat without end.
    std::uint64_t trackId = 0;
    while (trackId < 3)
        ASSERT_TRUE(host.session().createAudioTrackForSongTimeline(host.sequencer(), trackId,
                                                                   domain::AudioTrackChannelMode::stereo));
    // Drops whatever the track creation recorded, so that the exact list of names below holds the
    // mapping steps alone.
    hooks->undoService.clearHistory();

    set(json::object({ { "sourceKind", "PITCH_WHEEL" }, { "sourceChannel", 2 }, { "sourceNumber", 0 },
                       { "targetKind", " PAD " }, { "groupIndex", 2 }, { "padIndex", 16 }, { "parameterId", "pad.start" },
                       { "parameterLabel", "START" } }));
    set(controller(1, json::object({ { "targetKind", "group" }, { "groupIndex", 8 }, { "parameterId", "mix.pan" } })));
    set(controller(2, json::object({ { "targetKind", "current_pad" }, { "parameterId", "mix.levelDecibels" } })));
    set(controller(3, json::object({ { "targetKind", "audio_track" }, { "audioTrackId", 3 }, { "parameterId", "mix.pan" },
                                     { "targetLabel", "VOCALS" } })));
    set(json::object({ { "sourceKind", "note_pressure" }, { "sourceChannel", 16 }, { "sourceNumber", 60 },
                       { "targetKind", "master" }, { "parameterId", "mix.levelDecibels" } }));

    // "PITCH_WHEEL" and " PAD " come back as "pitch_wheel" and "pad": kinds are read without
    // regard to case or outer spaces. A pad is listed by a track id made from both indices (2 and
    // 16 give "pad-track-2-16"), a group by its index and an audio track by its id, while
    // current_pad and master carry no id. Group 8 becomes the letter H.
    EXPECT_EQ(text(list()["mappings"]),
              R"([{"source": {"kind": "pitch_wheel", "channel": 2, "number": 0}, "parameter": {"targetKind": "pad", )"
              R"("parameterId": "pad.start", "targetLabel": "GROUP B PAD 16", "parameterLabel": "START", )"
              R"("padTrackId": "pad-track-2-16"}}, )"
              R"({"source": {"kind": "controller", "channel": 1, "number": 1}, "parameter": {"targetKind": "group", )"
              R"("parameterId": "mix.pan", "targetLabel": "GROUP H", "parameterLabel": "mix.pan", "groupIndex": 8}}, )"
              R"({"source": {"kind": "controller", "channel": 1, "number": 2}, "parameter": {"targetKind": )"
              R"("current_pad", "parameterId": "mix.levelDecibels", "targetLabel": "PADS CURRENT PAD", )"
              R"("parameterLabel": "mix.levelDecibels"}}, )"
              R"({"source": {"kind": "controller", "channel": 1, "number": 3}, "parameter": {"targetKind": )"
              R"("audio_track", "parameterId": "mix.pan", "targetLabel": "VOCALS", "parameterLabel": "mix.pan", )"
              R"("audioTrackId": 3}}, )"
              R"({"source": {"kind": "note_pressure", "channel": 16, "number": 60}, "parameter": {"targetKind": )"
              R"("master", "parameterId": "mix.levelDecibels", "targetLabel": "MASTER", "parameterLabel": )"
              R"("mix.levelDecibels"}}])");
    // The name joins the parameter label and the target label as stored, so "START" and "VOCALS"
    // from the arguments appear where given and the defaults elsewhere.
    EXPECT_EQ(hooks->undoService.visibleUndoNames(),
              (Names { "Map MIDI START for GROUP B PAD 16", "Map MIDI mix.pan for GROUP H",
                       "Map MIDI mix.levelDecibels for PADS CURRENT PAD", "Map MIDI mix.pan for VOCALS",
                       "Map MIDI mix.levelDecibels for MASTER" }));

    // The default labels of the kinds without an id.
    const std::vector<std::pair<const char*, const char*>> kinds {
        { "current_group", "PADS CURRENT GROUP" }, { "send_a", "SEND A" }, { "send_b", "SEND B" } };
    // Reads the target straight from the arguments without setting a mapping, so no source is
    // needed here.
    for (const auto& [kind, label] : kinds)
        EXPECT_EQ(handlers::readMidiMappedParameter(host.service(), json::object({ { "targetKind", kind },
                                                                                     { "parameterId", "mix.pan" } }))
                      .targetLabel,
                  label);
    // The same track was labelled "VOCALS" above; without a targetLabel the label is made from the
    // id.
    EXPECT_EQ(handlers::readMidiMappedParameter(host.service(), json::object({ { "targetKind", "audio_track" },
                                                                                 { "audioTrackId", 3 },
                                                                                 { "parameterId", "mix.pan" } }))
                  .targetLabel,
              "AUDIO TRACK 3");
}

// The two mappings share a parameter id and differ in the pad, so the removal has to match the
// target too: controller 8 on pad 2 must stay.
TEST_F(McpMidiMappingHandlersTest, ARemovalMatchesTheParameterNotItsLabels)
{
    set(controller(7, padParameter(1, 1, "mix.levelDecibels")));
    set(controller(8, padParameter(1, 2, "mix.levelDecibels")));

    // The stored mapping has the default labels, "mix.levelDecibels" and "GROUP A PAD 1". The
    // request names the same pad and parameter under other labels and must still find it.
    auto other = padParameter(1, 1, "mix.levelDecibels");
    other.getDynamicObject()->setProperty("parameterLabel", "LEVEL");
    other.getDynamicObject()->setProperty("targetLabel", "KICK");
    const auto answer = remove(other);
    EXPECT_EQ(mappedParameters(), juce::StringArray({ "mix.levelDecibels@8" }));
    EXPECT_EQ(text(answer), text(list()));
    // The step is named with the labels of the request, not with those the removed mapping was
    // stored under.
    EXPECT_EQ(hooks->undoService.visibleUndoNames().back(), "Remove MIDI map for LEVEL from KICK");
}

// Starts from one real mapping, so that a refusal which wrongly cleared or replaced something
// would show, and compares the state once after the whole table has run.
TEST_F(McpMidiMappingHandlersTest, RefusalsChangeNothingAndRecordNothing)
{
    set(controller(7, padParameter(1, 1, "mix.levelDecibels")));
    // The set above went through the hooks. Clearing its calls lets the empty check at the end
    // show that no refused call reached them.
    hooks->calls.clear();
    const auto undoNames = hooks->undoService.visibleUndoNames();
    const auto generation = host.session().getModelGeneration();
    // One ahead of the project and not behind it: any generation other than the current one is
    // refused, not just an older one.
    const auto stale = static_cast<int>(generation) + 1;

    // A copy: the objects of juce::var are shared.
    const auto withMember = [](const juce::var& arguments, const char* name, juce::var value) {
        auto changed = arguments.clone();
        changed.getDynamicObject()->setProperty(name, value);
        return changed;
    };
    // Valid as it stands, on a free source and a free parameter, so each case built from it is
    // refused for the member it changes and not for something else.
    const auto pad = controller(9, padParameter(1, 1, "mix.pan"));
    // Indices are checked in two stages: groupIndex 27 breaks the fixed range, while 9 is in range
    // but names no pad in this project; padIndex 129 and 17 differ in the same way. A null
    // targetLabel is refused, not taken as absent. The last removal would match the mapping, so
    // only its generation stops it.
    const std::vector<std::pair<std::function<void()>, std::string>> cases {
        { [&] { set(withMember(pad, "sourceKind", "aftertouch")); },
          "sourceKind must be one of: controller, pitch_wheel, channel_pressure, note_pressure" },
        { [&] { set(withMember(withMember(pad, "sourceKind", "pitch_wheel"), "sourceNumber", 1)); },
          "sourceNumber must be 0 for pitch_wheel and channel_pressure" },
        { [&] { set(withMember(withMember(pad, "sourceKind", "channel_pressure"), "sourceNumber", 5)); },
          "sourceNumber must be 0 for pitch_wheel and channel_pressure" },
        { [&] { set(withMember(pad, "sourceChannel", 0)); }, "sourceChannel must be between 1 and 16" },
        { [&] { set(withMember(pad, "sourceNumber", 128)); }, "sourceNumber must be between 0 and 127" },
        { [&] { set(withMember(pad, "targetKind", "track")); },
          "targetKind must be one of: pad, group, current_pad, current_group, audio_track, send_a, send_b, master" },
        { [&] { set(withMember(pad, "groupIndex", 9)); }, "No pad at groupIndex 9, padIndex 1" },
        { [&] { set(withMember(pad, "groupIndex", 27)); }, "groupIndex must be between 1 and 26" },
        { [&] { set(withMember(pad, "padIndex", 17)); }, "No pad at groupIndex 1, padIndex 17" },
        { [&] { set(withMember(pad, "padIndex", 129)); }, "padIndex must be between 1 and 128" },
        { [&] { set(withMember(pad, "parameterId", "")); }, "MIDI mapped parameter is invalid" },
        { [&] { set(withMember(pad, "parameterLabel", 5)); }, "parameterLabel must be a string" },
        { [&] { set(withMember(pad, "targetLabel", juce::var())); }, "targetLabel must be a string" },
        { [&] { set(withMember(pad, "expectedGeneration", stale)); },
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation)
              + ". Re-read state (nolk_get_project_state) and retry." },
        { [&] { set(controller(9, json::object({ { "targetKind", "group" }, { "groupIndex", 9 },
                                                  { "parameterId", "mix.pan" } }))); },
          "No group at groupIndex 9" },
        { [&] { set(controller(9, json::object({ { "targetKind", "audio_track" }, { "audioTrackId", 5 },
                                                  { "parameterId", "mix.pan" } }))); },
          "No audio track with id 5" },
        { [&] { remove(padParameter(1, 1, "mix.pan")); }, "MIDI mapping remove was rejected" },
        { [&] { remove(padParameter(1, 2, "mix.levelDecibels")); }, "MIDI mapping remove was rejected" },
        { [&] { remove(withMember(padParameter(1, 1, "mix.levelDecibels"), "expectedGeneration", stale)); },
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation)
              + ". Re-read state (nolk_get_project_state) and retry." },
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(messageOf(call), expected);

    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_EQ(hooks->undoService.visibleUndoNames(), undoNames);
    EXPECT_EQ(host.session().getModelGeneration(), generation);
    EXPECT_EQ(mappedParameters(), juce::StringArray({ "mix.levelDecibels@7" }));
}

// The gesture is opened through the same service callbacks the tools use and left open, so the set
// cannot begin its own and must give up before it touches the session.
TEST_F(McpMidiMappingHandlersTest, AnEditWhileAnotherGestureIsOpenIsRefused)
{
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));
    EXPECT_EQ(messageOf([&] { set(controller(7, padParameter(1, 1, "mix.pan"))); }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_TRUE(host.session().midiMappings().empty());
}

} // namespace
} // namespace nolk::mcp::test
