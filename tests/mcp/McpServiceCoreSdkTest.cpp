// The tools' frame end to end: the SDK's own client calls the in-process headless host (job
// status, a pad reader, a mutating tool with its generation check and its undo gesture), and the
// tool-call history the calls leave goes into a support bundle.
#include "McpHostFixture.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "mcp/McpJson.h"
#include "project/JsonProjectSerializer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>

namespace nolk::mcp::test
{
namespace
{
// Runs the tools through the SDK's client in two batches, then checks the replies, the project and
// the tool-call history left behind. The first batch has four calls: an unknown job, a pad read, a
// rename with a stale generation and one with the current generation. The second starts with a
// rename that fails after its change and an unknown tool, and echo calls fill it until 81 calls
// have been made in all. The names are collected in sending order, because the history checks find
// their entries by position. That history then goes into a support bundle, which is read back
// entry by entry.
juce::var renamePad(std::int64_t expectedGeneration, const juce::String& name, bool failAfterChange = false)
{
    return sdkToolCall("test_rename_pad", json::object({ { "expectedGeneration", static_cast<juce::int64>(expectedGeneration) },
                                                  { "groupIndex", 1 },
                                                  { "padIndex", 1 },
                                                  { "name", name },
                                                  { "failAfterChange", failAfterChange } }));
}

// Where two long texts first differ, with a little of each around it; empty when they are equal.
std::string firstDifference(const std::string& a, const std::string& b)
{
    if (a == b)
        return {};
    // When one text is only the start of the other, the mismatch stops at the end of the shorter
    // one, so the position is its length.
    const auto at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    // The excerpt starts 80 characters before the difference, or at the start of the text: a
    // difference at 200 starts it at 120, one at 50 starts it at 0. It never starts past the end
    // of either text, where substr would throw.
    const auto from = at < 80 ? 0 : at - 80;
    return "at " + std::to_string(at) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

juce::String staleMessage(std::uint32_t generation)
{
    // The same text is expected twice, in the reply to the stale call and in its history entry.
    return "Stale expectedGeneration: the project is now at generation " + juce::String(generation)
           + ". Re-read state (nolk_get_project_state) and retry.";
}

class McpServiceCoreSdkTest : public McpHostFixture
{
protected:
    // The project as a save would write it: the model with the engine's sequencer state.
    std::string projectText()
    {
        // This is a copy, so putting the engine's state into it leaves the session's own project
        // alone.
        auto model = host.session().getProject();
        model.setSequencerStateJson(host.sequencer().saveSequencerStateJson());
        return project::JsonProjectSerializer {}.serialize(project::ProjectDocument { std::move(model) });
    }

    juce::String padName(std::uint16_t group, std::uint16_t pad)
    {
        // Group and pad count from 1 as in the tools' arguments, and the pad must exist because
        // the result is used without a null check.
        return host.session().findPadTrack(domain::PadTrackId(domain::GroupId { group }, pad))->name();
    }
};

TEST_F(McpServiceCoreSdkTest, ToolsStandOnTheCheckedFrameAndEveryCallIsRemembered)
{
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), sdkClientWork), "");
    std::vector<juce::String> calledNames;

    // Read once for the whole batch. The third call sends g - 1 and is refused; a refusal changes
    // nothing, so g is still current for the fourth.
    const auto g = generation();
    const juce::Array<juce::var> firstCalls { sdkToolCall("test_get_job_status", json::object({ { "jobId", "job-999" } })),
                                              sdkToolCall("test_get_pad", json::object({ { "groupIndex", 2 },
                                                                                  { "padIndex", 7 } })),
                                              renamePad(static_cast<std::int64_t>(g) - 1, "KICK"),
                                              renamePad(g, "KICK") };
    const auto first = callWithSdkClient(firstCalls);
    ASSERT_EQ(first.size(), 4);
    for (const auto& made : firstCalls)
        calledNames.push_back(made["name"].toString());

    EXPECT_TRUE(static_cast<bool>(first[0]["isError"]));
    EXPECT_EQ(json::toOneLineText(first[0]["structuredContent"]), "{\"ok\": false, \"error\": \"Unknown jobId\"}");

    // Comparing whole texts also fixes the order of the keys and lets no extra field through.
    EXPECT_EQ(json::toOneLineText(first[1]["structuredContent"]),
              json::toOneLineText(json::object({ { "ok", true },
                                                 { "modelGeneration", static_cast<int>(g) },
                                                 { "padTrackId", "pad-track-2-7" },
                                                 { "label", "GROUP B PAD 7" },
                                                 { "name", padName(2, 7) } })));

    EXPECT_TRUE(static_cast<bool>(first[2]["isError"]));
    EXPECT_EQ(first[2]["structuredContent"]["error"].toString(), staleMessage(g));

    EXPECT_FALSE(static_cast<bool>(first[3]["isError"]));
    EXPECT_TRUE(static_cast<bool>(first[3]["structuredContent"]["ok"]));
    // The generation only has to grow, by whatever amount, and then match what the session reports
    // now.
    EXPECT_GT(static_cast<int>(first[3]["structuredContent"]["modelGeneration"]), static_cast<int>(g));
    EXPECT_EQ(static_cast<int>(first[3]["structuredContent"]["modelGeneration"]), static_cast<int>(generation()));
    EXPECT_EQ(padName(1, 1), "KICK");

    // A mutation that throws after its gesture opened leaves the project as it was.
    const auto before = projectText();
    const auto tempoBefore = tempo();
    // The generation is read again since the first rename moved it; with g this call would be
    // refused before it reached the change that has to be rolled back.
    juce::Array<juce::var> secondCalls { renamePad(generation(), "SNARE", true), sdkToolCall("x", json::object({})) };
    // Four names are collected so far and two calls are listed, so 75 echoes are added, making 77
    // calls here and 81 in all. The names are appended only after this loop, as its condition
    // counts both lists.
    while (calledNames.size() + static_cast<std::size_t>(secondCalls.size()) < 81)
        secondCalls.add(sdkToolCall("test_echo", json::object({ { "n", secondCalls.size() } })));
    for (const auto& made : secondCalls)
        calledNames.push_back(made["name"].toString());

    const auto second = callWithSdkClient(secondCalls);
    ASSERT_EQ(second.size(), secondCalls.size());
    EXPECT_TRUE(static_cast<bool>(second[0]["isError"]));
    EXPECT_EQ(second[0]["structuredContent"]["error"].toString(), "Rename failed after the change");
    EXPECT_EQ(firstDifference(projectText(), before), "");
    EXPECT_EQ(tempo(), tempoBefore);
    EXPECT_EQ(padName(1, 1), "KICK");
    // An unknown tool reaches the client as a thrown error, while a tool that fails answers with
    // isError.
    EXPECT_TRUE(static_cast<bool>(second[1]["thrown"]));
    EXPECT_TRUE(second[1]["message"].toString().endsWith("Unknown tool: x"));

    // The newest 80 of the 81 calls, each with its outcome.
    const auto history = host.service().recentToolCallsForDiagnostics();
    const auto* entries = history["entriesNewestLast"].getArray();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(calledNames.size(), 81u);
    ASSERT_EQ(entries->size(), 80);
    // Entry 0 is the second call made, because the job status call was pushed out by the 81st.
    for (int index = 0; index < 80; ++index)
        EXPECT_EQ((*entries)[index]["toolName"].toString(), calledNames[static_cast<std::size_t>(index) + 1]);

    const auto& stale = (*entries)[1];
    EXPECT_FALSE(static_cast<bool>(stale["succeeded"]));
    EXPECT_EQ(stale["errorMessage"].toString(), staleMessage(g));
    // Entry 4 is the sixth call made, the second of the second batch.
    const auto& unknown = (*entries)[4];
    EXPECT_EQ(unknown["toolName"].toString(), "x");
    EXPECT_FALSE(static_cast<bool>(unknown["succeeded"]));
    EXPECT_EQ(unknown["errorMessage"].toString(), "Unknown tool: x");
    EXPECT_TRUE(static_cast<bool>((*entries)[79]["succeeded"]));
    EXPECT_EQ((*entries)[79]["errorMessage"].toString(), "");

    // In a support bundle the history reads back the same, and nothing there holds the token.
    const nolk::test::TemporaryFolder diagnosticsFolder;
    desktop::DesktopDiagnosticsService diagnostics(
        { diagnosticsFolder.file("logs"), diagnosticsFolder.file("support"), [] { return juce::Time::getCurrentTime(); } });
    diagnostics.start({ "Nolk Studio", "0.2.1", "0.2.1", "" });
    const auto token = host.service().token();
    // The history is checked on its own first, before the bundle is given the token as a secret.
    EXPECT_FALSE(json::toOneLineText(history).contains(token));

    desktop::DesktopDiagnosticsService::SupportBundleData data;
    data.mcpToolCalls = history;
    data.secrets = { token };
    const auto bundle = diagnostics.exportSupportBundle(data);
    diagnostics.shutdown();
    ASSERT_TRUE(bundle.existsAsFile());

    juce::ZipFile zip(bundle);
    ASSERT_NE(zip.getEntry("mcp-tool-calls.json"), nullptr);
    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
        ASSERT_NE(stream, nullptr);
        stream->readIntoMemoryBlock(bytes);
        const auto name = zip.getEntry(index)->filename;
        EXPECT_FALSE(bytes.toString().contains(token)) << name;
        if (name == "mcp-tool-calls.json")
        {
            // Parsing and writing again removes differences in layout, so only the content and the
            // order of keys count.
            EXPECT_EQ(json::toOneLineText(juce::JSON::parse(bytes.toString())), json::toOneLineText(history));
        }
    }
}

} // namespace
} // namespace nolk::mcp::test
