// The real application under a virtual display with a fresh home, the MCP server switched on
// in its settings: the SDK's own client finds it through the discovery file, and a SIGINT
// quits it without leaving the file behind.
#include "ApplicationSettingsFile.h"
#include "DesktopTestProcesses.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpCatalogueGolden.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

TEST(McpServerEndToEndTest, TheEnabledServerAnswersTheSdkClientAndGoesWithTheApplication)
{
    const juce::File work(NOLK_MCP_SDK_CLIENT_WORK);
    ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");

    VirtualDisplay virtualDisplay { "1280x720x24" };
    ASSERT_FALSE(virtualDisplay.name.empty()) << "Xvfb did not start";
    XConnection x { virtualDisplay.name };
    TemporaryFolder folder;
    const auto home = folder.file("home");
    ASSERT_TRUE(home.createDirectory());
    ASSERT_TRUE(seedApplicationSetting(home, "mcpServerEnabled", "1"));
    const auto discoveryFile = home.getChildFile(".config/Nolk Studio/mcp-server.json");

    ChildProcess application({ NOLK_STUDIO_EXECUTABLE }, applicationEnvironment(home, virtualDisplay.name));
    ASSERT_TRUE(application.isStarted());
    ASSERT_NE(x.waitForViewableWindow("Nolk Studio", 120s), 0u) << "the main window was never mapped";
    ASSERT_TRUE(waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s)) << "no discovery file";

    const auto run = runMcpSdkClient(work, discoveryFile, true);
    ASSERT_EQ(run.exitCode, 0) << juce::JSON::toString(run.report, true);
    EXPECT_EQ(run.report["serverVersion"]["version"].toString(), "0.2.1");
    EXPECT_EQ(run.report["protocolVersion"].toString(), "2025-06-18");
    ASSERT_TRUE(run.report["tools"].isArray());
    // The catalogue's tools and nothing else.
    const auto golden = nolk::test::loadMcpCatalogueGolden();
    ASSERT_TRUE(golden.isArray());
    const auto catalogueTools = golden.size();
    ASSERT_EQ(run.report["tools"].size(), catalogueTools);
    for (int i = 0; i < catalogueTools; ++i)
        EXPECT_EQ(run.report["tools"][i]["name"].toString(), golden[i]["name"].toString());

    application.signal(SIGINT);
    EXPECT_EQ(application.waitForExit(30s), 0);
    EXPECT_FALSE(discoveryFile.exists());
}

} // namespace
