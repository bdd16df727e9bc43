// The diagnostics actions over a real diagnostics service in a folder of the test's own: what
// the DIAG page, the crash card and an agent are told when a bundle is or is not written, when
// old files are cleared, the report id copied and safe mode requested; the summaries agents read
// of session markers, whatever a marker holds; and a logs folder whose name a shell would run
// reaches xdg-open intact.
#include "DiagnosticsStartupInfo.h"
#include "DiagnosticsTestFiles.h"
#include "desktop/controller/DesktopDiagnosticsActions.h"
#include "desktop/controller/DesktopDiagnosticsMcpResults.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "platform/DetachedProcessLauncher.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace
{
using nolk::desktop::DesktopDiagnosticsActions;
using nolk::desktop::DesktopDiagnosticsService;
using namespace nolk::test;

// Turns a value into one line of text, so a single comparison covers a whole tree. The text
// follows the order in which properties were set, so two objects with the same values under keys
// in another order compare as different.
juce::String json(const juce::var& value)
{
    return juce::JSON::toString(value, true);
}

// What the actions told the user and did outside the service.
struct Reports
{
    // Each port call adds an entry instead of replacing the last, so a test can tell a message
    // sent twice, or one sent to the wrong surface, from the right one.
    juce::StringArray settingsStatus;
    juce::StringArray crashStatus;
    juce::Array<juce::File> revealed;
    juce::StringArray clipboard;
    int settingsRefreshes = 0;
    int crashCloses = 0;
};

// Shared ground for the action tests. Services made here work on the same two folders one after
// another, so what one leaves behind is what the next finds at its start. The ports write into
// reports, which outlives the actions built in a test body.
class DesktopDiagnosticsActionsTest : public ::testing::Test
{
protected:
    // root is built from folder, which works because folder is declared before it; swapping the
    // two members would use folder before it exists. The parameter lets a derived fixture choose
    // the name of the folder that holds logs and support.
    explicit DesktopDiagnosticsActionsTest(const juce::String& rootName = "diagnostics") : root(folder.file(rootName)) {}

    // Gives a new, unstarted service over the same folders on each call. The clock is the real
    // one, so tests here compare no times.
    std::unique_ptr<DesktopDiagnosticsService> makeService()
    {
        return std::make_unique<DesktopDiagnosticsService>(DesktopDiagnosticsService::Environment {
            root.getChildFile("logs"), root.getChildFile("support"), [] { return juce::Time::getCurrentTime(); } });
    }

    // Builds ports that record what they are told. The lambdas capture the fixture, and a test may
    // replace a port before handing the set to the actions, as the xdg-open test does with reveal.
    DesktopDiagnosticsActions::Ports ports()
    {
        DesktopDiagnosticsActions::Ports p;
        // Only the diagnostic summary is filled in. It is enough to prove that the data of this
        // port reaches the zip, where a test looks for diagnostic-summary.json.
        p.buildSupportBundleData = [] {
            DesktopDiagnosticsService::SupportBundleData data;
            data.diagnosticSummary = juce::JSON::parse(R"({"schemaVersion": 1})");
            return data;
        };
        p.reveal = [this](const juce::File& file) { reports.revealed.add(file); };
        p.copyToClipboard = [this](const juce::String& text) { reports.clipboard.add(text); };
        p.setSettingsDiagnosticsStatus = [this](const juce::String& text) { reports.settingsStatus.add(text); };
        p.refreshSettingsDiagnostics = [this] { ++reports.settingsRefreshes; };
        p.setCrashRecoveryStatus = [this](const juce::String& text) { reports.crashStatus.add(text); };
        p.closeCrashRecovery = [this] { ++reports.crashCloses; };
        p.userSettings = [this] { return &settings; };
        return p;
    }

    // A session that started and never ended, as a killed one leaves its marker.
    juce::String leaveKilledSession()
    {
        // The marker is copied while it still says running, the service is shut down properly, and
        // the copy is then put back over the clean marker. The shutdown matters: a service that is
        // still running would make the next one a further instance with files of its own, and no
        // crash would be found.
        auto killed = makeService();
        killed->start(diagnosticsStartupInfo);
        // Read before the shutdown, which empties the session id.
        const auto id = killed->sessionId();
        const auto running = fileBytes(marker());
        killed->shutdown();
        // Bytes are put back instead of text, so that line ends and encoding stay just as the
        // service wrote them.
        marker().replaceWithData(running.getData(), running.getSize());
        return id;
    }

    juce::File marker() const { return root.getChildFile("support/sessions/current-session.json"); }

    // Declared first, so JUCE is up before the other members are built and goes down after they
    // are destroyed. Services are locals of the test bodies and are gone before that.
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder folder;
    juce::File root;
    juce::PropertySet settings;
    Reports reports;
};

// Runs the same three exports, from the settings page, the crash card and an agent, once with a
// usable bundles folder and once with it blocked. Each surface has its own wording, and each must
// report the failure as well as the success.
TEST_F(DesktopDiagnosticsActionsTest, EachSurfaceTellsWhetherTheBundleWasWritten)
{
    struct Case
    {
        const char* name;
        bool bundlesFolderBlocked;
    };
    for (const auto& c : { Case { "written", false }, Case { "blocked by a file", true } })
    {
        SCOPED_TRACE(c.name);
        // Both passes share the fixture, so the first pass's messages must go or the counts below
        // would be 2.
        reports = {};
        auto service = makeService();
        service->start(diagnosticsStartupInfo);
        const auto bundles = root.getChildFile("support/bundles");
        // Clears away the first pass's bundles and frees the name, so that the second pass can put
        // a plain file there.
        ASSERT_TRUE(bundles.deleteRecursively());
        if (c.bundlesFolderBlocked)
        {
            // A file where the folder belongs stops the export whatever rights the test runs with;
            // taking away write permission would not stop a root user.
            ASSERT_TRUE(bundles.replaceWithText("in the way"));
        }
        DesktopDiagnosticsActions actions(*service, ports());

        // The order counts: the settings export is the first file revealed and the crash card's
        // the second, and the checks below pick them by index.
        actions.exportSupportBundleFromSettings();
        actions.exportCrashSupportBundle();
        const auto agent = actions.exportDesktopSupportBundleForMcp();

        // These two stop the test on a wrong count, because the lines below read element 0.
        ASSERT_EQ(reports.settingsStatus.size(), 1);
        ASSERT_EQ(reports.crashStatus.size(), 1);
        // This holds in the second pass too, though the first pass left a marker in the same
        // folder. It needs the destruction of the first service to count as a clean end; otherwise
        // that session's id would appear here.
        EXPECT_EQ(agent["reportId"].toString(), "unknown") << "no earlier session";
        if (c.bundlesFolderBlocked)
        {
            EXPECT_EQ(reports.settingsStatus[0], "Support bundle export failed.");
            EXPECT_EQ(reports.crashStatus[0], "SUPPORT BUNDLE EXPORT FAILED");
            EXPECT_TRUE(reports.revealed.isEmpty()) << "nothing to show";
            // A failed export still answers with a bundle object, so an agent can read
            // bundle.existsAsFile in both cases. The error key is there only on failure: the exact
            // text compared for the written case has none.
            EXPECT_EQ(topLevelKeys(agent), juce::StringArray({ "ok", "reportId", "bundle", "error" }));
            EXPECT_FALSE(static_cast<bool>(agent["ok"]));
            EXPECT_EQ(agent["error"].toString(), "Support bundle export failed");
            EXPECT_FALSE(static_cast<bool>(agent["bundle"]["existsAsFile"]));
            continue;
        }
        const auto zips = service->supportBundleFiles();
        // Three exports in quick succession must give three files, so their names have to differ
        // even within one second.
        ASSERT_EQ(zips.size(), 3);
        // The user's two bundles are shown, an agent's is not.
        ASSERT_EQ(reports.revealed.size(), 2);
        EXPECT_EQ(reports.settingsStatus[0], "Support bundle exported: " + reports.revealed[0].getFileName());
        EXPECT_EQ(reports.crashStatus[0], "SUPPORT BUNDLE EXPORTED: " + reports.revealed[1].getFileName());
        const juce::File agentZip(agent["bundle"]["path"].toString());
        for (const auto& zip : { reports.revealed[0], reports.revealed[1], agentZip })
            EXPECT_TRUE(zips.contains(zip)) << zip.getFullPathName();
        EXPECT_FALSE(reports.revealed.contains(agentZip));
        // Compares the full answer, so an extra or missing key fails as well. The path goes
        // through JSON::toString, which adds the quotes and escapes what a path may hold.
        EXPECT_EQ(json(agent),
                  json(juce::JSON::parse("{\"ok\": true, \"reportId\": \"unknown\", \"bundle\": {\"path\": "
                                         + juce::JSON::toString(agentZip.getFullPathName())
                                         + ", \"existsAsFile\": true, \"existsAsDirectory\": false}}")));
        juce::ZipFile zip(agentZip);
        EXPECT_NE(zip.getIndexOfFileName("diagnostic-summary.json"), -1);
    }
}

// Counts are exact here because a first start finds no earlier log or marker: the bundles are the
// only old files, so three exports give 3 and one more export gives 1.
TEST_F(DesktopDiagnosticsActionsTest, ClearingCountsTheRemovedFilesAndKeepsThisSessions)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    DesktopDiagnosticsActions actions(*service, ports());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());

    // The settings route reports by a status line, while the agent's route further down returns
    // the count and refreshes the page.
    actions.clearOldDiagnosticsFromSettings();
    EXPECT_EQ(reports.settingsStatus, juce::StringArray("Old diagnostics cleared: 3 files removed."));
    EXPECT_TRUE(service->currentLogFile().existsAsFile());
    EXPECT_TRUE(service->currentSessionMarkerFile().existsAsFile());

    // One fresh bundle, so that the agent's clear has exactly one file to remove.
    ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());
    EXPECT_EQ(json(actions.clearOldDiagnosticsForMcp()), json(juce::JSON::parse(R"({"ok": true, "removedFileCount": 1})")));
    // One refresh in total after a clear from the page and a clear by an agent.
    EXPECT_EQ(reports.settingsRefreshes, 1) << "the DIAG page reads the folders again";
    EXPECT_EQ(reports.settingsStatus.size(), 1) << "an agent's clear leaves the page's line alone";
    // A clear with nothing left to remove is answered with a count of 0.
    EXPECT_EQ(static_cast<int>(actions.clearOldDiagnosticsForMcp()["removedFileCount"]), 0);
}

// Goes through the card's buttons twice over: first with no earlier session, then after a killed
// one. Statuses pile up in order, so the final list also shows that each button reported once.
TEST_F(DesktopDiagnosticsActionsTest, TheCardsCopyLogsAndSafeModeActions)
{
    // Without an earlier session there is no id: "unknown" is copied.
    {
        auto first = makeService();
        first->start(diagnosticsStartupInfo);
        DesktopDiagnosticsActions actions(*first, ports());
        actions.copyCrashReportId();
        EXPECT_EQ(reports.clipboard, juce::StringArray("unknown"));
        EXPECT_EQ(reports.crashStatus, juce::StringArray("REPORT ID COPIED"));
        // Ends this session before the killed one is staged, so that the next service owns the
        // main marker and finds a clean exit in it.
        first->shutdown();
    }

    reports = {};
    // Must come before the service under test is made and started, since the marker of the last
    // session is read at the start.
    const auto killedId = leaveKilledSession();
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    // Everything below relies on the staged crash being seen, so the test stops here if it was
    // not.
    ASSERT_TRUE(service->previousSessionDidNotExitCleanly());
    DesktopDiagnosticsActions actions(*service, ports());

    actions.copyCrashReportId();
    actions.openCrashLogsDirectory();
    // The id copied is that of the killed session, not of the one now running.
    EXPECT_EQ(reports.clipboard, juce::StringArray(killedId));
    EXPECT_EQ(reports.revealed, juce::Array<juce::File>({ service->logsDirectory() }));
    EXPECT_TRUE(reports.settingsStatus.isEmpty()) << "OPEN LOGS reports on the card only";
    EXPECT_EQ(reports.crashCloses, 0) << "these leave the card open";

    actions.startCrashSafeMode();
    EXPECT_EQ(reports.crashStatus,
              juce::StringArray({ "REPORT ID COPIED", "LOGS FOLDER OPENED", "SAFE MODE REQUESTED" }));
    EXPECT_EQ(reports.crashCloses, 1);
    EXPECT_TRUE(service->safeModeRequested());
    // Read from disk and not from the service: the request has to be in the marker file, not only
    // in memory.
    EXPECT_EQ(readMarker(marker())["status"].toString(), "safe-mode-requested");
    // The card has already asked for safe mode, and an agent's request after it still succeeds and
    // names the same report id.
    EXPECT_EQ(json(actions.requestDesktopSafeModeForMcp()),
              json(juce::JSON::parse("{\"ok\": true, \"reportId\": \"" + killedId + "\", \"safeModeRequested\": true}")));
}

// Checks what agents read against what the service itself says, with a killed session, one bundle
// and both privacy settings in place. Paths and counts are compared with the service's own
// answers, so the test does not repeat its folder layout.
TEST_F(DesktopDiagnosticsActionsTest, StateAndSessionListsForAgents)
{
    const auto killedId = leaveKilledSession();
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());
    // One switch is set as a bool and the other as the text \"0\". A PropertySet keeps its values
    // as text, so both forms have to read back as the right bool, and \"0\" must not count as true
    // because it is not empty.
    settings.setValue("desktop.diagnostics.includeProjectPaths", true);
    settings.setValue("desktop.diagnostics.includeMcpHistory", "0");
    DesktopDiagnosticsActions actions(*service, ports());

    const auto state = actions.desktopDiagnosticsStateForMcp();
    // The keys are compared as an ordered list, so adding, renaming or moving one in the answer
    // means changing this list as well.
    EXPECT_EQ(topLevelKeys(state),
              juce::StringArray({ "ok", "previousSessionDidNotExitCleanly", "reportId", "safeModeRequested",
                                  "includeProjectPaths", "includeMcpHistory", "logsDirectory", "supportDirectory",
                                  "currentLog", "previousLog", "sessionArchiveLog", "currentSessionMarker",
                                  "previousUncleanSessionMarker", "diagnosticSessionCount", "supportBundleCount" }));
    EXPECT_TRUE(static_cast<bool>(state["previousSessionDidNotExitCleanly"]));
    EXPECT_EQ(state["reportId"].toString(), killedId);
    EXPECT_TRUE(static_cast<bool>(state["includeProjectPaths"]));
    EXPECT_FALSE(static_cast<bool>(state["includeMcpHistory"]));
    EXPECT_EQ(state["logsDirectory"].toString(), service->logsDirectory().getFullPathName());
    // The marker is given as a file object, path and existence flags, built by the same helper
    // that the lists use.
    EXPECT_EQ(json(state["previousUncleanSessionMarker"]),
              json(nolk::desktop::diagnosticsFileVar(service->previousUncleanSessionMarkerFile())));
    EXPECT_TRUE(static_cast<bool>(state["previousUncleanSessionMarker"]["existsAsFile"]));
    EXPECT_EQ(static_cast<int>(state["diagnosticSessionCount"]), service->diagnosticSessionFiles().size());
    EXPECT_EQ(static_cast<int>(state["supportBundleCount"]), 1);

    const auto lists = actions.listDiagnosticSessionsForMcp();
    EXPECT_EQ(topLevelKeys(lists), juce::StringArray({ "ok", "sessions", "supportBundles" }));
    // The expected list comes from the service in its own order, so the agent's list must keep
    // that order.
    EXPECT_EQ(json(lists["sessions"]), json(nolk::desktop::diagnosticsFileListVar(service->diagnosticSessionFiles())));
    ASSERT_EQ(lists["supportBundles"].size(), 1);
    EXPECT_EQ(lists["supportBundles"][0]["path"].toString(), service->supportBundleFiles()[0].getFullPathName());

    // The killed session's summary ends with the report id.
    const auto crash = actions.lastCrashSummaryForMcp();
    const auto keys = topLevelKeys(crash);
    // The summary's own keys come first, and the actions append these two after them.
    EXPECT_EQ(keys[keys.size() - 2], "ok");
    EXPECT_EQ(keys[keys.size() - 1], "reportId");
    EXPECT_TRUE(static_cast<bool>(crash["found"]));
    EXPECT_EQ(crash["sessionId"].toString(), killedId);
    // The text is as the killed session left it, so the status is still running although that
    // session is gone.
    EXPECT_EQ(crash["status"].toString(), "running");
    EXPECT_FALSE(static_cast<bool>(crash["cleanExit"]));
    EXPECT_EQ(crash["reportId"].toString(), killedId);
}

// A clean exit leaves no unclean marker to point at. The crash summary then has the two keys of a
// missing marker, marker and found, followed by ok and reportId.
TEST_F(DesktopDiagnosticsActionsTest, AfterACleanExitThereIsNoCrashToSummarise)
{
    auto clean = makeService();
    clean->start(diagnosticsStartupInfo);
    clean->shutdown();
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    DesktopDiagnosticsActions actions(*service, ports());

    EXPECT_FALSE(static_cast<bool>(actions.desktopDiagnosticsStateForMcp()["previousSessionDidNotExitCleanly"]));
    const auto crash = actions.lastCrashSummaryForMcp();
    EXPECT_EQ(topLevelKeys(crash), juce::StringArray({ "marker", "found", "ok", "reportId" }));
    EXPECT_FALSE(static_cast<bool>(crash["found"]));
    EXPECT_EQ(crash["reportId"].toString(), "unknown");
}

// Feeds the summary reader missing, broken, partial and oversized markers. Whatever the input,
// marker and found are present, and the absent fields read as empty text or false.
TEST(DesktopDiagnosticsMarkerSummaryTest, WhateverTheMarkerHoldsTheSummaryIsSafeToRead)
{
    // The keys of a marker that could be parsed, in their order. They are all present even when
    // the file lacks most of them, as in the case without cleanExit.
    const juce::StringArray allKeys { "marker",      "found",  "sessionId",        "startedAt",
                                      "lastHeartbeatAt", "status", "appVersion", "desktopHeaderBuildVersion",
                                      "os",          "workspaceMode", "cleanExit", "operations" };
    struct Case
    {
        const char* name;
        std::optional<juce::String> content; // none: no file
        juce::StringArray keys;
        const char* sessionId;
        bool cleanExit;
    };
    // The array is valid JSON but no object, so it counts as a parse error. The number 7 comes
    // back as the text \"7\". The last case would parse well, but its 1,048,576 padding characters
    // and 29 others make 1,048,605 bytes, which the reader refuses for size.
    const Case cases[] = {
        { "missing", std::nullopt, { "marker", "found" }, "", false },
        { "an array", juce::String("[1, 2]"), { "marker", "found", "parseError" }, "", false },
        { "not JSON", juce::String("{\"sessionId\": "), { "marker", "found", "parseError" }, "", false },
        { "empty", juce::String(), { "marker", "found", "parseError" }, "", false },
        { "without cleanExit", juce::String(R"({"sessionId": "abc", "status": "running"})"), allKeys, "abc", false },
        { "clean", juce::String(R"({"sessionId": 7, "cleanExit": true, "operations": {"renderActive": true}})"),
          allKeys, "7", true },
        { "too large", "{\"sessionId\": \"x\", \"pad\": \"" + juce::String::repeatedString("a", 1024 * 1024) + "\"}",
          { "marker", "found", "parseError" }, "", false },
    };
    TemporaryFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has a file of its own, so the missing case finds none, and clean.json can be
        // read again after the loop.
        const auto file = folder.file(juce::String(c.name) + ".json");
        if (c.content)
        {
            ASSERT_TRUE(file.replaceWithText(*c.content));
        }
        const auto summary = nolk::desktop::sessionMarkerSummaryForMcp(file);
        EXPECT_EQ(topLevelKeys(summary), c.keys);
        EXPECT_EQ(summary["marker"]["path"].toString(), file.getFullPathName());
        // found tells whether the file is there, not whether it could be read: the broken markers
        // have found true together with parseError.
        EXPECT_EQ(static_cast<bool>(summary["found"]), c.content.has_value());
        // A key that is not in the summary gives a void var, whose text is empty and whose bool is
        // false, so these checks also work for the short summaries.
        EXPECT_EQ(summary["sessionId"].toString(), c.sessionId);
        EXPECT_EQ(static_cast<bool>(summary["cleanExit"]), c.cleanExit);
        if (c.keys.contains("parseError"))
        {
            EXPECT_TRUE(static_cast<bool>(summary["parseError"]));
        }
        if (c.keys == allKeys)
        {
            EXPECT_EQ(summary["os"].toString(), "") << "a missing text is empty";
        }
    }
    // The operations object is passed on as the marker holds it, without defaults for flags the
    // marker does not name.
    const auto clean = nolk::desktop::sessionMarkerSummaryForMcp(folder.file("clean.json"));
    EXPECT_EQ(json(clean["operations"]), json(juce::JSON::parse(R"({"renderActive": true})")));
}

// A stand-in xdg-open first on PATH that writes each argument on a line of its own.
class ShellNamedLogsFolderTest : public DesktopDiagnosticsActionsTest
{
protected:
    // The name is a command substitution. If the path went through a shell unquoted or in double
    // quotes, touch would run and leave a file called pwned.
    ShellNamedLogsFolderTest() : DesktopDiagnosticsActionsTest("a$(touch pwned)") {}

    void SetUp() override
    {
        // Saved before PATH is changed, both to extend it here and to restore it in TearDown.
        previousPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        const auto bin = folder.file("bin");
        ASSERT_TRUE(bin.createDirectory());
        const auto stub = bin.getChildFile("xdg-open");
        // The stub writes to a .part file and renames it at the end, so the test, which waits for
        // the record to exist, never reads half of it. Line ends are forced to LF because JUCE
        // writes CR LF by default, and the CR would become part of the interpreter's name in the
        // first line.
        ASSERT_TRUE(stub.replaceWithText("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '"
                                             + record.getFullPathName() + ".part'\nmv '" + record.getFullPathName()
                                             + ".part' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
        ASSERT_TRUE(stub.setExecutePermission(true));
        ::setenv("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    // PATH belongs to the whole process, so later tests would start the stub if it were not put
    // back.
    void TearDown() override { ::setenv("PATH", previousPath.toRawUTF8(), 1); }

    // Set up after the base class, so folder is ready. It lies beside root and not inside it,
    // which keeps the odd folder name out of the stub's script.
    juce::File record = folder.file("revealed.txt");
    juce::String previousPath;
};

// Sends the reveal through the real launcher instead of the recording port, then checks two
// things: the stub got the path as one unchanged argument, and the command inside the name was not
// run.
TEST_F(ShellNamedLogsFolderTest, OpenLogsHandsTheFolderToXdgOpenIntactAndNothingRuns)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    auto p = ports();
    p.reveal = [](const juce::File& file) {
        nolk::platform::openWithDefaultApplication(file.getFullPathName().toStdString());
    };
    DesktopDiagnosticsActions actions(*service, std::move(p));
    // Without this the test could pass on a harmless path, for instance if the folder name had
    // been altered on the way.
    ASSERT_TRUE(service->logsDirectory().getFullPathName().contains("$(touch pwned)"));

    actions.openCrashLogsDirectory();
    // The launched process is detached and cannot be waited for, so the test polls for its record.
    // The steady clock keeps the limit right if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!record.existsAsFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(record.existsAsFile()) << "xdg-open was not started";
    // One line for each argument. Had the name been split at its space, there would be a line
    // ending in a$(touch and another starting with pwned), and the comparison with a single path
    // would fail.
    juce::StringArray arguments;
    arguments.addLines(record.loadFileAsString());
    arguments.removeEmptyStrings(false);
    EXPECT_EQ(arguments, juce::StringArray(service->logsDirectory().getFullPathName()));
    // A relative touch writes into the working directory of the shell that runs it, so the likely
    // directories are checked. A shell expands its arguments before starting the program, so with
    // the record present the file would already be there.
    for (const auto& place : { juce::File::getCurrentWorkingDirectory(), folder.file({}), root, service->logsDirectory() })
        EXPECT_FALSE(place.getChildFile("pwned").exists()) << place.getFullPathName();
}

} // namespace
