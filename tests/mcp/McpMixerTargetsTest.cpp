// The mixer channel a tool names: reading and checking the target object, writing it back with
// its label, routing automation by kind, and the chain and automation results built on it.
#include "McpToolOutcome.h"
#include "domain/ProjectModel.h"
#include "mcp/McpAutomationRouting.h"
#include "mcp/McpJson.h"
#include "mcp/McpMixerTargetResults.h"
#include "mcp/McpMixerTargets.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::mcp::test
{
namespace
{
using runtime::MixerInsertTarget;
using Kind = MixerInsertTarget::Kind;

// The JSON arguments, labels and recorded calls below spell this id out as 42, so changing it here
// means changing them too.
constexpr std::uint64_t trackId = 42;

// The default desktop project cut down to its first groups, with one audio track.
domain::ProjectModel projectWith(std::size_t groupCount, bool withAudioTrack)
{
    // Trims from the end, so the groups that stay keep their numbers: a count of 2 leaves groups 1
    // and 2. The count must not exceed the number of groups in the default project, or the erase
    // range would be invalid.
    auto model = domain::createDefaultDesktopProject();
    auto& groups = model.groups();
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(groupCount), groups.end());
    if (withAudioTrack)
        model.audioTracks().emplace_back(trackId, "VOX", domain::MixerChannelState {}, domain::InsertEffectChain {},
                                         domain::TrackColour {}, domain::AudioTrackChannelMode::stereo,
                                         domain::AudioTrackKind::audio, std::nullopt, "");
    return model;
}

// Sets the kind alone and leaves the ids at their defaults, which is all that sends and master
// need. It also takes kind values outside the known ones, for the fallback checks.
MixerInsertTarget ofKind(Kind kind)
{
    MixerInsertTarget target;
    target.kind = kind;
    return target;
}

// Nothing here checks that the group exists. Tests rely on that to build targets for channels the
// project does not have, such as group 3 of a two-group project.
MixerInsertTarget groupTarget(std::uint16_t group)
{
    auto target = ofKind(Kind::Group);
    target.groupId = domain::GroupId { group };
    return target;
}

MixerInsertTarget trackTarget(std::uint64_t id)
{
    auto target = ofKind(Kind::AudioTrack);
    target.audioTrackId = id;
    return target;
}

// Goes through MixerInsertTarget::pad, so the pad's id is a PadTrackId that callers can also take
// back out as padTrackId for direct session calls.
MixerInsertTarget padTarget(std::uint16_t group, std::uint16_t pad)
{
    return MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { group }, pad));
}

// Parameters come from the type's own defaults, so a test chooses only what it is about: the id,
// the type and whether the effect is bypassed.
domain::InsertEffectState effect(const char* id, domain::InsertEffectType type, bool bypassed = false)
{
    domain::InsertEffectState state;
    state.id = id;
    state.type = type;
    state.params = domain::defaultInsertEffectParams(type);
    state.bypassed = bypassed;
    return state;
}

class McpMixerTargetsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so chains and lanes set in one test are not
    // there in the next. The project holds groups 1 and 2 and audio track 42.
    runtime::ProjectSession session { projectWith(2, true) };
};

TEST_F(McpMixerTargetsTest, TargetObjectsAreCheckedAgainstTheLiveProject)
{
    // Picks which of the three entry points a row goes through, so that one table can show where
    // their rules agree and where they differ.
    enum class Reader
    {
        mixer,
        automation,
        source,
    };

    // Expected is either the label of the channel that was found or the refusal, prefixed with
    // "error: ". Range and existence are separate checks: groupIndex 9 is outside 1 to 8, while 3
    // is in range but missing from this project. Likewise audioTrackId 0 and 2147483648 are out of
    // range, and 7 is merely unknown. Fields that a kind does not use are ignored, so send_a with
    // groupIndex 99 still succeeds, and so does a pad with a made-up label.
    const struct
    {
        Reader reader;
        const char* arguments;
        const char* expected;
    } cases[] {
        { Reader::mixer, R"({"target": {"kind": "pad", "groupIndex": 2, "padIndex": 16, "label": "x"}})",
          "GROUP B PAD 16" },
        { Reader::mixer, R"({"target": {"kind": "group", "groupIndex": 2}})", "GROUP B" },
        { Reader::mixer, R"({"target": {"kind": "audio_track", "audioTrackId": 42}})", "AUDIO TRACK 42" },
        { Reader::mixer, R"({"target": {"kind": "send_a", "groupIndex": 99}})", "SEND A" },
        { Reader::mixer, R"({"target": {"kind": "send_b"}})", "SEND B" },
        { Reader::mixer, R"({"target": {"kind": "master"}})", "MASTER" },
        { Reader::mixer, R"({"target": {"kind": "PAD", "groupIndex": 1, "padIndex": 1}})",
          "error: target.kind must be pad, group, audio_track, send_a, send_b, or master" },
        { Reader::mixer, R"({"target": {"kind": " pad", "groupIndex": 1, "padIndex": 1}})",
          "error: target.kind must be pad, group, audio_track, send_a, send_b, or master" },
        { Reader::mixer, R"({"target": {"kind": 1}})", "error: kind must be a string" },
        { Reader::mixer, R"({"target": {"kind": "pad", "groupIndex": 1}})",
          "error: Missing required argument: padIndex" },
        { Reader::mixer, R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 17}})",
          "error: padIndex must be between 1 and 16" },
        { Reader::mixer, R"({"target": {"kind": "pad", "groupIndex": 3, "padIndex": 1}})",
          "error: No pad at groupIndex 3, padIndex 1" },
        { Reader::mixer, R"({"target": "pad"})", "error: target must be an object" },
        { Reader::mixer, R"({"target": null})", "error: target must be an object" },
        { Reader::mixer, R"({})", "error: Missing required argument: target" },
        { Reader::mixer, R"({"target": {"kind": "group", "groupIndex": 3}})", "error: No group at groupIndex 3" },
        { Reader::mixer, R"({"target": {"kind": "group", "groupIndex": 9}})",
          "error: groupIndex must be between 1 and 8" },
        { Reader::mixer, R"({"target": {"kind": "audio_track", "audioTrackId": 7}})",
          "error: No audio track with id 7" },
        { Reader::mixer, R"({"target": {"kind": "audio_track", "audioTrackId": 0}})",
          "error: audioTrackId must be between 1 and 2147483647" },
        { Reader::mixer, R"({"target": {"kind": "audio_track", "audioTrackId": 2147483648}})",
          "error: audioTrackId must be between 1 and 2147483647" },
        { Reader::automation, R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 3}})", "GROUP A PAD 3" },
        { Reader::automation, R"({"target": {"kind": "send_b"}})",
          "error: Automation target.kind must be pad, group, or audio_track" },
        { Reader::automation, R"({"target": {"kind": "master"}})",
          "error: Automation target.kind must be pad, group, or audio_track" },
        // The whole target is checked before its kind is restricted.
        { Reader::automation, R"({"target": {"kind": "group", "groupIndex": 3}})",
          "error: No group at groupIndex 3" },
        { Reader::source, R"({"sourceTarget": {"kind": "group", "groupIndex": 1}})", "GROUP A" },
        { Reader::source, R"({"sourceTarget": 5})", "error: target must be an object" },
        { Reader::source, R"({"sourceTarget": {"kind": "bus"}})",
          "error: target.kind must be pad, group, audio_track, send_a, send_b, or master" },
        { Reader::source, R"({"target": {"kind": "master"}})", "error: Missing required argument: sourceTarget" },
    };

    for (const auto& c : cases)
    {
        const auto arguments = juce::JSON::parse(c.arguments);
        // Success and refusal are both reduced to one text, so a row needs a single expected
        // column. A reader that wrongly accepts a target shows up as a label where an error was
        // expected.
        EXPECT_EQ(outcome([&] {
                      switch (c.reader)
                      {
                          case Reader::mixer: return targetLabel(requireMixerTarget(session, arguments));
                          case Reader::automation: return targetLabel(requireAutomationTarget(session, arguments));
                          case Reader::source:
                              // Reads the target under another property name. Only the
                              // missing-argument message follows that name; the messages about
                              // shape and kind still say target, as the source rows expect.
                              return targetLabel(requireMixerTargetProperty(session, arguments, "sourceTarget"));
                      }
                      // Not reached by any listed reader, but the lambda needs a value on every
                      // path. Its return type is deduced, so each return must be a juce::String.
                      return juce::String();
                  }),
                  c.expected)
            << c.arguments;
    }
}

TEST_F(McpMixerTargetsTest, WrittenTargetsAreLabelledAndReadBackAsTheSameChannel)
{
    // The expected JSON is parsed and printed again before the comparison, so its spacing does not
    // matter, but its values and the order of its keys do.
    const struct
    {
        MixerInsertTarget target;
        const char* written;
    } cases[] {
        { padTarget(1, 3), R"({"kind": "pad", "groupIndex": 1, "padIndex": 3, "label": "GROUP A PAD 3"})" },
        { groupTarget(2), R"({"kind": "group", "groupIndex": 2, "label": "GROUP B"})" },
        { trackTarget(trackId), R"({"kind": "audio_track", "audioTrackId": 42, "label": "AUDIO TRACK 42"})" },
        { ofKind(Kind::SendA), R"({"kind": "send_a", "label": "SEND A"})" },
        { ofKind(Kind::SendB), R"({"kind": "send_b", "label": "SEND B"})" },
        { ofKind(Kind::Master), R"({"kind": "master", "label": "MASTER"})" },
    };

    for (const auto& c : cases)
    {
        const auto written = mixerTargetVar(c.target);
        EXPECT_EQ(json::toOneLineText(written), json::toOneLineText(juce::JSON::parse(c.written)));
        // Feeds the written object back through the reader and compares the whole target, not just
        // its label. The reader checks against the live project, so each row must name a channel
        // that the fixture has.
        EXPECT_EQ(requireMixerTarget(session, json::object({ { "target", written } })), c.target) << c.written;
    }

    // Labelling needs no session and does not ask whether the channel exists: group 3 is absent
    // here and still reads GROUP C.
    EXPECT_EQ(targetLabel(groupTarget(3)), "GROUP C");
    // A kind with no case of its own falls back to a neutral label and an empty object instead of
    // an error.
    EXPECT_EQ(targetLabel(ofKind(static_cast<Kind>(9))), "MIXER");
    EXPECT_EQ(json::toOneLineText(mixerTargetVar(ofKind(static_cast<Kind>(9)))), "{}");
}

TEST_F(McpMixerTargetsTest, ChainResultsCountTheInsertsThatPlay)
{
    // A channel without inserts still gets a complete result: a count of 0 and two empty arrays,
    // not missing keys.
    const auto empty = insertChainResult(session, padTarget(1, 1));
    EXPECT_EQ(json::toOneLineText(empty),
              json::toOneLineText(json::object({ { "ok", true },
                                                 { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                                                 { "target", mixerTargetVar(padTarget(1, 1)) },
                                                 { "insertEffectCount", 0 },
                                                 { "chain", juce::Array<juce::var>() },
                                                 { "insertEffects", juce::Array<juce::var>() } })));

    domain::InsertEffectChain chain;
    // The bypassed effect sits in the middle on purpose for the checks below: the count must drop
    // to 2, while the list keeps all three in order, with fx-b still at index 1.
    chain.effects = { effect("fx-a", domain::InsertEffectType::comp),
                      effect("fx-b", domain::InsertEffectType::reverb, true),
                      effect("fx-c", domain::InsertEffectType::eqLow) };
    ASSERT_TRUE(session.setGroupInsertChain(domain::GroupId { 2 }, chain));

    const auto three = insertChainResult(session, groupTarget(2));
    EXPECT_EQ(static_cast<int>(three["insertEffectCount"]), 2);
    ASSERT_EQ(three["chain"].size(), 3);
    EXPECT_EQ(three["chain"][1]["effectId"].toString(), "fx-b");
    EXPECT_TRUE(static_cast<bool>(three["chain"][1]["bypassed"]));
    EXPECT_EQ(json::toOneLineText(three["insertEffects"]), json::toOneLineText(three["chain"]));
    // The session's generation is read again here, after the chain was set, so the result must
    // carry the current number and not an earlier one.
    EXPECT_EQ(static_cast<int>(three["modelGeneration"]), static_cast<int>(session.getModelGeneration()));

    // An existing channel with no inserts counts 0, which is a different answer from the refusal
    // that the missing channels below get.
    EXPECT_EQ(static_cast<int>(insertChainResult(session, ofKind(Kind::SendB))["insertEffectCount"]), 0);
    // These targets are built directly and never pass through the reader, so this covers the
    // result function's own refusal for a channel that is not in the project.
    for (const auto& missing : { padTarget(3, 1), groupTarget(3), trackTarget(7) })
        EXPECT_EQ(outcome([&] { return json::toOneLineText(insertChainResult(session, missing)); }),
                  "error: Target has no insert chain")
            << targetLabel(missing);
}

TEST(McpAutomationTargets, EachGroupIsListedBeforeItsPadsAndTracksLast)
{
    // One group and no track give 1 + 16 = 17 entries.
    runtime::ProjectSession oneGroup { projectWith(1, false) };
    const auto result = automationTargetsResult(oneGroup);
    // The pointer looks into result, so result has to stay alive for as long as the entries are
    // read.
    const auto* targets = result["targets"].getArray();
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->size(), 17);
    EXPECT_EQ((*targets)[0]["target"]["label"].toString(), "GROUP A");
    // The group takes index 0, so each pad's index equals its number.
    for (int pad = 1; pad <= 16; ++pad)
        EXPECT_EQ((*targets)[pad]["target"]["label"].toString(), "GROUP A PAD " + juce::String(pad));

    runtime::ProjectSession twoGroups { projectWith(2, true) };
    domain::AutomationLane lane;
    lane.parameterId = "mix.pan";
    lane.points = { { 0.0, -1.0 }, { 4.0, 1.0 } };
    // Only pad 1 of group 2 gets a lane, which lets the lane counts below tell that pad from its
    // group.
    ASSERT_TRUE(twoGroups.setPadAutomationLane(padTarget(2, 1).padTrackId, lane));

    const auto withTrack = automationTargetsResult(twoGroups);
    // Two groups with 16 pads each and one track give 2 * 17 + 1 = 35. Group B is therefore at 17,
    // its first pad at 18 and the track at 34.
    ASSERT_EQ(withTrack["targets"].size(), 35);
    const auto& padEntry = withTrack["targets"][18];
    EXPECT_EQ(padEntry["target"]["label"].toString(), "GROUP B PAD 1");
    EXPECT_EQ(static_cast<int>(padEntry["laneCount"]), 1);
    // Compared with the session's own list instead of a fixed number, so the check still holds
    // when a pad gains or loses automatable parameters.
    EXPECT_EQ(static_cast<int>(padEntry["parameterCount"]),
              static_cast<int>(twoGroups.automationParametersForPad(padTarget(2, 1).padTrackId).size()));
    // This entry is group B itself: a lane on one of its pads is not counted for the group.
    EXPECT_EQ(static_cast<int>(withTrack["targets"][17]["laneCount"]), 0);
    EXPECT_EQ(json::toOneLineText(withTrack["targets"][34]["target"]),
              json::toOneLineText(mixerTargetVar(trackTarget(trackId))));
}

TEST_F(McpMixerTargetsTest, LanesCarryTheirPointsAndDescriptors)
{
    // Step curve and enabled false differ from what the other lanes here use, so a result that
    // wrote fixed values would fail. The lane is disabled and must still be listed.
    domain::AutomationLane pan;
    pan.parameterId = "mix.pan";
    pan.curve = domain::AutomationCurve::step;
    pan.enabled = false;
    pan.points = { { 0.0, -0.5 }, { 2.5, 0.25 } };
    ASSERT_TRUE(session.setAudioTrackAutomationLane(trackId, pan));

    const auto result = automationLanesResult(session, trackTarget(trackId));
    ASSERT_EQ(result["lanes"].size(), 1);
    const auto descriptors = session.automationParametersForAudioTrack(trackId);
    const auto panDescriptor = std::find_if(descriptors.begin(), descriptors.end(),
                                            [](const auto& d) { return d.parameterId == "mix.pan"; });
    // Must stop the test when the descriptor is missing, because the iterator is dereferenced in
    // the checks that follow.
    ASSERT_NE(panDescriptor, descriptors.end());
    EXPECT_EQ(json::toOneLineText(result["lanes"][0]),
              json::toOneLineText(json::object({ { "parameterId", "mix.pan" },
                                                 { "curve", "step" },
                                                 { "enabled", false },
                                                 { "points", json::array({ json::object({ { "beat", 0.0 }, { "value", -0.5 } }),
                                                                           json::object({ { "beat", 2.5 }, { "value", 0.25 } }) }) },
                                                 { "descriptor", automationDescriptorVar(*panDescriptor) } })));
    // The range runs from -1 to 1 with 0 as the default, so the lane's values of -0.5 and 0.25 are
    // in the parameter's own range and not scaled to 0 to 1.
    EXPECT_EQ(json::toOneLineText(automationDescriptorVar(*panDescriptor)),
              R"({"parameterId": "mix.pan", "displayName": "PAN", "unit": "", "valueType": "continuous", )"
              R"("minimumValue": -1.0, "maximumValue": 1.0, "defaultValue": 0.0})");

    // The channel decides which lanes it keeps; one whose parameter it no longer describes
    // is still listed, with no descriptor.
    domain::AutomationLane orphan;
    // This lane is never given to the session. It is written directly against the track's
    // descriptors, none of which has this id.
    orphan.parameterId = "insert:gone:bypass";
    orphan.points = { { 1.0, 1.0 } };
    const auto orphanText = json::toOneLineText(automationLaneVar(orphan, descriptors));
    // The curve was not set on this lane, so linear is the default that a new lane starts with.
    EXPECT_TRUE(orphanText.contains(R"("curve": "linear")")) << orphanText;
    // The key stays, with null as its value, so a client can tell an undescribed parameter from an
    // incomplete answer.
    EXPECT_TRUE(orphanText.endsWith(R"("descriptor": null})")) << orphanText;

    const auto parameters = automationParametersResult(session, groupTarget(1));
    EXPECT_EQ(parameters["parameters"].size(),
              static_cast<int>(session.automationParametersForGroup(domain::GroupId { 1 }).size()));
    EXPECT_EQ(parameters["target"]["label"].toString(), "GROUP A");

    // Two different reasons end in the same refusal: the pad is not in the project, while send A
    // and master are channels without automation.
    for (const auto& none : { padTarget(3, 1), ofKind(Kind::SendA), ofKind(Kind::Master) })
        EXPECT_EQ(outcome([&] { return json::toOneLineText(automationLanesResult(session, none)); }),
                  "error: Target has no automation state")
            << targetLabel(none);
}

// Records which session operation the routing called.
struct RecordingSession
{
    // Mutable because the queries are const and still have to be written down.
    mutable std::vector<std::string> calls;
    // Only its address matters: the test checks that the routing hands back this very object.
    domain::AutomationState state;

    // Returns exactly one descriptor, so a size of 1 means an operation was reached and 0 means
    // the routing answered by itself.
    std::vector<domain::AutomationParameterDescriptor> answer(const std::string& call) const
    {
        calls.push_back(call);
        return { domain::AutomationParameterDescriptor { "p", "P", "", {}, 0.0, 1.0, 0.0 } };
    }
    const domain::AutomationState* stateFor(const std::string& call) const
    {
        calls.push_back(call);
        return &state;
    }
    // Always reports success, so a false from the routing can only mean that it called nothing or
    // lost the answer.
    bool changed(const std::string& call) const
    {
        calls.push_back(call);
        return true;
    }
    // A fixed value that differs from the empty optional expected for sends and master.
    std::optional<double> valueFor(const std::string& call) const
    {
        calls.push_back(call);
        return 0.5;
    }

    // This struct derives from nothing and is still passed to the routing functions, so its method
    // names and parameters must match what they call. The text tells the kinds apart: a pad is
    // logged by its id, as in pad-track-2-5, while groups and tracks get a word before the number.
    auto automationParametersForPad(const domain::PadTrackId& id) const { return answer("parameters " + id.value()); }
    auto automationParametersForGroup(domain::GroupId id) const { return answer("parameters group " + std::to_string(id.value)); }
    auto automationParametersForAudioTrack(std::uint64_t id) const { return answer("parameters track " + std::to_string(id)); }
    auto automationStateForPad(const domain::PadTrackId& id) const { return stateFor("state " + id.value()); }
    auto automationStateForGroup(domain::GroupId id) const { return stateFor("state group " + std::to_string(id.value)); }
    auto automationStateForAudioTrack(std::uint64_t id) const { return stateFor("state track " + std::to_string(id)); }
    // Logs the channel and the lane's parameterId only. The lane's points and curve are not
    // recorded, so this test does not show whether they arrive intact.
    bool setPadAutomationLane(const domain::PadTrackId& id, domain::AutomationLane lane)
    {
        return changed("set " + id.value() + " " + lane.parameterId);
    }
    bool setGroupAutomationLane(domain::GroupId id, domain::AutomationLane lane)
    {
        return changed("set group " + std::to_string(id.value) + " " + lane.parameterId);
    }
    bool setAudioTrackAutomationLane(std::uint64_t id, domain::AutomationLane lane)
    {
        return changed("set track " + std::to_string(id) + " " + lane.parameterId);
    }
    bool removePadAutomationLane(const domain::PadTrackId& id, const std::string& parameterId)
    {
        return changed("remove " + id.value() + " " + parameterId);
    }
    bool removeGroupAutomationLane(domain::GroupId id, const std::string& parameterId)
    {
        return changed("remove group " + std::to_string(id.value) + " " + parameterId);
    }
    bool removeAudioTrackAutomationLane(std::uint64_t id, const std::string& parameterId)
    {
        return changed("remove track " + std::to_string(id) + " " + parameterId);
    }
    // The tick is part of the log, so the row's final 96 shows that it was passed on unconverted.
    auto automationValueForPad(const domain::PadTrackId& id, const std::string& parameterId, std::int64_t tick) const
    {
        return valueFor("value " + id.value() + " " + parameterId + " " + std::to_string(tick));
    }
    auto automationValueForGroup(domain::GroupId id, const std::string& parameterId, std::int64_t tick) const
    {
        return valueFor("value group " + std::to_string(id.value) + " " + parameterId + " " + std::to_string(tick));
    }
    auto automationValueForAudioTrack(std::uint64_t id, const std::string& parameterId, std::int64_t tick) const
    {
        return valueFor("value track " + std::to_string(id) + " " + parameterId + " " + std::to_string(tick));
    }
};

TEST(McpAutomationRouting, EachKindReachesItsOwnOperationAndSendsAndMasterNone)
{
    // Calls are listed in the order in which the loop below makes them: parameters, state, set,
    // remove, value. Reordering the loop means reordering each list.
    const struct
    {
        MixerInsertTarget target;
        std::vector<std::string> calls;
    } cases[] {
        { padTarget(2, 5),
          { "parameters pad-track-2-5", "state pad-track-2-5", "set pad-track-2-5 mix.pan",
            "remove pad-track-2-5 mix.pan", "value pad-track-2-5 mix.pan 96" } },
        { groupTarget(4),
          { "parameters group 4", "state group 4", "set group 4 mix.pan", "remove group 4 mix.pan",
            "value group 4 mix.pan 96" } },
        { trackTarget(trackId),
          { "parameters track 42", "state track 42", "set track 42 mix.pan", "remove track 42 mix.pan",
            "value track 42 mix.pan 96" } },
        { ofKind(Kind::SendA), {} },
        { ofKind(Kind::SendB), {} },
        { ofKind(Kind::Master), {} },
    };

    for (const auto& c : cases)
    {
        // A new recorder for each row keeps the log free of calls from the row before.
        RecordingSession session;
        domain::AutomationLane lane;
        lane.parameterId = "mix.pan";
        // A row without expected calls is a kind that must reach nothing, and each routing
        // function then has its own empty answer: no descriptors, a null state, false twice and no
        // value.
        const bool reaches = ! c.calls.empty();

        EXPECT_EQ(automationParametersForTarget(session, c.target).size(), reaches ? 1u : 0u);
        EXPECT_EQ(automationStateForTarget(session, c.target), reaches ? &session.state : nullptr);
        EXPECT_EQ(setAutomationLaneForTarget(session, c.target, lane), reaches);
        EXPECT_EQ(removeAutomationLaneForTarget(session, c.target, "mix.pan"), reaches);
        EXPECT_EQ(automationValueForTarget(session, c.target, "mix.pan", 96), reaches ? std::optional(0.5) : std::nullopt);
        // Comparing the full list also catches extra calls, such as a pad edit that reached its
        // group as well.
        EXPECT_EQ(session.calls, c.calls) << targetLabel(c.target);
    }
}

} // namespace
} // namespace nolk::mcp::test
