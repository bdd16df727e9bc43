// The real application with a fresh home holding ~/Samples/Drums ("Kick 808.wav", "Snare.wav"),
// its MCP server switched on, a JACK server of its own and a private 1280 x 720 virtual X
// display, driven by the MCP SDK's own client: the browser tools are listed; opening the folder
// and searching "kick" shows on the BROWSER page; a preview sounds at the JACK probe; tags set
// by an agent show as a chip, are stored, listed in View > History and undone by Edit > Undo;
// and a folder outside the user's reach is refused without changing the page.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/McpSdkClient.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "mcp/McpBrowserTools.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;


juce::var call(const char* name, juce::var arguments)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("name", name);
    object->setProperty("arguments", arguments);
    return juce::var(object);
}

juce::var args(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        object->setProperty(key, value);
    return juce::var(object);
}

class BrowserMcpToolsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
        ASSERT_TRUE(drums.createDirectory());
        const auto sine = [](double hz) { return GeneratedAudioFiles::sine(hz, 44100.0, 0.5f); };
        // Long enough to still sound when the probe listens.
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Kick 808.wav"),
                                                  { 44100.0, 1, 44100 * 20, 16, sine(60.0) }));
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Snare.wav"), { 44100.0, 1, 22050, 16, sine(400.0) }));
        ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";

        const BrowserPageOnScreen page(app.content());
        browserButton = page.browserButton;
        layout = page.layout;
        ASSERT_TRUE(waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s)) << "no discovery file";
    }

    // The outcomes of the calls, in order.
    juce::var calls(juce::Array<juce::var> list)
    {
        const auto run = runMcpSdkClientCalls(work, discoveryFile, list);
        EXPECT_EQ(run.exitCode, std::optional<int> { 0 }) << juce::JSON::toString(run.report, true);
        return run.report["results"];
    }

    Box row(int index) const { return browserListRow(layout, index); }
    bool listShows(int count) const { return browserListShows(app.capture(), layout, count); }
    // Pixels of tag chips at the right end of a row, against the row's own background (a
    // previewed row is drawn selected, lighter).
    int chipPixels(const juce::Image& shot, int index) const
    {
        const Box area { row(index).getRight() - 134, row(index).getY() + 6, 126, row(index).getHeight() - 12 };
        const auto background = shot.getPixelAt(area.getX() - 20, area.getCentreY());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near(shot.getPixelAt(x, y), background, 10) ? 0 : 1;
        return n;
    }
    // The folder's path over the list and the list itself.
    Box listAndTitle() const
    {
        return layout.listViewport.withTop(layout.listViewport.getY() - 40);
    }
    juce::String storedSetting(const juce::String& key) const
    {
        return openApplicationSettings(app.home())->getValue(key);
    }

    ApplicationUnderTest app { { "1280x720x24", true } };
    const juce::File work { NOLK_MCP_SDK_CLIENT_WORK };
    juce::File drums = app.home().getChildFile("Samples/Drums");
    juce::File discoveryFile = app.home().getChildFile(".config/Nolk Studio/mcp-server.json");
    Box browserButton;
    nolk::desktop::BrowserPageLayout layout;
};

TEST_F(BrowserMcpToolsEndToEndTest, AnAgentBrowsesPreviewsAndTagsOnThePageTheUserSees)
{
    // tools/list holds the browser tools; the folder and the search reach the page.
    auto results = calls({ call("nolk_browser_open_folder", args({ { "path", drums.getFullPathName() } })),
                           call("nolk_browser_search", args({ { "query", "kick" } })) });
    ASSERT_EQ(results.size(), 2);
    EXPECT_FALSE(static_cast<bool>(results[0]["isError"])) << juce::JSON::toString(results[0], true);
    const auto searched = results[1]["structuredContent"];
    EXPECT_EQ(searched["currentFolder"].toString(), drums.getFullPathName());
    EXPECT_EQ(searched["search"].toString(), "kick");
    ASSERT_EQ(searched["items"].size(), 2) << juce::JSON::toString(searched, true);
    EXPECT_EQ(searched["items"][1]["name"].toString(), "Kick 808.wav");
    {
        const auto listed = runMcpSdkClient(work, discoveryFile, true);
        juce::StringArray names;
        for (const auto& tool : *listed.report["tools"].getArray())
            names.add(tool["name"].toString());
        for (const auto* action : nolk::mcp::browserToolActions)
            EXPECT_TRUE(names.contains("nolk_browser_" + juce::String(action))) << action;
    }

    ASSERT_TRUE(clickUntilShown(app, browserButton.getCentre(), layout.tagsLabel.getCentre(),
                                [&] { return listShows(2); }))
        << "the BROWSER page does not show the folder's two rows";
    auto shot = app.screenshot("browser-mcp-search-kick.png");
    EXPECT_LT(chipPixels(shot, 1), 10) << "no tags yet";

    // A preview of row 1 sounds at the probe.
    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > 20; }, 30s)) << "the probe hears no blocks";
    probe.resetPeak();
    results = calls({ call("nolk_browser_preview_audio", args({ { "index", 1 } })) });
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0]["structuredContent"]["selectedAudio"]["name"].toString(), "Kick 808.wav");
    EXPECT_TRUE(waitUntil([&] { return probe.peak() > 0.01f; }, 30s)) << "the preview never sounded";
    calls({ call("nolk_browser_stop_preview", args({})) });

    // Tags from the agent: a chip on the row, the stored line and one step in the history.
    const auto kickLine = drums.getChildFile("Kick 808.wav").getFullPathName() + "\tKICK";
    results = calls({ call("nolk_browser_assign_tags_to_audio",
                           args({ { "index", 1 }, { "tags", juce::Array<juce::var> { "kick" } } })) });
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(static_cast<bool>(results[0]["isError"])) << juce::JSON::toString(results[0], true);
    ASSERT_TRUE(waitUntil([&] { return storedSetting("desktopBrowser.audioTags") == kickLine; }, 30s))
        << storedSetting("desktopBrowser.audioTags");
    ASSERT_TRUE(waitUntil([&] { return chipPixels(app.capture(), 1) > 80; }, 30s)) << "no KICK chip on the row";
    app.screenshot("browser-mcp-kick-chip.png");
    {
        ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                        applicationHeaderBackground);
        const auto opened
            = history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); });
        saveTestArtifact(history.shot, "browser-mcp-history.png");
        ASSERT_TRUE(opened) << "View > History does not list the agent's tags as its one step";
        ASSERT_TRUE(history.close());
    }
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u);
        ASSERT_TRUE(menus.choose(editMenu, editRows[0])) << "Undo";
    }
    ASSERT_TRUE(waitUntil([&] { return storedSetting("desktopBrowser.audioTags") == ""; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return chipPixels(app.capture(), 1) < 10; }, 30s)) << "the chip stayed";
    app.screenshot("browser-mcp-tags-undone.png");

    // A folder outside the home folder and the slots is refused; the page stays as it was.
    const auto listBefore = app.capture().getClippedImage(listAndTitle()).createCopy();
    results = calls({ call("nolk_browser_open_folder", args({ { "path", "/etc" } })),
                      call("nolk_browser_get_state", args({})) });
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(static_cast<bool>(results[0]["isError"]));
    EXPECT_EQ(results[0]["structuredContent"]["error"].toString(), "Folder is not available");
    EXPECT_EQ(results[1]["structuredContent"]["currentFolder"].toString(), drums.getFullPathName());
    EXPECT_EQ(results[1]["structuredContent"]["items"].size(), 2);
    EXPECT_TRUE(sameImage(app.capture().getClippedImage(listAndTitle()), listBefore)) << "the page changed";
    app.screenshot("browser-mcp-etc-refused.png");

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
