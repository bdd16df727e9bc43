// The real application with a fresh home on a private virtual X display and its MCP server
// switched on: the SDK's own client lists the hand-written tool catalogue; REGENERATE in the
// MCP dialog, clicked with xdotool, gives a new token in the discovery file, with which the
// client gets the same list, while the old token is refused with 401.
#include "ApplicationSettingsFile.h"
#include "ApplicationAccentColour.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpCatalogueGolden.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TestProcesses.h"

#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;


// A value written with its object keys sorted and every number as a double, so that two values
// compare as JSON does in the client's language: key order and 30 versus 30.0 do not count.
juce::String canonicalText(const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        juce::StringArray keys;
        for (const auto& property : object->getProperties())
            keys.add(property.name.toString());
        keys.sort(false);
        juce::String text = "{";
        for (const auto& key : keys)
            text << juce::JSON::toString(key) << ":" << canonicalText(object->getProperty(key)) << ",";
        return text + "}";
    }
    if (const auto* items = value.getArray())
    {
        juce::String text = "[";
        for (const auto& item : *items)
            text << canonicalText(item) << ",";
        return text + "]";
    }
    if (value.isInt() || value.isInt64() || value.isDouble())
        return juce::String(static_cast<double>(value), 17);
    return juce::JSON::toString(value, true);
}

juce::File writeDiscovery(const juce::String& url, const juce::String& token)
{
    const auto file = juce::File::createTempFile(".json");
    auto* object = new juce::DynamicObject();
    object->setProperty("url", url);
    object->setProperty("token", token);
    file.replaceWithText(juce::JSON::toString(juce::var(object)));
    return file;
}

class McpToolCatalogueEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(app.problem(), ""); }

    Box local() const { return { 0, 0, app.content().getWidth(), app.content().getHeight() }; }
    juce::Point<int> inWindow(juce::Point<int> p) const { return p + app.content().getPosition(); }
    Box inWindow(Box b) const { return b + app.content().getPosition(); }

    // The catalogue as the client listed it: the hand-written definitions whole, in order.
    void expectTheCatalogue(const McpSdkClientRun& run) const
    {
        ASSERT_EQ(run.exitCode, 0) << juce::JSON::toString(run.report, true);
        const auto& listed = run.report["listedTools"];
        ASSERT_EQ(listed.size(), golden.size());
        for (int position = 0; position < golden.size(); ++position)
            EXPECT_EQ(canonicalText(listed[position]), canonicalText(golden[position])) << "position " << position + 1;
    }

    const juce::var golden = loadMcpCatalogueGolden();
    const juce::File work { NOLK_MCP_SDK_CLIENT_WORK };
    ApplicationUnderTest app { {} };
};

TEST_F(McpToolCatalogueEndToEndTest, TheClientListsTheCatalogueBeforeAndAfterRegenerate)
{
    ASSERT_TRUE(golden.isArray());
    ASSERT_EQ(golden.size(), 184);
    ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
    ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
    const auto discoveryFile = app.home().getChildFile(".config/Nolk Studio/mcp-server.json");
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s)) << "the server did not start";
    const auto firstDiscovery = juce::JSON::parse(discoveryFile);
    const auto oldToken = firstDiscovery["token"].toString();
    const auto url = firstDiscovery["url"].toString();
    ASSERT_EQ(oldToken.length(), 64);
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:") && url.endsWith("/mcp")) << url;

    const auto before = runMcpSdkClient(work, discoveryFile, true);
    expectTheCatalogue(before);

    // The header's MCP button opens the dialog; it says RUNNING ON in the accent colour.
    const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local(), 0.5f, false).header;
    const juce::Point<int> mcpButton(header.getRight() - 20 - 40 - 6 - 20, header.getCentreY());
    const int w = local().getWidth(), h = local().getHeight();
    const int W = std::min(w, 696), H = std::min(h, 556);
    const juce::Point<int> contentOrigin((w - W + 36) / 2 + 28, (h - H + 36) / 2 + 22);
    const int contentWidth = W - 92;
    const Box stateLine(contentOrigin.x + 16, contentOrigin.y + 82, contentWidth - 32, 28);
    const Box regenerate(contentOrigin.x + contentWidth - 16 - 132, contentOrigin.y + 430, 132, 34);
    const auto dialogShows = [&] { return countNear(app.capture(), inWindow(stateLine), juce::Colour(applicationAccentColour), 30) > 60; };
    for (int attempt = 0; attempt < 5 && !dialogShows(); ++attempt)
    {
        ASSERT_TRUE(app.click(inWindow(mcpButton)));
        waitUntil(dialogShows, 10s);
    }
    ASSERT_TRUE(waitUntil(dialogShows, 30s)) << "no MCP dialog with its RUNNING ON line";
    app.screenshot("mcp-catalogue-modal-before-regenerate.png");

    // REGENERATE: a click may go unanswered on a loaded machine, so it is repeated until the
    // discovery file names another token.
    juce::String newToken;
    const auto tokenChanged = [&] {
        newToken = juce::JSON::parse(discoveryFile)["token"].toString();
        return newToken.length() == 64 && newToken != oldToken;
    };
    for (int attempt = 0; attempt < 5 && !tokenChanged(); ++attempt)
    {
        ASSERT_TRUE(app.click(inWindow(regenerate.getCentre())));
        waitUntil(tokenChanged, 10s);
    }
    ASSERT_TRUE(waitUntil(tokenChanged, 30s)) << "REGENERATE wrote no new token";
    ASSERT_TRUE(waitUntil(dialogShows, 30s)) << "the server runs again after REGENERATE";
    app.screenshot("mcp-catalogue-modal-after-regenerate.png");

    const auto after = runMcpSdkClient(work, discoveryFile, true);
    expectTheCatalogue(after);
    EXPECT_EQ(juce::JSON::toString(after.report["listedTools"]), juce::JSON::toString(before.report["listedTools"]));

    const auto oldDiscovery = writeDiscovery(juce::JSON::parse(discoveryFile)["url"].toString(), oldToken);
    const auto refused = runMcpSdkClient(work, oldDiscovery, true);
    oldDiscovery.deleteFile();
    EXPECT_TRUE(!refused.exitCode.has_value() || *refused.exitCode != 0) << "the client connected";
    ASSERT_GE(refused.report["exchanges"].size(), 1) << juce::JSON::toString(refused.report, true);
    EXPECT_EQ(static_cast<int>(refused.report["exchanges"][0]["status"]), 401);
    EXPECT_FALSE(refused.report.hasProperty("listedTools"));

    EXPECT_TRUE(app.interrupt(60s).has_value());
}
} // namespace
