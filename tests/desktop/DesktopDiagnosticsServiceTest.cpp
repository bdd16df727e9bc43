// The diagnostics service in this process, on a temporary folder and a clock that
// moves only when the test moves it; the heartbeat is called by hand.
#include "DiagnosticsStartupInfo.h"
#include "DiagnosticsTestFiles.h"
#include "desktop/shell/DesktopDiagnosticsFileRotation.h"
#include "desktop/shell/DesktopDiagnosticsService.h"
#include "desktop/shell/DesktopSecretRedaction.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace
{
using nolk::desktop::DesktopDiagnosticsService;
using namespace nolk::test;

// Drives the service without waiting or real time: the clock is a member, heartbeats are direct
// calls, and services made in one test share the same folders, as successive runs of the program
// would.
class DesktopDiagnosticsServiceTest : public ::testing::Test
{
protected:
    // The clock lambda reads now each time it is called, so a running service sees every later
    // advance. It captures the fixture, which outlives the services made in the tests.
    DesktopDiagnosticsService::Environment environment()
    {
        return { folder.file("logs"), folder.file("support"), [this] { return now; } };
    }

    std::unique_ptr<DesktopDiagnosticsService> makeService()
    {
        return std::make_unique<DesktopDiagnosticsService>(environment());
    }

    // Moves the clock and nothing else. No heartbeat follows from it; a test that wants one calls
    // timerCallback itself.
    void advanceSeconds(double seconds) { now += juce::RelativeTime::seconds(seconds); }

    // These paths are spelled out instead of being asked from the service, so a changed file name
    // or folder makes the tests fail.
    juce::File marker() const { return folder.file("support/sessions/current-session.json"); }
    juce::File currentLog() const { return folder.file("logs/nolkstudio-current.log"); }
    juce::File previousLog() const { return folder.file("logs/nolkstudio-previous.log"); }
    juce::File archives() const { return folder.file("logs/sessions"); }
    juce::File markers() const { return folder.file("support/sessions"); }

    // A session that died: it started and wrote its running marker, and never ended.
    juce::String leaveCrashedSession()
    {
        // A real crash cannot be staged inside the test process. The running marker is saved, the
        // service shuts down, which also frees the main files for the next one, and the saved
        // marker then replaces the clean one. The log, however, still ends with the shutdown line.
        auto crashed = makeService();
        crashed->start(diagnosticsStartupInfo);
        // Taken now because the id is empty after the shutdown.
        const auto id = crashed->sessionId();
        const auto runningMarker = fileBytes(marker());
        crashed->shutdown();
        marker().replaceWithData(runningMarker.getData(), runningMarker.getSize());
        return id;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryFolder folder;
    // JUCE counts months from 0, so the 2 is March. The final false reads the fields as UTC, which
    // makes the instant the same in every time zone.
    juce::Time now { 2026, 2, 3, 10, 20, 30, 0, false };
};

// The first start in empty folders: pins down the form of the marker on disk, its defaults before
// any state is reported, and that nothing is archived when there was no earlier log.
TEST_F(DesktopDiagnosticsServiceTest, FirstStartWritesTheRunningMarkerAndTheSummary)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);

    // Read as raw bytes, since loading as text would hide a byte-order mark and the kind of line
    // ends.
    const auto bytes = fileBytes(marker());
    ASSERT_GT(bytes.getSize(), 2u);
    EXPECT_EQ(bytes[0], '{') << "no byte-order mark";
    const auto text = bytes.toString();
    // Takes out each CR LF pair and then looks for a line feed left over. The next check is needed
    // as well, as a marker on a single line would also pass this one.
    EXPECT_EQ(text.replace("\r\n", "").indexOfChar('\n'), -1) << "every line ends with CR LF";
    EXPECT_TRUE(text.contains("\r\n"));

    const auto json = readMarker(marker());
    // The argument false asks for the keys of a session still running; after a shutdown the tests
    // pass true.
    EXPECT_EQ(topLevelKeys(json), expectedMarkerKeys(false));
    EXPECT_EQ(static_cast<int>(json["schemaVersion"]), 1);
    EXPECT_TRUE(isLowerHex(json["sessionId"].toString(), 32));
    EXPECT_EQ(json["sessionId"].toString(), service->sessionId());
    EXPECT_EQ(json["startedAt"].toString(), now.toISO8601(true));
    EXPECT_FALSE(static_cast<bool>(json["cleanExit"]));
    EXPECT_EQ(json["status"].toString(), "running");
    EXPECT_EQ(json["appVersion"].toString(), "0.2.1");
    EXPECT_EQ(json["desktopHeaderBuildVersion"].toString(), "0.2.100");
    EXPECT_EQ(json["buildConfiguration"].toString(), "Release");
    EXPECT_EQ(json["platform"].toString(), "Linux");
    // Nothing has reported any state yet, so the marker has to carry words such as none and
    // not-recorded instead of leaving the keys out.
    EXPECT_EQ(json["audio"]["performanceMetrics"]["externalPluginProcessMaximumPluginName"].toString(), "none");
    EXPECT_EQ(json["lastProject"]["path"].toString(), "not-recorded");

    const auto lines = logLines(currentLog());
    for (const auto* expected : { "Nolk Studio desktop diagnostics", "Nolk Studio diagnostics: startup",
                                  "  platform=Linux", "  commandLinePresent=false",
                                  "  previousSessionDidNotExitCleanly=false" })
        EXPECT_TRUE(lines.contains(expected)) << expected;
    EXPECT_TRUE(lines.contains("  currentSessionMarker=" + marker().getFullPathName()));
    EXPECT_FALSE(previousLog().exists());
    EXPECT_TRUE(filesMatching(archives(), "*").isEmpty()) << "nothing to archive on a first start";
    // Only the marker of this session: a first start must not make a copy for an unclean one.
    EXPECT_EQ(filesMatching(markers(), "*.json").size(), 1);
}

// Follows one session through all the writes of its marker: start, heartbeat, state update,
// shutdown, and then calls that come too late and must change nothing.
TEST_F(DesktopDiagnosticsServiceTest, HeartbeatStateUpdatesAndShutdownRewriteTheMarker)
{
    auto service = makeService();
    // A copy, because now moves on and the start time must stay the same in later markers.
    const auto startedAt = now;
    service->start(diagnosticsStartupInfo);

    // The half second shows that the times in the marker keep their fractions: with whole seconds
    // the age below would not be 15.5.
    advanceSeconds(15.5);
    service->timerCallback();
    auto json = readMarker(marker());
    EXPECT_EQ(json["startedAt"].toString(), startedAt.toISO8601(true));
    EXPECT_EQ(json["lastHeartbeatAt"].toString(), now.toISO8601(true));
    EXPECT_DOUBLE_EQ(heartbeatAgeSeconds(json), 15.5);
    EXPECT_EQ(json["status"].toString(), "running");

    // The five counters have different values, 7, 3, 5, 1 and 2, so two fields swapped in the
    // marker would be noticed.
    DesktopDiagnosticsService::SessionRuntimeState state;
    state.audioDeviceSummary = "JACK system 48000 Hz";
    state.midiInputSummaries = { "Keys", "Pads" };
    state.callbackDeadlineMisses = 7;
    state.renderAheadUnderruns = 3;
    state.nonFiniteSamplesReplaced = 5;
    state.nonFiniteEffectResets = 1;
    state.externalPluginNonFiniteSamples = 2;
    state.lastProjectName = "Beat";
    state.recordingActive = true;
    // The update writes the marker at once; no heartbeat is called before it is read again.
    service->updateSessionRuntimeState(state);
    json = readMarker(marker());
    EXPECT_EQ(json["audio"]["device"].toString(), "JACK system 48000 Hz");
    // One counter feeds two keys: the 7 deadline misses appear as xruns and as
    // callbackDeadlineMisses, while dropouts carries the 3 render-ahead underruns.
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["xruns"]), 7);
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["callbackDeadlineMisses"]), 7);
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["dropouts"]), 3);
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["nonFiniteSamplesReplaced"]), 5);
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["nonFiniteEffectResets"]), 1);
    EXPECT_EQ(static_cast<int>(json["audio"]["performanceMetrics"]["externalPluginNonFiniteSamples"]), 2);
    EXPECT_EQ(json["midi"]["inputs"].size(), 2);
    EXPECT_EQ(json["midi"]["inputs"][1].toString(), "Pads");
    EXPECT_EQ(json["lastProject"]["name"].toString(), "Beat");
    EXPECT_TRUE(static_cast<bool>(json["operations"]["recordingActive"]));

    advanceSeconds(2.0);
    service->shutdown();
    json = readMarker(marker());
    // With true the expected keys are those of an ended session, which also has an endedAt time.
    EXPECT_EQ(topLevelKeys(json), expectedMarkerKeys(true));
    EXPECT_TRUE(static_cast<bool>(json["cleanExit"]));
    EXPECT_EQ(json["status"].toString(), "clean-shutdown");
    EXPECT_EQ(json["endedAt"].toString(), now.toISO8601(true));
    EXPECT_EQ(json["audio"]["device"].toString(), "JACK system 48000 Hz") << "the last state stays in the marker";
    EXPECT_EQ(lastLogLine(currentLog()), "Nolk Studio diagnostics: shutdown");
    // An empty id marks the service as having no session, so callers that need the id must read it
    // before the shutdown.
    EXPECT_TRUE(service->sessionId().isEmpty());

    // Once ended, nothing writes any more: not a second shutdown, a late heartbeat or an update.
    const auto markerBefore = fileBytes(marker());
    const auto logBefore = fileBytes(currentLog());
    // Time moves on so that a late write would carry a new time and show up in the byte
    // comparison.
    advanceSeconds(20.0);
    service->shutdown();
    service->timerCallback();
    service->updateSessionRuntimeState(state);
    EXPECT_FALSE(service->exportBasicSupportBundle().exists());
    // The destructor is part of the check: after an explicit shutdown it must not write a second
    // ending.
    service.reset();
    EXPECT_EQ(fileBytes(marker()), markerBefore);
    EXPECT_EQ(fileBytes(currentLog()), logBefore);
}

// The same service object is started again after its shutdown. The finished log ends up in two
// places with the same bytes, as the previous log and as an archive of its own.
TEST_F(DesktopDiagnosticsServiceTest, StartAfterACleanExitMovesTheLogAside)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    service->shutdown();
    // Taken after the shutdown, so it includes the closing line that the moved copies must also
    // have.
    const auto lastLog = fileBytes(currentLog());

    advanceSeconds(60.0);
    // Moving the log aside is work of the start, not of the shutdown: until this line the finished
    // log still lies at the current path.
    service->start(diagnosticsStartupInfo);
    EXPECT_FALSE(service->previousSessionDidNotExitCleanly());
    EXPECT_EQ(fileBytes(previousLog()), lastLog);
    ASSERT_TRUE(service->sessionArchiveLogFile().existsAsFile());
    EXPECT_EQ(service->sessionArchiveLogFile().getParentDirectory(), archives());
    EXPECT_EQ(fileBytes(service->sessionArchiveLogFile()), lastLog);
    EXPECT_TRUE(filesMatching(markers(), "previous-unclean-session-*").isEmpty());
    EXPECT_FALSE(currentLog().loadFileAsString().contains("Nolk Studio diagnostics: shutdown"))
        << "the new session starts a fresh log";
}

// Writes a marker by hand, starts a service on it and checks the verdict, the id taken from it,
// the copy kept and the lines in the log. Anything that does not clearly say it ended cleanly
// counts as unclean.
TEST_F(DesktopDiagnosticsServiceTest, HowTheLastMarkerReadsDecidesWhetherItEndedCleanly)
{
    struct Case
    {
        const char* marker;
        bool unclean;
        const char* previousId;
    };
    // The bool true and the text \"true\" both count as clean, and then no previous id is given. A
    // missing cleanExit is unclean but keeps its id, which need not have 32 digits. An empty id,
    // the number 12, an array, text that is no JSON and an empty file all give \"unknown\", even
    // though the array holds an id and a cleanExit of true.
    const Case cases[] = {
        { R"({"sessionId": "0123456789abcdef0123456789abcdef", "cleanExit": true})", false, "" },
        { R"({"sessionId": "0123456789abcdef0123456789abcdef", "cleanExit": "true"})", false, "" },
        { R"({"sessionId": "0123456789abcdef0123456789abcdef", "cleanExit": false})", true,
          "0123456789abcdef0123456789abcdef" },
        { R"({"sessionId": "feedface", "status": "running"})", true, "feedface" },
        { R"({"sessionId": "", "cleanExit": false})", true, "unknown" },
        { R"({"sessionId": 12, "cleanExit": false})", true, "unknown" },
        { R"([{"sessionId": "feedface", "cleanExit": true}])", true, "unknown" },
        { "not json at all", true, "unknown" },
        { "", true, "unknown" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.marker);
        // Removes the copies of earlier passes, so that exactly one copy can be expected for an
        // unclean marker.
        markers().deleteRecursively();
        ASSERT_TRUE(markers().createDirectory());
        ASSERT_TRUE(marker().replaceWithText(testCase.marker));

        auto service = makeService();
        service->start(diagnosticsStartupInfo);
        EXPECT_EQ(service->previousSessionDidNotExitCleanly(), testCase.unclean);
        EXPECT_EQ(service->previousSessionId(), juce::String(testCase.previousId));

        const auto copies = filesMatching(markers(), "previous-unclean-session-*.json");
        const auto lines = logLines(currentLog());
        if (testCase.unclean)
        {
            // Stops the test on a wrong count, as copies[0] is read in the lines that follow.
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(copies[0], service->previousUncleanSessionMarkerFile());
            // The copy holds the marker as it was found, so even text that could not be parsed is
            // kept for a later look.
            EXPECT_EQ(copies[0].loadFileAsString(), testCase.marker);
            const auto stamp = copies[0].getFileNameWithoutExtension().fromFirstOccurrenceOf("session-", false, false);
            // The stamp is 8 digits for the day, a dash and 6 for the time, which makes 15, then a
            // dash and 8 hex digits: 15 + 1 + 8 = 24.
            EXPECT_EQ(stamp.length(), 24) << stamp;
            EXPECT_TRUE(stamp.substring(0, 15) == now.formatted("%Y%m%d-%H%M%S")) << stamp;
            // Position 15 is the dash, so the hex part begins at 16. It keeps two copies made in
            // the same second apart.
            EXPECT_TRUE(isLowerHex(stamp.substring(16), 8)) << stamp;
            EXPECT_TRUE(lines.contains("Nolk Studio diagnostics: previous session did not exit cleanly"));
            EXPECT_TRUE(lines.contains("  previousSessionId=" + juce::String(testCase.previousId)));
            EXPECT_TRUE(lines.contains("  previousSessionMarker=" + copies[0].getFullPathName()));
            EXPECT_TRUE(lines.contains("  previousSessionDidNotExitCleanly=true"));
            EXPECT_TRUE(lines.contains("  previousUncleanSessionMarker=" + copies[0].getFullPathName()));
        }
        else
        {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(lines.contains("  previousSessionDidNotExitCleanly=false"));
        }
        service.reset();
    }
}

// Ten starts make nine archives, and the limit of eight removes the oldest. The start is what
// applies the limit, so the count is never left above eight for long.
TEST_F(DesktopDiagnosticsServiceTest, TenStartsKeepTheEightNewestArchives)
{
    auto service = makeService();
    juce::StringArray archiveNames;
    for (int start = 0; start < 10; ++start)
    {
        service->start(diagnosticsStartupInfo);
        // The first start has nothing to archive, but its entry is still added, so that the list
        // has one element for each start.
        archiveNames.add(service->sessionArchiveLogFile().getFileName());
        service->shutdown();
        advanceSeconds(1.0);
    }

    // The first start had no log to move aside, so nine archives were made.
    juce::StringArray kept;
    for (const auto& file : filesMatching(archives(), "nolkstudio-*.log"))
        kept.add(file.getFileName());
    // Drops two entries: that of the first start, which made no archive, and the oldest archive,
    // which the limit removed. 10 - 2 leaves the 8 that must remain. The comparison includes the
    // order, so the listed files must follow the order of the starts.
    archiveNames.removeRange(0, 2);
    EXPECT_EQ(kept, archiveNames);
}

// Calls the file rotation directly, with no service, on files whose times are set by hand.
TEST_F(DesktopDiagnosticsServiceTest, OldestArchivesGoFirstAndNamesBreakTies)
{
    const juce::Time base(2026, 0, 1, 12, 0);
    // Four names match the pattern and two may stay. c and b at minute 0 go, a at 5 and d at 9
    // stay, although a comes first by name. other.log is the oldest at -100 but does not match, so
    // it is neither counted nor removed.
    const struct
    {
        const char* name;
        int minutes;
    } files[] = { { "nolkstudio-c.log", 0 }, { "nolkstudio-a.log", 5 }, { "nolkstudio-b.log", 0 },
                  { "nolkstudio-d.log", 9 }, { "other.log", -100 } };
    ASSERT_TRUE(archives().createDirectory());
    for (const auto& file : files)
    {
        const auto path = archives().getChildFile(file.name);
        ASSERT_TRUE(path.replaceWithText(file.name));
        // Set after the text is written, because writing gives the file the current time.
        ASSERT_TRUE(path.setLastModificationTime(base + juce::RelativeTime::minutes(file.minutes)));
    }

    EXPECT_EQ(nolk::desktop::removeOldestFilesBeyond(archives(), "nolkstudio-*.log", 2), 2);
    juce::StringArray kept;
    for (const auto& file : filesMatching(archives(), "*"))
        kept.add(file.getFileName());
    EXPECT_EQ(kept, juce::StringArray({ "nolkstudio-a.log", "nolkstudio-d.log", "other.log" }));
}

// Puts secrets into each kind of source a bundle has, the log, the data given as JSON and an extra
// file, then opens the zip and checks its name, its entries in order and that no secret is left in
// any of them.
TEST_F(DesktopDiagnosticsServiceTest, BundleAfterACrashNamesTheCrashedSessionAndHoldsItsMarkerTwice)
{
    const auto crashedId = leaveCrashedSession();
    // Taken before the new service starts, since its start overwrites this marker with its own.
    const auto crashedMarker = fileBytes(marker());
    advanceSeconds(30.0);

    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    ASSERT_EQ(service->previousSessionId(), crashedId);
    const auto copy = service->previousUncleanSessionMarkerFile();
    ASSERT_TRUE(copy.existsAsFile());
    EXPECT_EQ(fileBytes(copy), crashedMarker);

    const juce::String token = "mcp-token-5f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // Holds a quote and a backslash, so its form inside JSON text differs from the key itself. A
    // search for the plain key alone would miss it there.
    const juce::String stemKey = "stem\"key/with\\escapes";
    // Goes through the global JUCE logger, not through the service. It must land in the service's
    // current log, where the redacted line is looked for below.
    juce::Logger::writeToLog("Nolk Studio mcp: leaked token=" + token);

    DesktopDiagnosticsService::SupportBundleData data;
    data.diagnosticSummary = juce::JSON::parse(R"({"projects": 3, "note": "fine"})");
    data.mcpToolCalls = juce::JSON::parse(R"([{"tool": "set_tempo", "authorization": "Bearer )" + token
                                          + R"("}])");
    // Built as an object so that JUCE does the escaping when the summary is written. The object is
    // reference counted and is owned by the var it is handed to.
    auto* keyHolder = new juce::DynamicObject();
    keyHolder->setProperty("stemServiceKey", stemKey);
    data.vstScanSummary = juce::var(keyHolder);
    const auto extraX = folder.file("extra-x.txt");
    const auto extraY = folder.file("extra-y.txt");
    ASSERT_TRUE(extraX.replaceWithText("x with " + token));
    ASSERT_TRUE(extraY.replaceWithText("y"));
    // Three cases in one: a name that climbs out of its folder becomes _/x, one with backslashes
    // becomes notes/y, and one whose file does not exist gets no entry and does not make the
    // export fail.
    data.extraFiles = { { "../x", extraX }, { "\\notes\\y", extraY }, { "vst/missing.log", folder.file("missing") } };
    // The empty text stands for a secret that is not set. It must be passed over, as it would
    // match everywhere.
    data.secrets = { token, stemKey, "" };

    // The bundle's name has to carry the time of the export, not that of the start five seconds
    // earlier.
    advanceSeconds(5.0);
    const auto bundle = service->exportSupportBundle(data);
    ASSERT_TRUE(bundle.existsAsFile());
    EXPECT_EQ(bundle.getParentDirectory(), folder.file("support/bundles"));
    const auto name = bundle.getFileName();
    // The name uses the first 8 characters of the crashed session's id, not of the running one, so
    // the file can be matched to the report id.
    EXPECT_TRUE(name.startsWith("nolkstudio-support-" + crashedId.substring(0, 8) + "-" + now.formatted("%Y%m%d-%H%M%S")
                                + "-"))
        << name;
    EXPECT_TRUE(name.endsWith(".zip"));

    juce::ZipFile zip(bundle);
    juce::StringArray entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entries.add(zip.getEntry(i)->filename);
    // Compared in order and in full, so an unexpected entry fails too. vst/missing.log is absent
    // because its file does not exist.
    const std::initializer_list<juce::String> expectedEntries {
        "logs/nolkstudio-current.log", "logs/nolkstudio-previous.log",
        "logs/" + service->sessionArchiveLogFile().getFileName(), "session.json", "sessions/" + copy.getFileName(),
        "crash-marker.json", "diagnostic-summary.json", "mcp-tool-calls.json", "vst-scan-summary.json", "_/x",
        "notes/y"
    };
    EXPECT_EQ(entries, juce::StringArray(expectedEntries));

    // The name must be one of the zip's entries, because the result of the lookup is dereferenced.
    // An entry that cannot be opened gives an empty block.
    const auto entryBytes = [&zip](const juce::String& entryName) {
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(*zip.getEntry(entryName)));
        if (stream != nullptr)
            stream->readIntoMemoryBlock(bytes);
        return bytes;
    };
    EXPECT_EQ(entryBytes("crash-marker.json"), crashedMarker);
    EXPECT_EQ(entryBytes("sessions/" + copy.getFileName()), crashedMarker);
    EXPECT_EQ(entryBytes("diagnostic-summary.json").toString(), R"({"projects": 3, "note": "fine"})");
    EXPECT_TRUE(entryBytes("logs/nolkstudio-current.log").toString().contains("leaked token=[redacted]"));
    EXPECT_EQ(entryBytes("_/x").toString(), "x with [redacted]");

    // The form the key takes inside JSON text, with its quote and backslash escaped. Both forms
    // must be gone from each entry.
    const auto stemKeyEscaped = juce::JSON::escapeString(stemKey);
    for (const auto& entry : entries)
    {
        const auto content = entryBytes(entry).toString();
        EXPECT_FALSE(content.contains(token)) << entry;
        EXPECT_FALSE(content.contains(stemKey)) << entry;
        EXPECT_FALSE(content.contains(stemKeyEscaped)) << entry;
    }

    const auto lines = logLines(currentLog());
    EXPECT_TRUE(lines.contains("Nolk Studio diagnostics: support bundle exported"));
    EXPECT_TRUE(lines.contains("  supportBundle=" + bundle.getFullPathName()));
    EXPECT_EQ(service->supportBundleFiles(), juce::Array<juce::File>({ bundle }));
    EXPECT_EQ(readMarker(marker())["status"].toString(), "running");
}

// A failed export gives back an empty File, not the path of a zip that was never made, and leaves
// no line in the log that claims a success.
TEST_F(DesktopDiagnosticsServiceTest, ABundleThatCannotBeWrittenReturnsNoFile)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    // A plain file where the bundles folder belongs.
    ASSERT_TRUE(folder.file("support/bundles").replaceWithText("in the way"));

    EXPECT_EQ(service->exportBasicSupportBundle(), juce::File());
    EXPECT_FALSE(logLines(currentLog()).contains("Nolk Studio diagnostics: support bundle exported"));
}

// The request lives in two marker fields that behave differently: the safeModeRequested flag stays
// set until the next start, while status is rewritten by whichever write comes last.
TEST_F(DesktopDiagnosticsServiceTest, SafeModeRequestIsKeptInEveryLaterMarker)
{
    auto service = makeService();
    service->start(diagnosticsStartupInfo);

    service->markSafeModeRequested();
    auto json = readMarker(marker());
    EXPECT_EQ(json["status"].toString(), "safe-mode-requested");
    EXPECT_TRUE(static_cast<bool>(json["safeModeRequested"]));
    EXPECT_TRUE(logLines(currentLog()).contains("Nolk Studio diagnostics: safe mode requested from crash recovery"));

    advanceSeconds(15.0);
    service->timerCallback();
    json = readMarker(marker());
    // The heartbeat puts the status back to running, so a reader that wants to know about safe
    // mode must look at the flag and not at the status.
    EXPECT_EQ(json["status"].toString(), "running");
    EXPECT_TRUE(static_cast<bool>(json["safeModeRequested"]));

    ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());
    // The write made by an export takes the status from the request again. Without a request, the
    // same export leaves it as running.
    EXPECT_EQ(readMarker(marker())["status"].toString(), "safe-mode-requested");

    // Started again without a shutdown in between, and the request must still not carry over into
    // the new session.
    service->start(diagnosticsStartupInfo);
    EXPECT_FALSE(service->safeModeRequested()) << "a new start clears the request";
}

// Stages old files of each kind and checks that a clear removes them, but spares those that belong
// to the present start: its marker, the archive and the unclean copy it made, and both main logs.
TEST_F(DesktopDiagnosticsServiceTest, ClearingKeepsThisStartsArchiveAndCopy)
{
    // The first crash leaves a log and a marker. The second start turns them into one archive and
    // one copy, and the start of the service under test adds another of each, which gives the two
    // and two asserted below.
    leaveCrashedSession();
    advanceSeconds(10.0);
    leaveCrashedSession(); // a second crash: one older unclean copy and archives exist now
    advanceSeconds(10.0);

    auto service = makeService();
    service->start(diagnosticsStartupInfo);
    ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());
    ASSERT_TRUE(service->exportBasicSupportBundle().existsAsFile());
    // A marker left by an earlier further instance. It counts as old, because the present service
    // does not use it.
    ASSERT_TRUE(markers().getChildFile("instance-session-20260101-000000-0badf00d.json").replaceWithText("{}"));

    const auto archivesBefore = filesMatching(archives(), "nolkstudio-*.log").size();
    const auto copiesBefore = filesMatching(markers(), "previous-unclean-session-*.json").size();
    ASSERT_EQ(archivesBefore, 2);
    ASSERT_EQ(copiesBefore, 2);

    // One archive of two, one copy of two, the instance marker and both bundles: 1 + 1 + 1 + 2 =
    // 5, the same number the log line must show.
    EXPECT_EQ(service->clearOldDiagnostics(), (archivesBefore - 1) + (copiesBefore - 1) + 1 + 2);
    EXPECT_EQ(filesMatching(archives(), "nolkstudio-*.log"), juce::Array<juce::File>({ service->sessionArchiveLogFile() }));
    EXPECT_EQ(filesMatching(markers(), "*.json"),
              juce::Array<juce::File>({ marker(), service->previousUncleanSessionMarkerFile() }));
    EXPECT_TRUE(service->supportBundleFiles().isEmpty());
    EXPECT_TRUE(currentLog().existsAsFile());
    EXPECT_TRUE(previousLog().existsAsFile());
    EXPECT_TRUE(logLines(currentLog()).contains("Nolk Studio diagnostics: cleared old diagnostics count=5"));
    // What was spared the first time is spared again, so a second clear finds nothing to count.
    EXPECT_EQ(service->clearOldDiagnostics(), 0);
}

// The order goes by the time a file was last changed, so the times are set far apart to make it
// certain.
TEST_F(DesktopDiagnosticsServiceTest, SessionFilesAreListedNewestFirst)
{
    leaveCrashedSession();
    auto service = makeService();
    service->start(diagnosticsStartupInfo);

    const auto older = markers().getChildFile("previous-unclean-session-20250101-000000-00000001.json");
    ASSERT_TRUE(older.replaceWithText("{}"));
    ASSERT_TRUE(older.setLastModificationTime(juce::Time(2025, 0, 1, 0, 0)));
    // Pushed into the future, since the marker and the copy were written almost together and their
    // real times may not differ. The copy keeps its real time and falls between the other two.
    ASSERT_TRUE(marker().setLastModificationTime(juce::Time(2030, 0, 1, 0, 0)));

    EXPECT_EQ(service->diagnosticSessionFiles(),
              juce::Array<juce::File>({ marker(), service->previousUncleanSessionMarkerFile(), older }));
}

// Two services run at once on the same folders. The second must use a log and a marker of its own
// and must not take the first one's running marker for a crash; the first must be able to carry on
// as if alone.
TEST_F(DesktopDiagnosticsServiceTest, AFurtherInstanceLeavesTheRunningInstancesFilesAlone)
{
    auto first = makeService();
    first->start(diagnosticsStartupInfo);
    const auto firstId = first->sessionId();
    const auto firstLog = currentLog().loadFileAsString();

    advanceSeconds(3.0);
    // Made and started while the first still runs. The same marker found after the first had ended
    // without a clean exit would count as a crash.
    auto second = makeService();
    second->start(diagnosticsStartupInfo);
    EXPECT_FALSE(first->isSecondaryInstance());
    EXPECT_TRUE(second->isSecondaryInstance());
    EXPECT_FALSE(second->previousSessionDidNotExitCleanly()) << "the running instance's marker is no crash";
    EXPECT_NE(second->currentSessionMarkerFile(), marker());
    EXPECT_NE(second->currentLogFile(), currentLog());
    EXPECT_TRUE(second->currentSessionMarkerFile().getFileName().startsWith("instance-session-"));
    EXPECT_EQ(readMarker(second->currentSessionMarkerFile())["sessionId"].toString(), second->sessionId());
    second->shutdown();
    // The service still knows its marker file after the shutdown, although its session id is empty
    // by then.
    EXPECT_EQ(readMarker(second->currentSessionMarkerFile())["status"].toString(), "clean-shutdown");

    EXPECT_EQ(readMarker(marker())["sessionId"].toString(), firstId);
    // Checks only the beginning, so the first instance may have added lines but none of its
    // earlier ones may have been lost or moved aside.
    EXPECT_TRUE(currentLog().loadFileAsString().startsWith(firstLog));
    EXPECT_FALSE(previousLog().exists());
    EXPECT_TRUE(filesMatching(markers(), "previous-unclean-session-*").isEmpty());

    // Shows that the first instance still writes the main marker after the second has come and
    // gone.
    advanceSeconds(15.0);
    first->timerCallback();
    EXPECT_EQ(readMarker(marker())["lastHeartbeatAt"].toString(), now.toISO8601(true));
    first->shutdown();
    EXPECT_EQ(lastLogLine(currentLog()), "Nolk Studio diagnostics: shutdown");

    // With the first one gone, the next start owns the main files again.
    auto third = makeService();
    third->start(diagnosticsStartupInfo);
    EXPECT_FALSE(third->isSecondaryInstance());
    // The third start moved the first instance's log aside, as any start that owns the main files
    // does.
    EXPECT_TRUE(previousLog().loadFileAsString().startsWith(firstLog));
}

// Runs the redaction on plain bytes, with no bundle around them, for the cases where replacing
// text is easy to get wrong.
TEST(DesktopSecretRedactionTest, EveryFormOfEverySecretGoes)
{
    struct Case
    {
        const char* content;
        juce::StringArray secrets;
        const char* expected;
    };
    // In the second case the secret is found in its JSON-escaped form. In the third, replacing
    // inner first would leave outer-secret-[redacted] and give away most of the longer secret, so
    // the longer one has to win although it is listed last. An empty secret changes nothing, and
    // aaaa holds aa twice without overlap, hence two marks.
    const Case cases[] = {
        { "token=abc123 and again abc123.", { "abc123" }, "token=[redacted] and again [redacted]." },
        { R"({"key": "a\"b"})", { "a\"b" }, R"({"key": "[redacted]"})" },
        { "outer-secret-inner", { "inner", "outer-secret-inner" }, "[redacted]" },
        { "nothing to hide", { "", "absent" }, "nothing to hide" },
        { "aaaa", { "aa" }, "[redacted][redacted]" },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.content);
        // strlen leaves the closing zero out of the block, which is changed in place and may
        // change its length.
        juce::MemoryBlock bytes(testCase.content, std::strlen(testCase.content));
        nolk::desktop::redactSecrets(bytes, testCase.secrets);
        EXPECT_EQ(bytes.toString(), testCase.expected);
    }
}

// Names for zip entries come from callers. Backslashes become slashes, leading slashes are dropped
// and each .. part becomes _, so a/../../b turns into a/_/_/b and keeps its depth instead of
// climbing. A plain relative name passes unchanged.
TEST(DesktopSupportBundleNameTest, EntryNamesStayInsideTheBundle)
{
    const std::pair<const char*, const char*> cases[] = {
        { "../x", "_/x" },          { "\\notes\\y", "notes/y" }, { "//abs/path", "abs/path" },
        { "a/../../b", "a/_/_/b" }, { "vst/plugin-scan.log", "vst/plugin-scan.log" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(DesktopDiagnosticsService::safeArchiveName(name), expected) << name;
}

} // namespace
