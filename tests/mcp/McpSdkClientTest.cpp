// The SDK's own client against the headless host process, finding it through the discovery
// file as an agent does.
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/McpCatalogueGolden.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace nolk::mcp::test
{
namespace
{
// Prepares a work folder for the SDK client, starts the headless host as a child process, and runs
// the client once against the discovery file the host writes. The client hands back one JSON
// report, and the checks read that report: first the recorded HTTP exchanges, then the server's
// identity and tool list, then the outcome of the tool calls. The host has to stay alive until the
// client has finished. It is then interrupted, and has to exit cleanly and take its discovery file
// with it.
TEST(McpSdkClientTest, TheSdkClientConnectsListsAndCallsTools)
{
    const juce::File work(NOLK_MCP_SDK_CLIENT_WORK);
    // An empty string means success; otherwise the returned text appears in the failure output.
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");

    // Declared before the host, so it is destroyed after it. Pointing XDG_CONFIG_HOME here keeps
    // the discovery file out of the user's real configuration and ensures that the file found
    // belongs to this host.
    const nolk::test::TemporaryFolder config;
    const auto discoveryFile = config.folder().getChildFile("Nolk Studio").getChildFile("mcp-server.json");
    nolk::test::ChildProcess host({ NOLK_MCP_HEADLESS_HOST },
                                  { "XDG_CONFIG_HOME=" + config.folder().getFullPathName().toStdString() });
    // Starting the process does not wait for the server, so the file's appearance is the signal
    // that the client can be launched.
    ASSERT_TRUE(nolk::test::waitUntil([&] { return discoveryFile.existsAsFile(); }, std::chrono::seconds(30)));

    const auto run = nolk::test::runMcpSdkClient(work, discoveryFile, false);
    const auto& report = run.report;
    ASSERT_EQ(run.exitCode, 0) << json::toOneLineText(report);

    // connect(): asks for the SDK's newest version and settles on this server's; the
    // initialized notification is accepted; the optional event stream is refused and tolerated.
    const auto* exchanges = report["exchanges"].getArray();
    // getArray() gives null when the member is not an array, and the size check guards the fixed
    // indexes below.
    ASSERT_NE(exchanges, nullptr);
    ASSERT_GE(exchanges->size(), 3);
    EXPECT_EQ((*exchanges)[0]["rpcMethod"].toString(), "initialize");
    EXPECT_EQ((*exchanges)[0]["askedProtocolVersion"].toString(), "2025-11-25");
    EXPECT_EQ(static_cast<int>((*exchanges)[0]["status"]), 200);
    EXPECT_EQ((*exchanges)[1]["rpcMethod"].toString(), "notifications/initialized");
    EXPECT_EQ(static_cast<int>((*exchanges)[1]["status"]), 202);
    // Found by HTTP method, because its place among the exchanges after the first two is not
    // fixed.
    const auto eventStream = std::find_if(exchanges->begin(), exchanges->end(),
                                          [](const juce::var& exchange) { return exchange["httpMethod"] == "GET"; });
    ASSERT_NE(eventStream, exchanges->end());
    EXPECT_EQ(static_cast<int>((*eventStream)["status"]), 405);
    EXPECT_EQ(report["protocolVersion"].toString(), "2025-06-18");

    EXPECT_EQ(json::toOneLineText(report["serverVersion"]),
              "{\"name\": \"nolk-studio\", \"title\": \"Nolk Studio MCP\", \"version\": \"0.2.1\"}");
    EXPECT_EQ(report["instructions"].toString(), desktop::DesktopMcpService::instructions);
    // The service's own tools first, as the catalogue marks them, then the host's.
    juce::String serviceTools;
    // Each catalogue entry is rendered with a trailing comma and space, so the host's tools can
    // follow directly in the expected text. A missing readOnlyHint counts as false. The text
    // comparison also fixes the order of the tools.
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_TRUE(golden.isArray());
    for (const auto& tool : *golden.getArray())
        serviceTools << "{\"name\": \"" << tool["name"].toString() << "\", \"readOnlyHint\": "
                     << (tool["annotations"]["readOnlyHint"].equals(true) ? "true" : "false") << "}, ";
    EXPECT_EQ(json::toOneLineText(report["tools"]),
              "[" + serviceTools + "{\"name\": \"test_describe_project\", \"readOnlyHint\": true}, "
              "{\"name\": \"test_echo\", \"readOnlyHint\": true}, "
              "{\"name\": \"test_missing_job\", \"readOnlyHint\": true}, "
              "{\"name\": \"test_set_tempo\", \"readOnlyHint\": false}, "
              "{\"name\": \"test_get_job_status\", \"readOnlyHint\": true}, "
              "{\"name\": \"test_get_pad\", \"readOnlyHint\": true}, "
              "{\"name\": \"test_rename_pad\", \"readOnlyHint\": false}]");

    const auto& echo = report["calls"]["test_echo"];
    EXPECT_FALSE(static_cast<bool>(echo["isError"]));
    EXPECT_EQ(json::toOneLineText(echo["structuredContent"]),
              "{\"ok\": true, \"modelGeneration\": 0, \"arguments\": {\"value\": 5, \"words\": [\"a\", \"b\"]}}");
    // The result carries the same JSON twice, as structured content and as text, and the two must
    // agree.
    EXPECT_EQ(json::toOneLineText(echo["textParsed"]), json::toOneLineText(echo["structuredContent"]));

    // A tool that runs and fails still returns an ordinary result, flagged by isError. An unknown
    // tool name, checked further down, is instead a JSON-RPC error (-32602, invalid params), which
    // the SDK throws.
    const auto& missing = report["calls"]["test_missing_job"];
    EXPECT_TRUE(static_cast<bool>(missing["isError"]));
    EXPECT_EQ(json::toOneLineText(missing["structuredContent"]), "{\"ok\": false, \"error\": \"Unknown jobId\"}");
    EXPECT_EQ(json::toOneLineText(missing["textParsed"]), json::toOneLineText(missing["structuredContent"]));

    EXPECT_TRUE(static_cast<bool>(report["unknownTool"]["thrown"]));
    EXPECT_EQ(report["unknownTool"]["type"].toString(), "McpError");
    EXPECT_EQ(static_cast<int>(report["unknownTool"]["code"]), -32602);
    // Only the ending is compared, which leaves room for a prefix before the server's own words.
    EXPECT_TRUE(report["unknownTool"]["message"].toString().endsWith("Unknown tool: nope"));

    host.signal(SIGINT);
    // Waiting comes before the file check, since the host may remove the file at any point up to
    // its exit.
    EXPECT_EQ(host.waitForExit(std::chrono::seconds(30)), 0);
    EXPECT_FALSE(discoveryFile.exists());
}

} // namespace
} // namespace nolk::mcp::test
