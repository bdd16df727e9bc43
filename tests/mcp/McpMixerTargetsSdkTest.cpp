// Insert chains and automation lanes of a mixer channel, read end to end: the SDK's own client
// calls tools over the service's target readers and results on the headless host.
#include "McpHostFixture.h"
#include "mcp/ToolError.h"
#include "tests/support/BuildPaths.h"

namespace nolk::mcp::test
{
namespace
{
// Both numbers count from one, so this is the pad that the tool arguments address as groupIndex 1,
// padIndex 1, and that results label GROUP A PAD 1.
const domain::PadTrackId firstPad(domain::GroupId { 1 }, 1);

// Says only that target is an object. It has no required list and describes none of the inner
// fields, so the schema alone does not state the rules that the failure rows below expect to be
// enforced.
juce::var targetSchema()
{
    return json::object({ { "type", "object" },
                          { "properties", json::object({ { "target", json::object({ { "type", "object" } }) } }) } });
}

class McpMixerTargetsSdkTest : public McpHostFixture
{
protected:
    // The callback goes to the base constructor, so it is created before this class's own part
    // exists. It captures this, but the handlers look up host.service() only when a tool runs, by
    // which time the fixture is complete.
    McpMixerTargetsSdkTest()
        : McpHostFixture([this](ToolRegistry& registry) {
              registry.push_back({ "test_insert_chain", "Insert chain", "One channel's inserts.", targetSchema(), true,
                                   [this](const juce::var& arguments) {
                                       auto& service = host.service();
                                       return service.insertChainResult(service.requireMixerTarget(arguments));
                                   } });
              // Reads its target with requireAutomationTarget, which also restricts the kind. That
              // is why send_b is refused here, though it is a valid mixer channel.
              registry.push_back({ "test_automation_lanes", "Automation lanes", "One channel's lanes.", targetSchema(), true,
                                   [this](const juce::var& arguments) {
                                       auto& service = host.service();
                                       return service.automationLanesResult(service.requireAutomationTarget(arguments));
                                   } });
          })
    {
    }

    // Group A pad 1 plays a comp and a bypassed reverb, and automates the comp's threshold.
    void buildPad()
    {
        domain::InsertEffectChain chain;
        domain::InsertEffectState comp;
        comp.id = "fx-comp";
        comp.type = domain::InsertEffectType::comp;
        // Stored values are positions, not units. The readouts checked below follow slot by slot:
        // 1.0 reads -40.0 dB, 0.306 reads 4.1:1, 0.2 reads 16.8 ms, 0.3 reads 171.0 ms and 0.5
        // reads +6.0 dB.
        comp.params = { 1.0f, 0.306f, 0.2f, 0.3f, 0.5f };
        domain::InsertEffectState reverb;
        reverb.id = "fx-reverb";
        reverb.type = domain::InsertEffectType::reverb;
        // Five slots are filled but the test expects four readouts, so the last 0.0 must not
        // appear as a parameter of the reverb.
        reverb.params = { 0.125f, 0.5f, 0.45f, 1.0f, 0.0f };
        reverb.bypassed = true;
        chain.effects = { comp, reverb };
        // The chain goes in before the lane, so that fx-comp exists by the time a lane names one
        // of its parameters.
        ASSERT_TRUE(host.session().setPadInsertChain(firstPad, chain));

        domain::AutomationLane lane;
        // The id joins the effect's own id and a zero-based parameter index, so it must change
        // together with comp.id above.
        lane.parameterId = "insert:fx-comp:param:0";
        lane.curve = domain::AutomationCurve::step;
        // Each point is a beat and a value. These numbers are exact in binary, so they print back
        // unchanged in the text comparison below.
        lane.points = { { 0.5, 0.25 }, { 4.5, 0.75 } };
        ASSERT_TRUE(host.session().setPadAutomationLane(firstPad, lane));
    }
};

// Gathers the display texts in parameter order. The effect must hold a params array, because
// getArray() gives null for any other kind of value.
juce::StringArray readouts(const juce::var& effect)
{
    juce::StringArray texts;
    for (const auto& param : *effect["params"].getArray())
        texts.add(param["readout"].toString());
    return texts;
}

TEST_F(McpMixerTargetsSdkTest, ChainAndLanesReadBackAndTheirTargetAddressesTheSamePad)
{
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), sdkClientWork), "");
    buildPad();
    const auto padArguments = json::object(
        { { "target", json::object({ { "kind", "pad" }, { "groupIndex", 1 }, { "padIndex", 1 } }) } });

    // Answers are read by position: the chain is the first call's and the lanes are the second's.
    const auto first = callWithSdkClient(
        { sdkToolCall("test_insert_chain", padArguments), sdkToolCall("test_automation_lanes", padArguments) });
    ASSERT_EQ(first.size(), 2);
    const auto chain = first[0]["structuredContent"];
    const auto lanes = first[1]["structuredContent"];

    EXPECT_EQ(json::toOneLineText(chain["target"]),
              R"({"kind": "pad", "groupIndex": 1, "padIndex": 1, "label": "GROUP A PAD 1"})");
    // Two effects are in the chain but the bypassed reverb does not count, which leaves 1.
    EXPECT_EQ(static_cast<int>(chain["insertEffectCount"]), 1);
    ASSERT_EQ(chain["chain"].size(), 2);
    EXPECT_EQ(readouts(chain["chain"][0]), juce::StringArray({ "-40.0 dB", "4.1:1", "16.8 ms", "171.0 ms", "+6.0 dB" }));
    EXPECT_EQ(readouts(chain["chain"][1]), juce::StringArray({ "12%", "50%", "45%", "100%" }));
    EXPECT_TRUE(static_cast<bool>(chain["chain"][1]["bypassed"]));
    // The same list is published under two keys, and the two must not drift apart.
    EXPECT_EQ(json::toOneLineText(chain["insertEffects"]), json::toOneLineText(chain["chain"]));

    ASSERT_EQ(lanes["lanes"].size(), 1);
    EXPECT_EQ(lanes["lanes"][0]["curve"].toString(), "step");
    EXPECT_EQ(json::toOneLineText(lanes["lanes"][0]["points"]),
              R"([{"beat": 0.5, "value": 0.25}, {"beat": 4.5, "value": 0.75}])");
    EXPECT_EQ(lanes["lanes"][0]["descriptor"]["parameterId"].toString(), "insert:fx-comp:param:0");

    // The target a result hands out, sent back as is, names the same pad; failing targets
    // change nothing.
    const auto generationBefore = generation();
    // The handed-out target also carries its label, so the reader has to accept that extra field
    // for the round trip to work.
    const auto returned = json::object({ { "target", chain["target"] } });
    // Each row is a call that must be refused with exactly this text. The first shows that kind is
    // case-sensitive: PAD is not taken for pad.
    const struct
    {
        const char* tool;
        juce::var arguments;
        const char* error;
    } failures[] {
        { "test_insert_chain", juce::JSON::parse(R"({"target": {"kind": "PAD", "groupIndex": 1, "padIndex": 1}})"),
          "target.kind must be pad, group, audio_track, send_a, send_b, or master" },
        { "test_insert_chain", juce::JSON::parse(R"({"target": {"kind": "pad", "groupIndex": 1}})"),
          "Missing required argument: padIndex" },
        { "test_insert_chain", juce::JSON::parse(R"({"target": "GROUP A PAD 1"})"), "target must be an object" },
        { "test_insert_chain", juce::JSON::parse("{}"), "Missing required argument: target" },
        { "test_insert_chain", juce::JSON::parse(R"({"target": {"kind": "audio_track", "audioTrackId": 5}})"),
          "No audio track with id 5" },
        { "test_automation_lanes", juce::JSON::parse(R"({"target": {"kind": "send_b"}})"),
          "Automation target.kind must be pad, group, or audio_track" },
    };
    juce::Array<juce::var> secondCalls { sdkToolCall("test_insert_chain", returned),
                                         sdkToolCall("test_automation_lanes", returned) };
    for (const auto& failure : failures)
        secondCalls.add(sdkToolCall(failure.tool, failure.arguments));

    const auto second = callWithSdkClient(secondCalls);
    ASSERT_EQ(second.size(), secondCalls.size());
    // The whole result is compared, modelGeneration included, so a change to the project between
    // the two batches would show up here.
    EXPECT_EQ(json::toOneLineText(second[0]["structuredContent"]), json::toOneLineText(chain));
    EXPECT_EQ(json::toOneLineText(second[1]["structuredContent"]), json::toOneLineText(lanes));

    for (std::size_t index = 0; index < std::size(failures); ++index)
    {
        // The two successful calls come first, so failure 0 is answer 2 and failure 5 is answer 7.
        const auto& answer = second[static_cast<int>(index) + 2];
        EXPECT_TRUE(static_cast<bool>(answer["isError"])) << failures[index].error;
        EXPECT_EQ(answer["structuredContent"]["error"].toString(), failures[index].error);
    }
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_EQ(static_cast<int>(second[0]["structuredContent"]["modelGeneration"]), static_cast<int>(generationBefore));
}

} // namespace
} // namespace nolk::mcp::test
