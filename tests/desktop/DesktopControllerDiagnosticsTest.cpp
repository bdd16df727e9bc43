// The real controller's diagnostics actions on the private display: after a killed session the
// crash card opens with its four buttons wired (the id onto the clipboard, the bundle and the
// logs shown, safe mode recorded in the marker) and does nothing more once safe mode closed it;
// after a clean exit it never opens; the DIAG page's buttons report on the page's line; and the
// agents' hooks answer from the same service.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"
#include "DiagnosticsTestFiles.h"

#include "desktop/settings/SettingsModal.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;
using namespace nolk::test;

// Runs the controller in a window on a test display, clicks its diagnostics buttons and compares
// the card, the dialog, the files on disk and the agents' hooks. The order of setup matters: an
// earlier session first leaves its files in the fixture's folders, then the fixture's own service
// starts on those same folders and judges how that session ended, and only then is the controller
// built on that service. Folders the controller wants to show are collected in a list instead of
// being opened, so the tests can count them.
const DesktopDiagnosticsService::StartupInfo startupInfo { "Nolk Studio", "0.2.1", "0.2.100", "" };

class DesktopControllerDiagnosticsTest : public DesktopControllerFixture
{
public:
    // Passed on by hand, because the class derives from the controller fixture and not from the
    // GUI test, whose suite setup would otherwise not run.
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    // A fatal failure here makes the test framework skip the test body, so no test goes on without
    // a display.
    void SetUp() override { ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start"; }

    // A run of the application that started and was killed: its running marker stays behind.
    juce::String leaveKilledSession()
    {
        // Uses the same folders as the fixture's service, which is how that service finds this
        // session's marker when it starts.
        DesktopDiagnosticsService killed({ folder.file("logs"), folder.file("support"),
                                           [] { return juce::Time::getCurrentTime(); } });
        killed.start(startupInfo);
        const auto id = killed.sessionId();
        // The bytes are read while the session is running, because the shutdown below turns the
        // marker into that of a clean exit.
        const auto running = fileBytes(killed.currentSessionMarkerFile());
        const auto marker = killed.currentSessionMarkerFile();
        killed.shutdown();
        // Putting the running marker back after the shutdown leaves the disk as a kill would,
        // while the service object itself is still closed properly.
        marker.replaceWithData(running.getData(), running.getSize());
        return id;
    }

    // The diagnostics service must have been started before this call.
    void startController()
    {
        DesktopControllerServices services;
        // Survives the call below, which replaces only the device manager hook of these services.
        services.revealFolder = [this](const juce::File& file) { revealed.add(file); };
        controller = makeController({}, std::move(services));
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        window.setVisible(true);
    }

    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopCrashRecoveryOverlay& card() { return Access::ui(impl()).crashRecoveryOverlay; }
    SettingsModal& dialog() { return *Access::ui(impl()).settingsModal; }
    // The callbacks the MCP service holds, called directly here without a client or a connection.
    const DesktopMcpServiceCallbacks& hooks() { return Access::mcpService(impl())->getCallbacks(); }

    // The assertion leaves only this helper, so a hidden target fails the test but the lines after
    // the call still run.
    void click(juce::Component& target)
    {
        ASSERT_TRUE(target.isShowing()) << target.getName();
        // Time is moved on before each click, which keeps two clicks in a row apart.
        input.advanceTime(5000);
        input.click(target);
        // Runs what the click posted. The DIAG page's results can be read straight after this,
        // while the card's actions are waited for.
        InProcessGuiTest::pumpPendingMessages();
    }

    ScopedConfigFolder configFolder;
    TestWindow window { { 0, 0, 1280, 720 } };
    PeerInput input { window };
    juce::Array<juce::File> revealed;
    // Declared last and so destroyed first: it is a child of the window, and its reveal callback
    // writes into the list above.
    std::unique_ptr<DesktopPlayerComponent> controller;
};

TEST_F(DesktopControllerDiagnosticsTest, AfterAKillTheCardsButtonsCopyExportOpenAndRequestSafeMode)
{
    const auto killedId = leaveKilledSession();
    diagnostics.start(startupInfo);
    ASSERT_TRUE(diagnostics.previousSessionDidNotExitCleanly());
    startController();

    ASSERT_TRUE(card().isVisible());
    EXPECT_EQ(card().reportId, killedId);
    EXPECT_EQ(card().sessionMarker, diagnostics.previousUncleanSessionMarkerFile().getFullPathName());
    // Being visible is the card's own flag, while showing also needs its parents to be visible,
    // which the clicks below require.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return card().isShowing(); }));

    click(card().copyReportIdButton);
    // The status line is waited for first, so the clipboard is read after the copy is done.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return card().statusText == "REPORT ID COPIED"; }));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), killedId);

    click(card().exportSupportBundleButton);
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return revealed.size() == 1; }));
    const auto zip = revealed[0];
    EXPECT_TRUE(zip.existsAsFile());
    EXPECT_EQ(diagnostics.supportBundleFiles(), juce::Array<juce::File>({ zip }));
    EXPECT_EQ(card().statusText, "SUPPORT BUNDLE EXPORTED: " + zip.getFileName());
    juce::ZipFile bundle(zip);
    EXPECT_NE(bundle.getIndexOfFileName("vst-scan-summary.json"), -1) << "the controller's documents";

    click(card().openLogsButton);
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return revealed.size() == 2; }));
    EXPECT_EQ(revealed[1], diagnostics.logsDirectory());
    EXPECT_EQ(card().statusText, "LOGS FOLDER OPENED");
    EXPECT_TRUE(card().isVisible()) << "these actions leave the card up";

    const auto crash = hooks().lastCrashSummary();
    EXPECT_TRUE(static_cast<bool>(crash["found"]));
    EXPECT_EQ(crash["sessionId"].toString(), killedId);
    EXPECT_EQ(crash["reportId"].toString(), killedId);

    click(card().startSafeModeButton);
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return !card().isVisible(); }));
    EXPECT_FALSE(card().isKeyboardFocusPending());
    EXPECT_TRUE(diagnostics.safeModeRequested());
    // The request goes into the marker of the session now running, not into that of the killed
    // one.
    EXPECT_EQ(readMarker(diagnostics.currentSessionMarkerFile())["status"].toString(), "safe-mode-requested");
    EXPECT_TRUE(static_cast<bool>(hooks().diagnosticsState()["safeModeRequested"]));

    // Its buttons do nothing now: no bundle, no folder, no clipboard change.
    juce::SystemClipboard::copyTextToClipboard("untouched");
    // Triggered directly, because the click helper would fail on the hidden card.
    for (auto* button : { &card().exportSupportBundleButton, &card().openLogsButton, &card().copyReportIdButton,
                          &card().startSafeModeButton })
        button->triggerClick();
    // Real time for the work the buttons must not start: nothing shows that none started.
    InProcessGuiTest::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    // Both counts are those reached before safe mode: the bundle and the logs folder were shown,
    // and one bundle was made.
    EXPECT_EQ(revealed.size(), 2);
    EXPECT_EQ(diagnostics.supportBundleFiles().size(), 1);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "untouched");
}

TEST_F(DesktopControllerDiagnosticsTest, AfterACleanExitTheCardNeverOpens)
{
    {
        // Same folders as the fixture's service, but this session keeps the marker its shutdown
        // left.
        DesktopDiagnosticsService clean({ folder.file("logs"), folder.file("support"),
                                          [] { return juce::Time::getCurrentTime(); } });
        clean.start(startupInfo);
        clean.shutdown();
    }
    diagnostics.start(startupInfo);
    startController();
    // Real time in which a card that opened would show: nothing shows that none will.
    InProcessGuiTest::pumpUntil([] { return false; }, std::chrono::milliseconds(200));

    EXPECT_FALSE(card().isVisible());
    const auto state = hooks().diagnosticsState();
    EXPECT_TRUE(static_cast<bool>(state["ok"]));
    EXPECT_FALSE(static_cast<bool>(state["previousSessionDidNotExitCleanly"]));
    // With no crash to report, the hook still answers ok and gives this word in place of an id.
    EXPECT_EQ(state["reportId"].toString(), "unknown");
    EXPECT_FALSE(static_cast<bool>(hooks().lastCrashSummary()["found"]));
}

TEST_F(DesktopControllerDiagnosticsTest, TheDiagPageReportsExportsAndClearsOnItsLine)
{
    diagnostics.start(startupInfo);
    startController();
    impl().openSettingsModal();
    // Page 8 holds the diagnostics buttons; the wait below lasts until they are showing.
    Access::settingsRefreshers(impl()).setPage(8);
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return dialog().exportSupportBundleButton.isShowing(); }));

    click(dialog().exportSupportBundleButton);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(dialog().diagnosticsText, "Support bundle exported: " + revealed[0].getFileName());
    EXPECT_TRUE(revealed[0].existsAsFile());

    click(dialog().openLogsButton);
    ASSERT_EQ(revealed.size(), 2);
    EXPECT_EQ(revealed[1], diagnostics.logsDirectory());
    EXPECT_EQ(dialog().diagnosticsText, "Support bundle exported: " + revealed[0].getFileName())
        << "OPEN LOGS reports on the crash card";

    // A second bundle, made by the hook after the button's first, which matches the 2 files the
    // clear reports below.
    const auto agentExport = hooks().exportSupportBundle();
    EXPECT_TRUE(static_cast<bool>(agentExport["ok"]));
    click(dialog().clearOldLogsButton);
    EXPECT_EQ(dialog().diagnosticsText, "Old diagnostics cleared: 2 files removed.");

    // A plain file where the bundles belong: every export fails, and says so.
    const auto bundles = revealed[0].getParentDirectory();
    // The folder has to go before a file can take its name. With that file there, no bundle can be
    // written under the path.
    ASSERT_TRUE(bundles.deleteRecursively());
    ASSERT_TRUE(bundles.replaceWithText("in the way"));
    click(dialog().exportSupportBundleButton);
    EXPECT_EQ(dialog().diagnosticsText, "Support bundle export failed.");
    // Still the bundle and the logs folder from before: a failed export shows nothing.
    EXPECT_EQ(revealed.size(), 2);
    const auto failed = hooks().exportSupportBundle();
    EXPECT_FALSE(static_cast<bool>(failed["ok"]));
    EXPECT_EQ(failed["error"].toString(), "Support bundle export failed");

    // An agent's clear shows the folders again.
    EXPECT_EQ(static_cast<int>(hooks().clearOldDiagnostics()["removedFileCount"]), 0);
    // The hook's clear changes the open dialog's line without a click, replacing the failure
    // message with the two paths.
    EXPECT_EQ(dialog().diagnosticsText, "Logs: " + diagnostics.logsDirectory().getFullPathName()
                                            + "\nSupport: " + diagnostics.supportDirectory().getFullPathName());
}

} // namespace
