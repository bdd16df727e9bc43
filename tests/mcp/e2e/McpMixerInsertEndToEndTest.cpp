// The real application under a virtual display with Test Gain scanned into its fresh home, driven
// by an agent through the MCP SDK's own client: a reverb on MASTER, its mix at 25%, pad A1 at
// -6 dB, then the reverb swapped for Test Gain's row of the plug-in list. The MIXER page shows
// it, HISTORY lists the steps, one Ctrl+Z brings the reverb back, Edit > Redo the plug-in, and
// Ctrl+S writes both into project.json.
#include "McpApplicationSession.h"
#include "McpHistoryList.h"
#include "McpScannedTestPlugins.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"

#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;
namespace mixer = nolk::desktop::mixerlayout;
namespace strip = nolk::desktop::channelstrip;

juce::File seedPackageWithSampleOnA1(ApplicationUnderTest& app)
{
    SeedingSession seed;
    GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = 2;
    audio.numFrames = 24000;
    audio.bitsPerSample = 16;
    audio.sample = GeneratedAudioFiles::sine(220.0, 48000.0, 0.5f);
    const ApplicationUnderTest::SeededWav wav{ "tone", audio };
    auto project = seed.project(nolk::domain::PlaybackTarget::pattern());
    project.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(wav));
    project.setName("MCP MIXER");
    return app.seedPackage(std::move(project), "MCP MIXER", { wav });
}

juce::var savedProject(const juce::File& package)
{
    return juce::JSON::parse(package.getChildFile("project.json"));
}

// The element, or void when `array` is no array or is shorter (indexing a var past its end is
// undefined).
juce::var element(const juce::var& array, int index)
{
    return array.isArray() && index >= 0 && index < array.size() ? array[index] : juce::var();
}

juce::var masterChain(McpApplicationSession& session)
{
    return session.succeed("nolk_get_insert_chain",
                           object({ { "target", object({ { "kind", "master" } }) } }))["chain"];
}

// The window's lower half once two captures in a row are nearly alike (meters may still move).
juce::Image settledLowerHalf(ApplicationUnderTest& app)
{
    juce::Image shot;
    waitUntil(
        [&] {
            const auto previous = shot;
            const auto whole = app.capture();
            shot = whole.getClippedImage(whole.getBounds().withTrimmedTop(whole.getHeight() / 2)).createCopy();
            return ! previous.isNull()
                   && changedPixels(previous, shot, shot.getBounds()) < shot.getWidth() * shot.getHeight() / 200;
        },
        60s);
    return shot;
}

TEST(McpMixerInsertEndToEndTest, AnAgentsInsertAndMixerEditsAreUndoableStepsThatShowAndSave)
{
    // Held for the whole test: the scan's own initialiser would otherwise shut JUCE down under
    // the seeding that follows.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    TemporaryFolder scanFolder;
    const auto gain = scanTestGainInto(app.home(), scanFolder.file("custom plugins"));
    ASSERT_TRUE(gain.has_value()) << "the scan found no Test Gain";
    const auto package = seedPackageWithSampleOnA1(app);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    ASSERT_TRUE(static_cast<bool>(
        session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }))["ok"]));
    // MIXER in the mode bar, until the lower pane shows another page than PADS.
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(
        { 0, 0, content.getWidth(), content.getHeight() }, 0.5f, false);
    const auto& mixerButton = metrics.pageButtons[5];
    const Box mixerButtonInWindow(content.getX() + metrics.modeBar.getX() + mixerButton.getX(),
                                  content.getY() + metrics.modeBar.getY(), mixerButton.getWidth(),
                                  metrics.modeBar.getHeight());
    const auto lowerPane = metrics.lowerPane + content.getPosition();
    const auto padsPage = app.capture().getClippedImage(lowerPane).createCopy();
    ASSERT_TRUE(waitUntil(
        [&] {
            app.click(mixerButtonInWindow.getCentre());
            return changedPixels(padsPage, app.capture().getClippedImage(lowerPane), padsPage.getBounds())
                   > padsPage.getWidth() * padsPage.getHeight() / 4;
        },
        90s))
        << "no MIXER page";
    const auto before = settledLowerHalf(app);
    app.screenshot("mcp-mixer-before.png");

    const auto master = object({ { "kind", "master" } });
    const auto added = session.succeed("nolk_add_insert", object({ { "target", master }, { "effectType", "reverb" } }));
    const auto reverbId = added["addedEffect"]["effectId"].toString();
    ASSERT_TRUE(reverbId.isNotEmpty()) << juce::JSON::toString(added);
    const auto mix = session.succeed(
        "nolk_set_internal_effect_param",
        object({ { "target", master }, { "effectId", reverbId }, { "paramName", "mix" }, { "normalized", 0.25 } }));
    EXPECT_EQ(mix["changedParam"]["readout"].toString(), "25%") << juce::JSON::toString(mix);
    const auto padA1 = object({ { "kind", "pad" }, { "groupIndex", 1 }, { "padIndex", 1 } });
    const auto level =
        session.succeed("nolk_set_mixer_channel", object({ { "target", padA1 }, { "levelDecibels", -6 } }));
    EXPECT_DOUBLE_EQ(static_cast<double>(level["mix"]["levelDecibels"]), -6.0);

    const auto plugins = session.succeed("nolk_get_external_insert_plugins")["plugins"];
    ASSERT_EQ(plugins.size(), 1) << juce::JSON::toString(plugins);
    ASSERT_EQ(plugins[0]["identifier"].toString(), juce::String(gain->identifier));
    const auto replaced =
        session.succeed("nolk_replace_external_plugin_insert",
                        object({ { "target", master }, { "effectId", reverbId }, { "plugin", plugins[0] } }));
    EXPECT_EQ(replaced["replacementEffect"]["kind"].toString(), "external_plugin") << juce::JSON::toString(replaced);

    // The MIXER page shows the plug-in on MASTER and the pad's new level.
    juce::Image after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = settledLowerHalf(app);
            return changedPixels(before, after, before.getBounds()) > 200;
        },
        60s))
        << "the MIXER page did not change";

    // A click on GROUP A's name box opens its pad strips: A1 shows its level beside the group.
    const auto dynamicStrip = [&](int index, int strips) {
        const auto row = mixer::stripRow(lowerPane, strips);
        return Box(row.viewportBounds.getX() + mixer::stripWidth * index, row.viewportBounds.getY(),
                   mixer::stripWidth, row.stripHeight);
    };
    const auto nameBoxOf = [](Box stripBox) {
        const bool compact = strip::isCompact(stripBox.getWidth(), stripBox.getHeight());
        return strip::computeRegions(stripBox, true, compact).nameBox;
    };
    const auto brightPixels = [](const juce::Image& shot, Box area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += shot.getPixelAt(x, y).getPerceivedBrightness() > 0.6f ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            app.click(nameBoxOf(dynamicStrip(0, 1)).getCentre());
            return waitUntil([&] { return brightPixels(app.capture(), nameBoxOf(dynamicStrip(1, 2))) > 5; }, 10s);
        },
        60s))
        << "no pad strip after a click on GROUP A";
    app.screenshot("mcp-mixer-test-gain-on-master.png");

    // View > History: the load and the agent's four edits.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 5, "mcp-mixer-history.png"));

    // One Ctrl+Z brings the reverb back with its mix; the pad keeps its level.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto chain = masterChain(session);
            return chain.size() == 1 && element(chain, 0)["type"].toString() == "reverb"
                   && element(element(chain, 0)["params"], 0)["readout"].toString() == "25%";
        },
        60s))
        << "Ctrl+Z did not bring the reverb back: " << juce::JSON::toString(masterChain(session));

    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(waitUntil([&] { return element(masterChain(session), 0)["kind"].toString() == "external_plugin"; }, 60s))
        << "Redo did not bring Test Gain back";

    const auto saved = [&] {
        const auto project = savedProject(package);
        return element(project["masterInsertChain"], 0)["plugin"]["identifier"].toString() == juce::String(gain->identifier)
               && static_cast<double>(element(element(project["groups"], 0)["padTracks"], 0)["mix"]["levelDecibels"]) == -6.0;
    };
    ASSERT_TRUE(app.saveWithCtrlS(saved)) << juce::JSON::toString(savedProject(package)["masterInsertChain"]);
}

} // namespace
