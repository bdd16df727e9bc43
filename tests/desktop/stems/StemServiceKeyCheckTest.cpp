// The STEMS page's key actions through the real controller: SAVE KEY keeps the key in its
// private file only, and TEST KEY and MINUTES LEFT ask the stand-in service on 127.0.0.1 for
// the minutes left and show what it answered. A stalled answer neither holds a check forever
// nor keeps the application from quitting.
#include "tests/desktop/stems/TimelineStemFixture.h"

#include "desktop/controller/stems/DesktopStemServiceAddress.h"
#include "desktop/controller/stems/DesktopStemServiceKeyCheck.h"
#include "tests/support/HostileJsonTexts.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;
using audio::test::FakeLalalServer;
using audio::test::ScriptedAnswer;
using desktop::DesktopStemServiceKeyCheck;

class StemServiceKeyCheckTest : public TimelineStemFixture
{
protected:
    std::vector<audio::test::RecordedRequest> checks() const
    {
        return server.requestsTo(FakeLalalServer::api(DesktopStemServiceKeyCheck::minutesLeftPath));
    }
    // Runs the message loop until the busy flag drops, for up to 120 seconds. Blocking the thread
    // instead would keep the posted result from being delivered.
    bool checkEnds()
    {
        return dispatchMessagesUntil([this] { return !Access::stemWorkerBusy(impl()).load(); }, 120s);
    }
};

TEST_F(StemServiceKeyCheckTest, SavingKeepsTheKeyInItsPrivateFileOnlyAndRecordsNoStep)
{
    // Clears the stored key first, so that the save below is a real change and is reported as
    // such.
    ASSERT_TRUE(desktop::DesktopStemServiceKeyStore(keyFile).storeLicenseKey({}));
    // The line ending that comes along with pasted text is cut off before storing, so the file
    // holds just the three letters.
    impl().recordAiStemsLicenseKeyChange("abc\r\n");
    EXPECT_EQ(keyFile.loadFileAsString(), "abc");
    EXPECT_EQ(impl().aiStemsLicenseKey(), "abc");
    EXPECT_EQ(status(), "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
    EXPECT_FALSE(statusWarning());

    // Trimmed, this equals the stored "abc". The comparison is made on the trimmed text, so the
    // page says the key is already saved.
    impl().recordAiStemsLicenseKeyChange(" abc ");
    EXPECT_EQ(status(), "LALAL.AI key is already saved.");

    impl().recordAiStemsLicenseKeyChange(key);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps the permission bits alone; 0600 means that the owner may read and write and
    // that group and others may do nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(undoNames().size(), stepsBefore) << "a credential is no undo step";
    // Settings are written out first; otherwise the two file checks below could pass merely
    // because pending changes had not reached the disk.
    ASSERT_TRUE(settings.getUserSettings()->saveIfNeeded());
    EXPECT_FALSE(settingsFile.loadFileAsString().contains(key));
    EXPECT_FALSE(settingsFile.loadFileAsString().contains("lalalLicenseKey"));
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.contains(key)) << line;
    // The field masks the stored key; the dialog state holds bullets, never the key.
    EXPECT_FALSE(Access::settingsRefreshers(impl()).state().aiStemsKeyField.contains(key));

    impl().recordAiStemsLicenseKeyChange("");
    EXPECT_FALSE(keyFile.exists());
    EXPECT_EQ(status(), "LALAL.AI key removed. Enter a key to enable stem separation.");
    // The first removal has already deleted the file, so this repeat finds nothing to remove and
    // gets a different message.
    impl().recordAiStemsLicenseKeyChange("");
    EXPECT_EQ(status(), "No LALAL.AI key is saved.");
    EXPECT_EQ(undoNames().size(), stepsBefore);
}

TEST_F(StemServiceKeyCheckTest, TheMinutesCheckShowsWhatTheServiceAnswered)
{
    struct Case
    {
        ScriptedAnswer answer;
        const char* shown;
        bool warning;
    };
    // The number is shown with two decimals, so 12.5 becomes 12.50. When an error reply fills both
    // fields, message wins over error. The HTTP status counts as well: a body with minutes_left 3
    // is still a rejection under status 500, and a 200 reply without the field is one too.
    std::vector<Case> cases {
        { ScriptedAnswer::json(R"({"minutes_left": 12.5})"), "LALAL.AI minutes left: 12.50", false },
        { ScriptedAnswer::json(R"({"error": "bad key", "message": ""})", 401), "bad key", true },
        { ScriptedAnswer::json(R"({"error": "bad key", "message": "Key expired"})", 401), "Key expired", true },
        { ScriptedAnswer::json("<html>gateway</html>", 200), "LALAL.AI returned an unreadable response.", true },
        { ScriptedAnswer::json("{}"), "LALAL.AI rejected the key or request. HTTP 200", true },
        { ScriptedAnswer::json(R"({"minutes_left": 3})", 500), "LALAL.AI rejected the key or request. HTTP 500", true },
    };
    // The answers that once crashed the parser behind the bounded pre-check.
    for (const auto& [label, text] : hostileJsonTexts())
        cases.push_back({ ScriptedAnswer::json(text), "LALAL.AI returned an unreadable response.", true });
    for (const auto& [answer, shown, warning] : cases)
    {
        server.script(FakeLalalServer::api(DesktopStemServiceKeyCheck::minutesLeftPath), { answer });
        const auto before = checks().size();
        impl().runAiStemsMinutesCheck(key, "Checking LALAL.AI minutes...");
        // Read before any message is dispatched: the progress text and the disabled buttons must
        // be in place as soon as the call returns.
        EXPECT_EQ(status(), "Checking LALAL.AI minutes...");
        EXPECT_FALSE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
        ASSERT_TRUE(checkEnds()) << shown;
        EXPECT_EQ(status(), shown);
        EXPECT_EQ(statusWarning(), warning) << shown;
        EXPECT_TRUE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
        // One more than before means that the check asked once and did not retry, even after an
        // error status.
        ASSERT_EQ(checks().size(), before + 1);
        // Taken by value because checks() returns a temporary; a reference to its last element
        // would dangle after this statement.
        const auto request = checks().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, "{}");
        EXPECT_EQ(request.header("X-License-Key"), key);
        EXPECT_EQ(request.header("Accept"), "application/json");
    }
    EXPECT_EQ(impl().aiStemsLicenseKey(), key) << "a check never changes the stored key";
}

TEST_F(StemServiceKeyCheckTest, NothingIsAskedWithoutAKeyOrWhileAnotherOperationRuns)
{
    impl().runAiStemsMinutesCheck("  ", "Testing LALAL.AI key...");
    EXPECT_EQ(status(), "Enter a LALAL.AI license key first.");
    EXPECT_TRUE(statusWarning());

    // Raises the busy flag by hand to stand for a running operation, so no real worker is needed.
    // It is lowered again below, as nothing else in this test would do so.
    Access::stemWorkerBusy(impl()) = true;
    impl().runAiStemsMinutesCheck(key, "Testing LALAL.AI key...");
    EXPECT_EQ(status(), "A LALAL.AI key check is already running.");
    EXPECT_TRUE(statusWarning());
    Access::stemWorkerBusy(impl()) = false;
    EXPECT_TRUE(checks().empty());

    // A key with a control character inside would add header lines of its own.
    const auto refused = DesktopStemServiceKeyCheck::fetchLalalMinutesLeft(server.baseUrl(), "ab\x01" "cd");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "The LALAL.AI license key contains invalid characters.");
    // Plain http goes only to this machine.
    const auto elsewhere = DesktopStemServiceKeyCheck::fetchLalalMinutesLeft("http://192.0.2.1/api/v1", key);
    EXPECT_EQ(elsewhere.message, "LALAL.AI address must use https.");
    EXPECT_TRUE(checks().empty());
}

TEST_F(StemServiceKeyCheckTest, NoServerMeansNoConnection)
{
    // Takes the address from a server that is destroyed at the end of the inner scope. The address
    // stays well formed, but nobody is listening there any more, which gives a plain connection
    // failure.
    juce::String closedBase;
    {
        FakeLalalServer gone;
        closedBase = gone.baseUrl();
    }
    const auto result = DesktopStemServiceKeyCheck::fetchLalalMinutesLeft(closedBase, key);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.connectionFailed);
    EXPECT_EQ(result.message, "Could not connect to LALAL.AI.");
}

TEST_F(StemServiceKeyCheckTest, AStalledAnswerEndsAtTheTimeoutInsteadOfWaitingForIt)
{
    // Shared with the request handler, which runs on the server's side and may still hold it when
    // this function has moved on.
    auto held = std::make_shared<HeldAnswers>();
    server.onRequest([held](const audio::test::RecordedRequest&) { held->hold(60s); });
    // The last argument is the time limit for this call. It has to be far below the 60 seconds for
    // which the answer is held, or the test could not tell a timeout from a late answer.
    const auto result = DesktopStemServiceKeyCheck::fetchLalalMinutesLeft(server.baseUrl(), key, 1000);
    // Must be read before release(), which would make the answer count as released whatever the
    // check had done.
    const bool answerWasStillHeld = !held->isReleased();
    held->release();
    EXPECT_TRUE(answerWasStillHeld) << "the check returned only once the answer came";
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Could not connect to LALAL.AI.");
}

TEST_F(StemServiceKeyCheckTest, QuittingDuringAStalledCheckDoesNotWaitForTheService)
{
    auto held = std::make_shared<HeldAnswers>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    server.onRequest([held, answered](const audio::test::RecordedRequest&) {
        held->hold(30s); // a service that answers after half a minute
        answered->store(true);
    });
    impl().runAiStemsMinutesCheck(key, "Checking LALAL.AI minutes...");
    ASSERT_TRUE(waitUntil([this] { return !checks().empty(); }, 60s));

    // Destroys the controller while its check is still waiting. If the destructor waited for the
    // answer, the handler would have set answered by the time this returns.
    controller.reset();
    EXPECT_FALSE(answered->load()) << "the controller went only after the service answered";
    held->release();
    // Lets the handler finish before the test ends, so that the late answer really arrives and its
    // result can be dispatched below.
    ASSERT_TRUE(waitUntil([&] { return answered->load(); }, 60s));
    ASSERT_TRUE(dispatchPendingMessages()); // the late result finds the controller gone
}

TEST(StemServiceAddressTest, OnlyAStandInOnThisMachineReplacesTheServiceAddress)
{
    const juce::String real = audio::LalalAiStemSeparationService::defaultApiBaseUrl;
    // A loopback address is kept, minus its trailing slash. The host must match as a whole:
    // 127.0.0.1.example.com merely begins like one and falls back to the default, as do an address
    // on the local network, an https address elsewhere and a file URL.
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "", real },
        { "http://127.0.0.1:5123/api/v1/", "http://127.0.0.1:5123/api/v1" },
        { "http://localhost:8/api", "http://localhost:8/api" },
        { "https://elsewhere.example/api/v1", real },
        { "http://192.168.1.20/api/v1", real },
        { "http://127.0.0.1.example.com/api", real },
        { "file:///etc/passwd", real },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(desktop::stemServiceApiBaseUrlFor(value), expected) << value;
}

} // namespace
} // namespace nolk::test
