// The project state and the pad result as an agent receives them: the SDK's own client calls
// the headless host about a project that was saved as a package and loaded back from disk.
#include "McpHostFixture.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TemporaryFolder.h"

namespace nolk::mcp::test
{
namespace
{
// The shape of one tool call as the client runner takes it, a name and its arguments.
juce::var call(const juce::String& name, const juce::var& arguments)
{
    return json::object({ { "name", name }, { "arguments", arguments } });
}

juce::var emptySchema()
{
    return json::object({ { "type", "object" }, { "properties", json::object({}) } });
}

class McpProjectStateSdkTest : public McpHostFixture
{
protected:
    // The project state under the name agents call it by; the pad result through a test tool
    // until the catalogue's pad read has its body.
    McpProjectStateSdkTest()
        : McpHostFixture([this](ToolRegistry& registry) {
              // The lambda captures the fixture and touches host when the tool is called, not
              // while the registry is being filled. Indices count from 1 and are limited to 8
              // groups of 16 pads before padResult sees them.
              registry.push_back({ "test_pad_result", "Get pad", "One pad.", emptySchema(), true,
                                   [this](const juce::var& arguments) {
                                       return host.service().padResult(
                                           static_cast<int>(requireInt(arguments, "groupIndex", 1, 8)),
                                           static_cast<int>(requireInt(arguments, "padIndex", 1, 16)));
                                   } });
          })
    {
    }

    const juce::File work { NOLK_MCP_SDK_CLIENT_WORK };
    nolk::test::TemporaryFolder files;
};

TEST_F(McpProjectStateSdkTest, AnAgentReadsTheLoadedPackageAsItWasSaved)
{
    auto& session = host.session();
    // Two pads in different groups get samples under different names, so a mix-up of groups or
    // pads would show in the names read back.
    for (const auto& [pad, name] : { std::pair { domain::PadTrackId(domain::GroupId { 1 }, 1), "Kick" },
                                     std::pair { domain::PadTrackId(domain::GroupId { 2 }, 5), "Snare" } })
    {
        const auto file = files.file(juce::String(name) + ".wav");
        // The length of 4800 samples written here is the one expected in the pad result at the
        // end.
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, 48000.0, 2, 4800));
        ASSERT_TRUE(session.replacePadSampleFromDroppedFile(pad, file, nullptr, name, false).ok);
    }
    std::uint64_t patternId = 0;
    ASSERT_TRUE(session.createSequencerPattern(host.sequencer(), "Groove", patternId));

    ASSERT_TRUE(session.saveCurrentProjectAs("Agent Reads", &host.sequencer()).ok);
    // The location is asked for after the save, which is what gives the project one. Loading from
    // it replaces the state in memory, so the client reads what the disk held.
    const auto package = session.getCurrentProjectLocation();
    const auto loaded = session.loadProjectFromLocation(package, &host.sequencer());
    ASSERT_TRUE(loaded.ok) << loaded.message;

    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
    // The host that must answer the client lives in this same process, so the client runs inside
    // whileDispatching and not as a plain blocking call.
    const auto run = whileDispatching([&] {
        return nolk::test::runMcpSdkClientCalls(
            work, config.discoveryFile(),
            juce::Array<juce::var> { call("nolk_get_project_state", json::object({})),
                                     call("test_pad_result", json::object({ { "groupIndex", 2 }, { "padIndex", 5 } })) });
    });
    ASSERT_EQ(run.exitCode, 0) << json::toOneLineText(run.report);
    // Results stand in the order of the calls: index 0 is the project state, index 1 the pad.
    const auto* results = run.report["results"].getArray();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 2);

    for (const auto& result : *results)
    {
        const auto& content = result["structuredContent"];
        ASSERT_FALSE(static_cast<bool>(result["isError"])) << json::toOneLineText(content);
        const auto& members = content.getDynamicObject()->getProperties();
        // The size is asserted first because the lines below read members 0 and 1 by position. The
        // position matters in itself: both results must open with ok and then modelGeneration.
        ASSERT_GE(members.size(), 2);
        EXPECT_EQ(members.getName(0).toString(), "ok");
        EXPECT_TRUE(members.getValueAt(0).equals(true));
        EXPECT_EQ(members.getName(1).toString(), "modelGeneration");
        EXPECT_TRUE(members.getValueAt(1).isInt());
        // Nothing edits the project between the load and this line, so both results must carry the
        // generation the session has now.
        EXPECT_EQ(static_cast<int>(members.getValueAt(1)), static_cast<int>(session.getModelGeneration()));
        // A client may read the text or the structured content, so the two must hold the same
        // result.
        EXPECT_EQ(json::toOneLineText(result["textParsed"]), json::toOneLineText(content));
    }

    // Every pad and sample name as the package's project.json holds them.
    const auto state = (*results)[0]["structuredContent"];
    const auto saved = juce::JSON::parse(package.getChildFile("project.json").loadFileAsString());
    const auto* savedGroups = saved["groups"].getArray();
    ASSERT_NE(savedGroups, nullptr);
    // Equal sizes are asserted before the loop, here and for the pads, so that one index is valid
    // on both sides.
    ASSERT_EQ(state["groups"].size(), savedGroups->size());
    int samples = 0;
    for (int group = 0; group < savedGroups->size(); ++group)
    {
        const auto& savedPads = (*savedGroups)[group]["padTracks"];
        ASSERT_EQ(state["groups"][group]["pads"].size(), savedPads.size());
        for (int pad = 0; pad < savedPads.size(); ++pad)
        {
            const auto& shown = state["groups"][group]["pads"][pad];
            const auto& source = savedPads[pad]["source"];
            EXPECT_EQ(shown["name"].toString(), savedPads[pad]["name"].toString());
            EXPECT_EQ(shown["sourceKind"].toString(), source["kind"].toString());
            // For a pad whose saved source has no asset the lookup yields an empty string, so the
            // shown sample name must be empty too.
            EXPECT_EQ(shown["sampleName"].toString(), source["asset"]["displayName"].toString());
            samples += shown["hasSample"].equals(true) ? 1 : 0;
        }
    }
    // Only the two pads filled above may report a sample, which also catches a pad that claims one
    // it lacks.
    EXPECT_EQ(samples, 2);
    // Arrays count from 0 and pad ids from 1, so this is group 1, pad 1.
    EXPECT_EQ(state["groups"][0]["pads"][0]["sampleName"].toString(), "Kick");
    EXPECT_EQ(state["patterns"][0]["name"].toString(), "Groove");

    const auto pad = (*results)[1]["structuredContent"];
    EXPECT_EQ(pad["sample"]["displayName"].toString(), "Snare");
    // The global index counts from 0 across groups of 16: group 2, pad 5 gives (2 - 1) * 16 + (5 -
    // 1) = 20.
    EXPECT_EQ(static_cast<int>(pad["globalPadIndex"]), 20);
    EXPECT_EQ(static_cast<juce::int64>(pad["sample"]["lengthInSamples"]), 4800);
}

} // namespace
} // namespace nolk::mcp::test
