// The controller's plug-in reports, detach command, agent plug-in requests and MCP switch.
#include "McpControllerFixture.h"

#include "desktop/controller/DesktopExternalPluginProblems.h"
#include "desktop/controller/DesktopMcpServerSwitch.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace nolk;
using namespace nolk::desktop;

// The tests call the controller or its MCP hook target directly and read the results from the
// overlays, the undo steps and the plug-in host. Requests that need the user's consent are
// answered through question(), the overlay that also serves project decisions.
class ControllerPluginAndServerHooksTest : public nolk::test::McpControllerFixture
{
protected:
    DesktopExternalPluginHost& host()
    {
        return dynamic_cast<DesktopExternalPluginHost&>(*Access::core(impl()).pluginHost);
    }
    DesktopProjectDecisionOverlay& question() { return Access::projectDecisionOverlay(impl()); }
};

TEST_F(ControllerPluginAndServerHooksTest, ARuntimeProblemOfNoInsertShowsTheGenericCard)
{
    auto& card = Access::pluginProblemOverlay(impl());
    // The flag in the report decides, not the text: an ok report with a text still shows no card.
    impl().handleExternalPluginRuntimeProblem("insert-1", { true, "fine" });
    EXPECT_FALSE(card.isVisible()) << "an ok report shows nothing";

    // An instrument's report names no insert of the project.
    impl().handleExternalPluginRuntimeProblem("instrument-7", { false, "" });
    ASSERT_TRUE(card.isVisible());
    EXPECT_EQ(card.kicker, "EXTERNAL PLUGIN");
    EXPECT_EQ(card.title, "Plugin failed");
    // The report came with an empty text, so the card fills in a general sentence.
    EXPECT_EQ(card.message, "External plugin reported a runtime failure.");

    impl().handleExternalPluginRuntimeProblem("instrument-7", { false, "Crashed in process" });
    // The card is still open from the report before, and the new one replaces its message.
    EXPECT_EQ(card.message, "Crashed in process");
}

TEST_F(ControllerPluginAndServerHooksTest, ARuntimeProblemOfAHostedInsertShowsThatInsertsCard)
{
    domain::InsertEffectState insert;
    insert.id = "master-fx";
    insert.kind = domain::InsertEffectKind::externalPlugin;
    insert.plugin.name = "Grit";
    insert.plugin.formatName = "VST3";
    insert.plugin.identifier = "grit.vst3";
    insert.plugin.fileOrIdentifier = "/plugins/grit.vst3";
    domain::InsertEffectChain chain;
    chain.effects.push_back(insert);
    // The insert sits on the master chain, so the lookup has to search there for its id.
    ASSERT_TRUE(Access::core(impl()).session.setMasterInsertChain(chain));
    // Confirms that the id can be found; without that the general card would appear and the title
    // check would fail for another reason.
    ASSERT_NE(findExternalInsertEffectById(Access::core(impl()).session.getProject(), "master-fx"), nullptr);

    auto& card = Access::pluginProblemOverlay(impl());
    impl().handleExternalPluginRuntimeProblem("master-fx", { false, "Lost its editor" });
    ASSERT_TRUE(card.isVisible());
    EXPECT_EQ(card.kicker, "EXTERNAL PLUGIN");
    EXPECT_EQ(card.title, "Grit") << "the insert's own card names the plug-in";
    EXPECT_EQ(card.message, "Lost its editor");
}

TEST_F(ControllerPluginAndServerHooksTest, DetachingFromPoolPutsMixerFirstAndDetachingAgainRecordsNothing)
{
    impl().selectWorkspacePage(Page::POOL);
    // Clears what came before, so that steps() lists only what detaching records.
    Access::core(impl()).undoService.clearHistory();
    impl().detachWorkspaceFromUi();
    ASSERT_TRUE(Access::workspaceWindowState(impl()).detached);
    // POOL was the selected page, yet the detached window has MIXER on its left.
    EXPECT_EQ(Access::workspaceWindowState(impl()).leftPage, Page::MIXER);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Detach workspace window" }));

    // The state that MCP reports is read from the same controller, so it has to agree with the
    // window state above.
    const auto state = Access::mcpHookTarget(impl())->workspaceWindowStateForMcp();
    EXPECT_EQ(state["detached"], juce::var(true));
    // The workspace is already detached, so this call adds no second undo step.
    impl().detachWorkspaceFromUi();
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(ControllerPluginAndServerHooksTest, AnAgentsNewScanFolderWaitsForTheUsersAllow)
{
    auto& hooks = *Access::mcpHookTarget(impl());
    const auto scanFolder = folder.file("agent-plugins");
    const auto before = host().customScanPaths();

    // False means that nothing has been added yet; the request stays open as a question to the
    // user.
    EXPECT_FALSE(hooks.addCustomScanPath(scanFolder));
    EXPECT_EQ(host().customScanPaths(), before);
    ASSERT_TRUE(question().isVisible());
    EXPECT_EQ(question().heading(), "Allow AI agent?");
    EXPECT_TRUE(question().message().contains(scanFolder.getFullPathName()));
    // The overlay's two buttons are relabelled for this question: discard stands for DENY and save
    // for ALLOW.
    EXPECT_EQ(question().discardButton.getButtonText(), "DENY");
    EXPECT_EQ(question().saveButton.getButtonText(), "ALLOW");

    question().chooseDiscard();
    EXPECT_FALSE(question().isVisible());
    EXPECT_EQ(host().customScanPaths(), before) << "DENY changes nothing";

    // A DENY is not remembered, so the same folder brings up the question again.
    EXPECT_FALSE(hooks.addCustomScanPath(scanFolder));
    question().chooseSave();
    const auto after = host().customScanPaths();
    EXPECT_NE(std::find(after.begin(), after.end(), scanFolder), after.end()) << "ALLOW adds it as the VST page would";
    const auto& listed = Access::ui(impl()).settingsModal->vstScanPaths;
    // The host keeps files and the dialog keeps path texts, so the two lists are searched with
    // different values.
    EXPECT_NE(std::find(listed.begin(), listed.end(), scanFolder.getFullPathName()), listed.end())
        << "the VST page lists it";

    EXPECT_TRUE(hooks.removeCustomScanPath(scanFolder)) << "removing stays direct";
    EXPECT_FALSE(question().isVisible());
}

TEST_F(ControllerPluginAndServerHooksTest, AnAgentMayDisableAPluginButEnablingAsksFirst)
{
    auto& hooks = *Access::mcpHookTarget(impl());
    // Disabling takes effect at once, so the hook answers true and asks nothing.
    EXPECT_TRUE(hooks.setScannedPluginEnabled("grit.vst3", false));
    EXPECT_FALSE(question().isVisible());

    EXPECT_FALSE(hooks.setScannedPluginEnabled("grit.vst3", true));
    ASSERT_TRUE(question().isVisible());
    EXPECT_TRUE(question().message().contains("grit.vst3"));
    question().chooseDiscard();
    // The host returns whether something changed. Had DENY enabled the plug-in, disabling it here
    // would return true; false shows it was still disabled, and the check itself alters nothing.
    EXPECT_FALSE(host().setScannedPluginEnabled("grit.vst3", false)) << "still disabled after DENY";

    EXPECT_FALSE(hooks.setScannedPluginEnabled("grit.vst3", true));
    question().chooseSave();
    // The same check the other way round: enabling what ALLOW has already enabled changes nothing
    // and returns false.
    EXPECT_FALSE(host().setScannedPluginEnabled("grit.vst3", true)) << "ALLOW enabled it already";
}

TEST_F(ControllerPluginAndServerHooksTest, AScannedPluginRowCarriesItsShownNameAndItsFormat)
{
    juce::PluginDescription plugin;
    plugin.name = "Grit";
    plugin.descriptiveName = "Grit Deluxe";
    plugin.pluginFormatName = "VST3";
    plugin.manufacturerName = "Maker";
    plugin.category = "Fx";
    plugin.fileOrIdentifier = "/usr/lib/vst3/Grit.vst3";
    plugin.numInputChannels = 2;
    plugin.numOutputChannels = 2;
    plugin.uniqueId = 7;
    // Goes straight into the host's list of known plug-ins, so no scan runs and the file need not
    // exist.
    DesktopExternalPluginHostTestAccess::impl(host()).knownPlugins.addType(plugin);

    const auto rows = Access::mcpHookTarget(impl())->scannedPlugins();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const McpExternalPluginListItem& listed) {
        // Rows are matched by the identifier that JUCE forms from the description, not by name, so
        // the name can be checked on its own.
        return listed.identifier == plugin.createIdentifierString();
    });
    ASSERT_NE(row, rows.end());
    // The descriptive name is the one shown, not the shorter "Grit".
    EXPECT_EQ(row->name, "Grit Deluxe");
    EXPECT_EQ(row->format, "VST3");
    EXPECT_EQ(row->manufacturer, "Maker");
    EXPECT_EQ(row->category, "Fx");
    EXPECT_EQ(row->fileOrIdentifier, "/usr/lib/vst3/Grit.vst3");
    EXPECT_TRUE(row->enabled);
}

// The switch's rules over a scripted server.
class McpServerSwitchTest : public ::testing::Test
{
protected:
    McpServerSwitchTest()
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "switch";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        // A real settings file in the temporary folder, so the stored switch can be read back
        // after each call.
        settings = std::make_unique<juce::PropertiesFile>(folder.getChildFile("switch.settings"), options);
    }

    DesktopMcpServerSwitch makeSwitch(bool withSettings = true)
    {
        // The callbacks are passed by position, and two neighbours of the same shape could be
        // swapped without a compile error. Passing false makes the first one return null, as if
        // there were no settings.
        return DesktopMcpServerSwitch({ [this, withSettings] { return withSettings ? settings.get() : nullptr; },
                                        [] { return true; },
                                        [this] {
                                            // Counts attempts, so a start that fails for want of a
                                            // port is counted too.
                                            ++starts;
                                            running = freePort;
                                            return running;
                                        },
                                        [this] {
                                            ++stops;
                                            running = false;
                                        },
                                        [this] { return running ? 55124 : 0; },
                                        [this] { return running; },
                                        [this] {
                                            ++tokens;
                                            return true;
                                        },
                                        [this] { ++refreshes; } });
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    nolk::test::TemporaryFolder temporary;
    // Built from temporary, so it has to be declared after it.
    juce::File folder = temporary.file("settings");
    std::unique_ptr<juce::PropertiesFile> settings;
    nolk::test::CapturingLogger log;
    bool freePort = true;
    bool running = false;
    int starts = 0, stops = 0, tokens = 0, refreshes = 0;
};

TEST_F(McpServerSwitchTest, SwitchingOnTwiceStartsOnceAndOffStopsAndLogs)
{
    auto serverSwitch = makeSwitch();
    serverSwitch.setMcpServerEnabledFromUi(true);
    serverSwitch.setMcpServerEnabledFromUi(true);
    // The second call finds the switch on already and starts nothing.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server enabled on 127.0.0.1:55124").size(), 1u);
    EXPECT_TRUE(settings->getBoolValue("mcpServerEnabled", false));

    serverSwitch.setMcpServerEnabledFromUi(false);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server disabled").size(), 1u);
    // The default given is the opposite of the expected value, so a key that was never written
    // would fail the check.
    EXPECT_FALSE(settings->getBoolValue("mcpServerEnabled", true));
    // Three calls but two refreshes: the repeated switch-on changed nothing.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(McpServerSwitchTest, NoFreePortKeepsTheSwitchOnAndOnlyLogs)
{
    freePort = false;
    auto serverSwitch = makeSwitch();
    serverSwitch.setMcpServerEnabledFromUi(true);
    // The stored switch records what the user wants, not whether the server runs, so it stays on
    // after the failed start.
    EXPECT_TRUE(settings->getBoolValue("mcpServerEnabled", false));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server enable failed (no free port)").size(), 1u);

    // A new token while the stored switch is on tries the server again.
    freePort = true;
    serverSwitch.regenerateMcpTokenFromUi();
    EXPECT_EQ(tokens, 1);
    // The failed attempt counts as the first and the one after the new token as the second.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(log.lines().back(), "Nolk Studio MCP server token regenerated");
}

TEST_F(McpServerSwitchTest, ANewTokenWhileOffSaysSoAndWithoutSettingsOnlyEnablingActs)
{
    auto serverSwitch = makeSwitch();
    serverSwitch.regenerateMcpTokenFromUi();
    // The switch was never turned on in these settings, so a new token starts no server.
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(log.lines().back(), "Nolk Studio MCP server token regenerated while server is off");

    auto withoutSettings = makeSwitch(false);
    withoutSettings.setMcpServerEnabledFromUi(false);
    // Without settings, switching off returns before the stop callback is reached.
    EXPECT_EQ(stops, 0);
    withoutSettings.setMcpServerEnabledFromUi(true);
    // Switching on still starts the server, although there is nowhere to store the choice.
    EXPECT_EQ(starts, 1);
}

} // namespace
