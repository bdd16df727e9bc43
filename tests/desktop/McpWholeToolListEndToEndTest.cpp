// The real application with a fresh home and its MCP server on, driven with xdotool on a private
// virtual X display: the header's MCP button opens the dialog, its COPY CLAUDE button puts the
// server's command line on the X clipboard, and the SDK's own client, connected with the url and
// bearer token read back with xclip, lists exactly the tools of the golden file. A clean stop
// with SIGINT and a new start on the same home list the same tools again.
#include "ApplicationMcpModal.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationAccentColour.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TestProcesses.h"

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;


// The url and the token of a copied "claude mcp add" command line, or empties.
struct CopiedEndpoint
{
    juce::String url;
    juce::String token;
};

CopiedEndpoint endpointOfCommand(const juce::String& command)
{
    const juce::String prefix = "claude mcp add --transport http nolk-studio ";
    if (!command.startsWith(prefix) || !command.contains(" --header \"Authorization: Bearer "))
        return {};
    return { command.fromFirstOccurrenceOf(prefix, false, false).upToFirstOccurrenceOf(" ", false, false),
             command.fromFirstOccurrenceOf("Bearer ", false, false).upToLastOccurrenceOf("\"", false, false) };
}

// A file in the discovery file's shape, for the client.
juce::File endpointFile(const juce::String& url, const juce::String& token)
{
    const auto file = juce::File::createTempFile(".json");
    auto* object = new juce::DynamicObject();
    object->setProperty("url", url);
    object->setProperty("token", token);
    file.replaceWithText(juce::JSON::toString(juce::var(object)));
    return file;
}

class McpWholeToolListEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
        ASSERT_TRUE(golden.existsAsFile()) << golden.getFullPathName();
        ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
    }

    juce::Rectangle<int> local() const { return { 0, 0, app.content().getWidth(), app.content().getHeight() }; }
    juce::Point<int> inWindow(juce::Point<int> p) const { return p + app.content().getPosition(); }
    juce::Rectangle<int> inWindow(juce::Rectangle<int> b) const { return b + app.content().getPosition(); }

    // Starts the application and waits for its discovery file; the discovery's url and token.
    CopiedEndpoint startWithServer()
    {
        if (!app.start())
            return {};
        if (!waitUntil([&] { return discoveryFile().existsAsFile(); }, 60s))
            return {};
        juce::var discovery;
        waitUntil(
            [&] {
                discovery = juce::JSON::parse(discoveryFile());
                return discovery["token"].toString().isNotEmpty();
            },
            30s);
        return { discovery["url"].toString(), discovery["token"].toString() };
    }

    juce::File discoveryFile() const { return app.home().getChildFile(".config/Nolk Studio/mcp-server.json"); }

    // The client against the golden file: empty when it listed exactly the golden tools.
    std::string listedToolsDiffer(const CopiedEndpoint& endpoint) const
    {
        const auto file = endpointFile(endpoint.url, endpoint.token);
        const auto run = runMcpSdkClientAgainstGolden(work, file, golden);
        file.deleteFile();
        if (run.exitCode != 0 || !static_cast<bool>(run.report["goldenEqual"]))
            return juce::JSON::toString(run.report["goldenDifference"].isVoid() ? run.report
                                                                                 : run.report["goldenDifference"],
                                        true)
                .toStdString();
        return {};
    }

    const juce::File work { NOLK_MCP_SDK_CLIENT_WORK };
    const juce::File golden { NOLK_MCP_TOOLS_LIST_GOLDEN };
    ApplicationUnderTest app { {} };
};

TEST_F(McpWholeToolListEndToEndTest, TheCopiedCommandLineConnectsAClientThatListsTheGoldenToolsAcrossARestart)
{
    const auto discovered = startWithServer();
    ASSERT_EQ(discovered.token.length(), 64) << "the server did not start";

    const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local(), 0.5f, false).header;
    const McpModalGeometry modal(local().getWidth(), local().getHeight(), header);

    // A click may go unanswered on a loaded machine: press again only while nothing has shown.
    const auto pressUntil = [&](juce::Point<int> button, const std::function<bool()>& shown) {
        for (int attempt = 0; attempt < 4; ++attempt)
            if (app.click(inWindow(button)) && waitUntil(shown, 15s))
                return true;
        return false;
    };

    ASSERT_TRUE(pressUntil(modal.mcpButton, [&] {
        return countNear(app.capture(), inWindow(modal.stateLine), juce::Colour(applicationAccentColour), 30) > 60;
    })) << "no MCP dialog with its RUNNING ON line";
    app.screenshot("mcp-catalogue-modal.png");

    juce::String copied;
    ASSERT_TRUE(pressUntil(modal.copyClaude.getCentre(), [&] {
        copied = clipboardText(app.displayName());
        return copied.startsWith("claude mcp add");
    })) << copied;
    const auto endpoint = endpointOfCommand(copied);
    EXPECT_EQ(endpoint.url, discovered.url);
    EXPECT_EQ(endpoint.token, discovered.token);
    EXPECT_EQ(listedToolsDiffer(endpoint), "");

    // A clean stop and a new start on the same home serve the same list.
    ASSERT_TRUE(app.interrupt(60s).has_value());
    ASSERT_TRUE(waitUntil([&] { return !discoveryFile().existsAsFile(); }, 30s)) << "the discovery file stayed";
    const auto restarted = startWithServer();
    ASSERT_EQ(restarted.token.length(), 64) << "the server did not start again";
    EXPECT_EQ(listedToolsDiffer(restarted), "");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
