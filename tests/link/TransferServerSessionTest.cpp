/*
 * Runs a transfer server through import sessions from start to stop and checks the states it
 * publishes on the way. The harness brings together the server, a recorder of published states,
 * the advertisers and the receiver. Binding a port, advertising and pairing finish after the start
 * call has returned, so the tests wait on the recorder for a state that fits a predicate before
 * they compare values. A stop publishes its final state before it returns, so that state is read
 * at once. Whether the session thread has ended is a separate question, answered by
 * waitForSessionThreadToEnd.
 */
#include "link/NolkProjectTransferServer.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferPortListener.h"
#include "tests/link/IsolatedDiscovery.h"
#include "tests/link/ScriptedRandomSource.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace nolk::link
{
namespace
{
using test::serverGuardMs;
using State = NolkProjectTransferServerState;

// regex_match has to cover the whole string, so five or seven digits fail, while leading zeros
// such as "004711" pass.
bool isSixDigits(const std::string& code)
{
    return std::regex_match(code, std::regex("[0-9]{6}"));
}

// Accepts the 8-4-4-4-12 grouping in lowercase hex; uppercase digits fail, and the version and
// variant digits are not looked at.
bool isUuid(const std::string& text)
{
    return std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
}

TEST(TransferServerSession, StartPublishesAFreshSessionThenListensAndAdvertises)
{
    test::TransferServerHarness harness;
    // Copies published before the start lie below this index, so the searches that begin at it
    // cannot be satisfied by an older state.
    const auto from = harness.recorder.count();
    harness.server->startImportSession();

    // The fresh session comes first, from the caller's thread.
    const auto published = harness.recorder.published();
    ASSERT_GT(published.size(), from);
    // Takes the first running copy rather than simply the first new one, so a non-running copy
    // published ahead of it would be skipped.
    const auto fresh = std::find_if(published.begin() + static_cast<std::ptrdiff_t>(from), published.end(),
                                    [](const auto& copy) { return copy.state.running; });
    ASSERT_NE(fresh, published.end());
    EXPECT_EQ(fresh->thread, std::this_thread::get_id());
    const auto& started = fresh->state;
    EXPECT_TRUE(isSixDigits(started.pairingCode)) << started.pairingCode;
    EXPECT_TRUE(isUuid(started.sessionId)) << started.sessionId;
    EXPECT_EQ(started.pairingAttemptsLeft, 3);
    EXPECT_EQ(started.statusText, "Starting server");
    EXPECT_EQ(started.discoveryText, "Discovery idle");
    EXPECT_EQ(started.secureText, "Secure server ready");
    EXPECT_EQ(started.connectionText, "Waiting for app");
    EXPECT_EQ(started.cryptoSuite, secureLabels::cryptoSuite);
    // rfind with position 0 can match only at the very beginning, which makes this a prefix test;
    // the rest of the name is left open.
    EXPECT_EQ(started.serviceName.rfind("Nolk Studio - ", 0), 0u);
    EXPECT_FALSE(started.host.empty());
    // Port 0 means that nothing is bound yet, which is why later waits use port > 0 as the sign
    // that the server listens.
    EXPECT_EQ(started.port, 0);

    const auto listening = harness.recorder.waitFor([](const State& state) { return state.port > 0; }, from);
    ASSERT_TRUE(listening);
    EXPECT_GE(listening->port, firstTransferPort);
    EXPECT_LE(listening->port, lastTransferPort);
    EXPECT_EQ(listening->statusText, "Secure server ready");
    EXPECT_EQ(listening->connectionText, "Waiting for app");

    // The registration is read only after this text appears; reading it right after the port was
    // published could find the list still empty.
    ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.discoveryText == "Advertising encrypted transfer"; }, from));
    const auto registrations = harness.advertisers->registrations();
    ASSERT_EQ(registrations.size(), 1u);
    const auto& registration = registrations.front();
    EXPECT_EQ(registration.name, started.serviceName);
    EXPECT_EQ(registration.serviceType, "_nolkstudio-transfer._tcp");
    EXPECT_EQ(registration.port, listening->port);
    EXPECT_EQ(registration.txt.at("sessionId"), started.sessionId);
    EXPECT_EQ(registration.txt.at("crypto"), secureLabels::cryptoSuite);
    EXPECT_EQ(registration.txt.at("platform"), "linux");
    EXPECT_EQ(registration.txt.at("appVersion"), "0.1.0");
    EXPECT_FALSE(registration.txt.at("deviceName").empty());
    EXPECT_EQ(harness.advertisers->running(), 1);

    const auto beforeStop = harness.recorder.count();
    harness.server->stopImportSession();
    // No wait is needed here: the stop publishes from the calling thread, so its copy is already
    // the last one when the call returns.
    const auto stopped = harness.recorder.published().back();
    EXPECT_GT(harness.recorder.count(), beforeStop);
    EXPECT_EQ(stopped.thread, std::this_thread::get_id());
    EXPECT_FALSE(stopped.state.running);
    EXPECT_EQ(stopped.state.pairingCode, "");
    EXPECT_EQ(stopped.state.statusText, "Server stopped");
    EXPECT_EQ(stopped.state.connectionText, "Closed");
    EXPECT_EQ(stopped.state.secureText, "Secure session cleaned");
    EXPECT_EQ(stopped.state.discoveryText, "Discovery stopped");
    EXPECT_EQ(harness.advertisers->running(), 0);
    // A timeout of 0 leaves no time to finish, so the session thread must already have ended when
    // the stop returned.
    EXPECT_TRUE(harness.server->waitForSessionThreadToEnd(0));
}

TEST(TransferServerSession, StartingAgainReplacesTheRunningSession)
{
    test::TransferServerHarness harness;
    const auto first = harness.startListening();
    ASSERT_GT(first.port, 0);

    const auto second = harness.startListening();
    ASSERT_GT(second.port, 0);
    EXPECT_NE(second.sessionId, first.sessionId);
    EXPECT_TRUE(second.running);
    // Each of the two starts purges once, including the one that replaces a session still running.
    EXPECT_EQ(harness.receiver->purgeCount(), 2);
}

TEST(TransferServerSession, WithEveryTransferPortTakenTheSessionFailsAndEnds)
{
    // The sockets must stay open for the whole session, so they are kept here. Being declared
    // before the harness, they are also released after it. The range in the expected message,
    // 49320 to 49380, is 61 ports with both ends counted.
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;

    // A port another program holds is as unavailable as one held here.
    for (int port = firstTransferPort; port <= lastTransferPort; ++port)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();

        if (socket->createListener(port))
            held.push_back(std::move(socket));
    }

    test::TransferServerHarness harness;
    const auto failed = harness.startListening();

    EXPECT_FALSE(failed.running);
    EXPECT_EQ(failed.statusText, "Import failed");
    EXPECT_EQ(failed.lastMessage, "No free transfer port in 49320-49380.");
    EXPECT_EQ(failed.port, 0);
    EXPECT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));
    // An advertiser is created only once there is a port to announce, so a session that failed to
    // bind leaves the count at 0.
    EXPECT_EQ(harness.advertisers->created(), 0);
}

TEST(TransferServerSession, WithoutUsableRandomnessNoSessionStartsAndNoCodeIsShown)
{
    // The server's options get a pointer to this source, so it is declared before the harness in
    // order to outlive it.
    test::ScriptedRandomSource unusable;
    unusable.usable = false;
    test::TransferServerHarness harness([&unusable](auto& options) { options.randomSource = &unusable; });

    harness.server->startImportSession();
    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));

    const auto state = harness.server->state();
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.statusText, "Import failed");
    EXPECT_EQ(state.lastMessage, "The secure connection could not be set up.");
    EXPECT_EQ(state.lastCode, "secure_invalid_key");
    EXPECT_EQ(state.pairingCode, "");
    // Usability is checked before anything is drawn, so the refusal comes without a single draw.
    EXPECT_EQ(unusable.draws(), 0);

    // A thread would have bound a port and advertised.
    for (const auto& copy : harness.recorder.published())
        EXPECT_EQ(copy.state.port, 0);
    EXPECT_EQ(harness.advertisers->created(), 0);
}

TEST(TransferServerSession, DiscoveryTextsFollowTheAdvertiser)
{
    // The label in what is printed with a failed check to tell the rows apart. The error text is
    // handed over only when refuse is set.
    struct Case
    {
        const char* what;
        bool refuse;
        std::string error;
        const char* discovery;
        // A reason given by the advertiser reaches the user unchanged; a refusal without one is
        // replaced by the advice to connect by address.
        const char* hint;
        // A stop turns the text into "Discovery stopped" only if advertising had worked; after a
        // refusal "Discovery unavailable" stays.
        const char* afterStop;
    };
    const Case cases[] = {
        { "registered", false, "", "Advertising encrypted transfer", "", "Discovery stopped" },
        { "refused with a reason", true, "DNSServiceRegister failed: -65537", "Discovery unavailable", "DNSServiceRegister failed: -65537",
          "Discovery unavailable" },
        { "refused without a reason", true, "", "Discovery unavailable", "Use manual IP and port if this desktop is not listed.",
          "Discovery unavailable" },
    };

    for (const auto& c : cases)
    {
        // A new harness for each row keeps recorded copies and advertiser counts from carrying
        // over.
        test::TransferServerHarness harness;

        if (c.refuse)
            harness.advertisers->refuseWith(c.error);

        harness.server->startImportSession();
        // The running check keeps out copies from outside a session, whose discovery text may also
        // differ from the idle one.
        const auto advertised = harness.recorder.waitFor([](const State& state) { return state.discoveryText != "Discovery idle" && state.running; });
        ASSERT_TRUE(advertised) << c.what;
        EXPECT_EQ(advertised->discoveryText, c.discovery) << c.what;
        EXPECT_EQ(advertised->discoveryHint, c.hint) << c.what;

        harness.server->stopImportSession();
        EXPECT_EQ(harness.server->state().discoveryText, c.afterStop) << c.what;
        EXPECT_EQ(harness.advertisers->running(), 0) << c.what;
    }
}

TEST(TransferServerSession, WithoutADiscoveryDaemonThePhoneStillPairsByAddress)
{
    test::IsolatedDiscovery noDaemon;
    // The application's own advertiser.
    test::TransferServerHarness harness([](auto& options) { options.advertiserFactory = {}; });
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);

    const auto unavailable = harness.recorder.waitFor([](const State& state) { return state.discoveryText == "Discovery unavailable"; });
    ASSERT_TRUE(unavailable);
    // Only the prefix is compared, so the test does not depend on which error number follows it.
    EXPECT_EQ(unavailable->discoveryHint.rfind("DNSServiceRegister failed: ", 0), 0u) << unavailable->discoveryHint;

    test::TestPhone phone(listening.port);
    ASSERT_TRUE(phone.isConnected());
    EXPECT_EQ(phone.pair(listening.pairingCode), "");
    EXPECT_TRUE(harness.recorder.waitFor([](const State& state) { return state.secureText == "Secure connection established"; }));
}

// A stop must not wait for a server thread that is held elsewhere: it gives up after its
// 3,000 ms wait, and the thread ends later by itself, cleaning up on its way out.
TEST(TransferServerSession, StopDoesNotWaitForAServerThreadHeldInsideThePanelsListener)
{
    // The listener runs on both the test's thread and the session's, and uses this id to tell them
    // apart. Holding the test's own thread would block the very stop being measured.
    const auto testThread = std::this_thread::get_id();
    // exchange(false) returns the old value, so the first call to reach it sees true and is held,
    // and later ones see false and pass.
    std::atomic<bool> holdNext { true };
    std::atomic<bool> heldCallReturned { false };
    juce::WaitableEvent held;
    juce::WaitableEvent release;

    test::TransferServerHarness harness({}, [&](const State& state) {
        // The order matters: the exchange comes last, so calls from the test's thread or without a
        // port return early and do not use up the one hold.
        if (std::this_thread::get_id() == testThread || state.port == 0 || ! holdNext.exchange(false))
            return;

        held.signal();
        // The time limit keeps the session thread from being held forever if the test ends early
        // and never signals.
        release.wait(60'000);
        heldCallReturned = true;
    });

    harness.server->startImportSession();
    ASSERT_TRUE(held.wait(serverGuardMs));
    // Read while the thread is known to be held, so the baseline cannot move before the stop.
    const auto cleanupsBefore = harness.receiver->deletingCleanupCount();

    const auto begin = std::chrono::steady_clock::now();
    harness.server->stopImportSession();
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();

    // The listener call was still in progress when the stop returned.
    EXPECT_FALSE(heldCallReturned.load());
    // Against the stop's 3,000 ms wait, with room for a loaded machine; the thread stays
    // held until the test releases it, so only a stop that waited for it could take longer.
    EXPECT_LT(stopMs, 3'000 + 1'500);
    EXPECT_EQ(harness.server->state().statusText, "Server stopped");
    EXPECT_FALSE(harness.server->state().running);
    // The thread's transfer is not touched while the thread runs.
    EXPECT_EQ(harness.receiver->deletingCleanupCount(), cleanupsBefore);

    release.signal();
    // The remaining checks depend on the thread's own cleanup, so they may run only after it has
    // ended.
    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));
    EXPECT_TRUE(heldCallReturned.load());
    EXPECT_EQ(harness.receiver->deletingCleanupCount(), cleanupsBefore + 1);
    // Released after the stop, the thread registers nothing that outlives the session.
    EXPECT_EQ(harness.advertisers->running(), 0);
}

TEST(TransferServerSession, AListenerThatReadsTheStateDuringItsCallDoesNotBlock)
{
    // Stays null while the harness is being built, because the listener can be called before the
    // server pointer is known here; such calls skip the read.
    std::atomic<NolkProjectTransferServer*> target { nullptr };
    std::atomic<int> reads { 0 };
    test::TransferServerHarness harness({}, [&](const State&) {
        if (auto* server = target.load())
        {
            // A server that held a non-recursive state lock while calling its listener would block
            // itself at this point, and the waits below would not succeed.
            server->state();
            ++reads;
        }
    });
    target = harness.server.get();

    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);
    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode), "");
    ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.secureText == "Secure connection established"; }));
    harness.server->stopImportSession();

    EXPECT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));
    // Shows that the listener really did read the state repeatedly during the session; with no
    // reads the test would prove nothing.
    EXPECT_GT(reads.load(), 5);
}

} // namespace
} // namespace nolk::link
