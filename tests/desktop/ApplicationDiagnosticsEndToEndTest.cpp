// The real application under a private virtual X display with an empty home:
// its session marker and logs across clean quits, a second instance, a heartbeat
// in real time, a kill and the next start.
#include "DesktopTestProcesses.h"
#include "DiagnosticsTestFiles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

// Starts the real application under a throwaway home and judges it from outside, by the marker
// JSON and log files it leaves there and by its exit code. The virtual display is shared by the
// whole suite, while the home folder is fresh for each test, so no marker or log carries over. A
// test starts a process, waits until the marker file says "running", and sends a signal; it reads
// the final state after the process has exited, when that process can no longer write.
class ApplicationDiagnosticsEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { display.reset(); }

    // A fatal failure here makes GoogleTest skip the test body, so no application is started
    // without a display or a home.
    void SetUp() override
    {
        ASSERT_FALSE(display->name.empty()) << "Xvfb did not start";
        ASSERT_TRUE(home.createDirectory());
    }

    // The vector holds pointers, so a returned reference stays valid when a later start makes the
    // vector grow; the second test still uses its first process after starting another.
    ChildProcess& startApplication()
    {
        started.push_back(std::make_unique<ChildProcess>(std::vector<std::string> { NOLK_STUDIO_EXECUTABLE },
                                                         applicationEnvironment(home, display->name)));
        return *started.back();
    }

    // Waits for a running marker of a session other than the one named. Generous:
    // a loaded machine may start the application slowly.
    static juce::var waitForRunningMarker(const juce::File& file, const juce::String& otherThan = {})
    {
        // Holds the last marker read, and is returned after a timeout too. Callers therefore check
        // its status or session ID themselves.
        juce::var marker;
        waitUntil(
            [&] {
                marker = readMarker(file);
                return marker["status"].toString() == "running" && marker["sessionId"].toString() != otherThan;
            },
            120s);
        return marker;
    }

    // An empty result compares unequal to 0, so the callers' comparison with 0 fails for it just
    // as for a nonzero exit code.
    static std::optional<int> quitWithSigterm(ChildProcess& application)
    {
        application.signal(SIGTERM);
        return application.waitForExit(120s);
    }

    juce::File appFolder() const { return home.getChildFile(".config/Nolk Studio"); }
    juce::File marker() const { return appFolder().getChildFile("Diagnostics/sessions/current-session.json"); }
    juce::File markers() const { return marker().getParentDirectory(); }
    juce::File currentLog() const { return appFolder().getChildFile("nolkstudio-current.log"); }
    juce::File previousLog() const { return appFolder().getChildFile("nolkstudio-previous.log"); }

    static inline std::unique_ptr<VirtualDisplay> display;
    TemporaryFolder folder;
    // Initialised from the folder above, so it must stay declared after it. Members are destroyed
    // in reverse order: the processes go first, then the folder they write into.
    juce::File home = folder.file("home");
    // Whatever still runs when a test ends is killed with it.
    std::vector<std::unique_ptr<ChildProcess>> started;
};

TEST_F(ApplicationDiagnosticsEndToEndTest, CleanQuitLeavesACleanMarkerAndAClosedLog)
{
    auto& application = startApplication();
    const auto running = waitForRunningMarker(marker());
    ASSERT_EQ(running["status"].toString(), "running");
    ASSERT_EQ(quitWithSigterm(application), 0);

    // Raw bytes, because parsing the JSON would not show the encoding or the line ends. The size
    // check comes first so that index 0 exists.
    const auto bytes = fileBytes(marker());
    ASSERT_GT(bytes.getSize(), 3u);
    EXPECT_EQ(bytes[0], '{') << "no byte-order mark";
    // With the CR LF pairs removed, a line feed that is left had no carriage return: "a\r\nb\n"
    // becomes "ab\n" and fails.
    EXPECT_EQ(bytes.toString().replace("\r\n", "").indexOfChar('\n'), -1) << "CR LF line ends";

    const auto json = readMarker(marker());
    EXPECT_EQ(topLevelKeys(json), expectedMarkerKeys(true));
    EXPECT_EQ(static_cast<int>(json["schemaVersion"]), 1);
    EXPECT_TRUE(isLowerHex(json["sessionId"].toString(), 32));
    EXPECT_EQ(json["sessionId"], running["sessionId"]);
    // The type is checked as well, since a juce::var holding the number 1 also converts to true.
    EXPECT_TRUE(json["cleanExit"].isBool() && static_cast<bool>(json["cleanExit"]));
    EXPECT_EQ(json["status"].toString(), "clean-shutdown");
    EXPECT_EQ(json["appVersion"].toString(), "0.2.1");
    EXPECT_EQ(json["desktopHeaderBuildVersion"].toString(), "0.2.100");
    EXPECT_EQ(json["platform"].toString(), "Linux");
    // No sound server and no sound card here: the coordinator's state stands in for the device.
    EXPECT_TRUE(json["audio"]["device"].toString().startsWith("none state=ERROR reason="))
        << json["audio"]["device"].toString();

    const auto lines = logLines(currentLog());
    EXPECT_TRUE(lines.contains("Nolk Studio diagnostics: startup"));
    EXPECT_TRUE(lines.contains("  platform=Linux"));
    EXPECT_TRUE(lines.contains("  previousSessionDidNotExitCleanly=false"));
    EXPECT_EQ(lastLogLine(currentLog()), "Nolk Studio diagnostics: shutdown");
}

TEST_F(ApplicationDiagnosticsEndToEndTest, SecondInstanceHeartbeatAndRecoveryAfterAKill)
{
    // A runs; B starts while A runs, and quits.
    auto& first = startApplication();
    const auto firstId = waitForRunningMarker(marker())["sessionId"].toString();
    ASSERT_TRUE(isLowerHex(firstId, 32));
    // A keeps appending to this log, so later checks ask whether the file still starts with this
    // text; a replaced or truncated log would fail them.
    const auto firstLogAtStart = currentLog().loadFileAsString();

    auto& second = startApplication();
    // The main marker belongs to A while it runs, so B is found by its own instance file. Waiting
    // for exactly one match makes index 0 valid on the next line.
    ASSERT_TRUE(waitUntil([&] { return filesMatching(markers(), "instance-session-*.json").size() == 1; }, 120s));
    const auto secondMarker = filesMatching(markers(), "instance-session-*.json")[0];
    const auto secondId = waitForRunningMarker(secondMarker)["sessionId"].toString();
    ASSERT_TRUE(isLowerHex(secondId, 32));
    ASSERT_EQ(quitWithSigterm(second), 0);
    EXPECT_EQ(readMarker(secondMarker)["status"].toString(), "clean-shutdown");

    EXPECT_EQ(readMarker(marker())["sessionId"].toString(), firstId);
    EXPECT_TRUE(filesMatching(markers(), "previous-unclean-session-*").isEmpty());
    EXPECT_FALSE(previousLog().exists()) << "B moved no log aside";
    EXPECT_TRUE(currentLog().loadFileAsString().startsWith(firstLogAtStart));

    // A's heartbeat goes on in real time: 15 s after its start the marker says so.
    juce::var beating;
    // The lambda keeps its last reading, so the checks after the wait look at the same marker that
    // met the age condition.
    EXPECT_TRUE(waitUntil(
        [&] {
            beating = readMarker(marker());
            return heartbeatAgeSeconds(beating) >= 15.0;
        },
        120s));
    EXPECT_EQ(beating["sessionId"].toString(), firstId);
    EXPECT_FALSE(static_cast<bool>(beating["cleanExit"]));
    EXPECT_EQ(beating["status"].toString(), "running");

    ASSERT_EQ(quitWithSigterm(first), 0);
    EXPECT_EQ(readMarker(marker())["status"].toString(), "clean-shutdown");
    EXPECT_TRUE(currentLog().loadFileAsString().startsWith(firstLogAtStart));
    EXPECT_EQ(lastLogLine(currentLog()), "Nolk Studio diagnostics: shutdown") << "A's log still grew";

    // A new session is killed; the start after it reports it.
    auto& killed = startApplication();
    const auto killedId = waitForRunningMarker(marker(), firstId)["sessionId"].toString();
    killed.signal(SIGKILL);
    // A death by signal is reported the way shells do it, 128 plus the signal number: 128 + 9 =
    // 137.
    ASSERT_EQ(killed.waitForExit(60s), 128 + SIGKILL);
    // Both files must be read before the next start, which sets them aside and writes its own
    // under the same names.
    const auto killedMarker = fileBytes(marker());
    const auto killedLog = fileBytes(currentLog());

    auto& recovering = startApplication();
    // The killed session had no chance to update its marker, which still says "running". Without
    // the ID to exclude, this wait would accept that stale marker and the copies could be counted
    // too early.
    waitForRunningMarker(marker(), killedId);
    const auto copies = filesMatching(markers(), "previous-unclean-session-*.json");
    ASSERT_EQ(copies.size(), 1);
    const auto stamp = copies[0].getFileNameWithoutExtension().fromFirstOccurrenceOf("session-", false, false);
    // For a stamp such as 12345678-123456-0a1b2c3d, characters 0 to 7 and 9 to 14 are digits, 8
    // and 15 are hyphens, and the rest is eight hex digits. The hyphen checks also fix the
    // lengths, as containsOnly accepts an empty string.
    EXPECT_TRUE(stamp.substring(0, 8).containsOnly("0123456789") && stamp[8] == '-'
                && stamp.substring(9, 15).containsOnly("0123456789") && stamp[15] == '-'
                && isLowerHex(stamp.substring(16), 8))
        << stamp;
    EXPECT_EQ(fileBytes(copies[0]), killedMarker);
    EXPECT_EQ(fileBytes(previousLog()), killedLog);
    const auto lines = logLines(currentLog());
    EXPECT_TRUE(lines.contains("Nolk Studio diagnostics: previous session did not exit cleanly"));
    EXPECT_TRUE(lines.contains("  previousSessionId=" + killedId));
    EXPECT_TRUE(lines.contains("  previousSessionDidNotExitCleanly=true"));

    ASSERT_EQ(quitWithSigterm(recovering), 0);
    EXPECT_EQ(readMarker(marker())["status"].toString(), "clean-shutdown");
}

TEST_F(ApplicationDiagnosticsEndToEndTest, TenStartsKeepEightLogArchives)
{
    juce::String lastId;
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE(cycle);
        auto& application = startApplication();
        lastId = waitForRunningMarker(marker(), lastId)["sessionId"].toString();
        ASSERT_TRUE(isLowerHex(lastId, 32));
        // The process must be gone before the next cycle, or the next start would count as a
        // second instance and write its marker elsewhere.
        ASSERT_EQ(quitWithSigterm(application), 0);
    }

    // Ten sessions are more than the eight archives expected, so the count shows that older ones
    // are dropped.
    EXPECT_EQ(filesMatching(appFolder().getChildFile("sessions"), "nolkstudio-*.log").size(), 8);
    EXPECT_TRUE(filesMatching(markers(), "previous-unclean-session-*").isEmpty());
}

} // namespace
