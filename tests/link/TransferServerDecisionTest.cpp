/*
 * Checks what the import server does with a project offer once a phone has paired: ask, wait for
 * an answer, then tell the phone and the receiver. Most tests go through OfferFixture, which
 * starts the server, pairs and sends a manifest; the test then answers, stays silent or stops the
 * session. Results are read from three sides: the decision frame at the phone, the recorded state
 * copies and the receiver's call log. The session runs on its own thread, so tests wait for a
 * state, frame or call before they assert on it.
 */
#include "link/NolkProjectTransferServer.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"

#include <gtest/gtest.h>

#include <regex>

namespace nolk::link
{
namespace
{
using test::serverGuardMs;
using State = NolkProjectTransferServerState;

// The id is a parameter so that a test can offer an empty one. The hash only has the right length,
// 64 hex digits for 32 bytes; no package is sent in these tests.
NolkTransferManifest offeredManifest(const std::string& transferId = "transfer-7")
{
    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferId = transferId;
    manifest.projectName = "Groove";
    manifest.packageBytes = 123'456;
    manifest.packageSha256 = std::string(64, 'b');
    return manifest;
}

// An import server whose phone has paired and offered a project without resume.
struct OfferFixture
{
    explicit OfferFixture(const test::TransferServerHarness::Options& adjust = {}, const NolkTransferManifest& manifest = offeredManifest())
        : harness(adjust), listening(harness.startListening()), phone(listening.port)
    {
        // pair() gives an empty string on success, and the offer is sent only then. ADD_FAILURE
        // records the failure without leaving the constructor, so the test body still runs.
        if (phone.pair(listening.pairingCode) != "" || ! phone.sendRequest(NolkTransferFrameType::manifest, manifestToJson(manifest)))
            ADD_FAILURE() << "the phone could not offer";
    }

    std::optional<State> waitForQuestion()
    {
        // Searches the recorded copies, so a question that is already over is still found; empty
        // if none came.
        return harness.recorder.waitFor([](const State& state) { return state.awaitingDecision; });
    }

    // The decision frame the phone receives.
    juce::var readDecision()
    {
        juce::var decision;
        std::string error;
        EXPECT_TRUE(phone.readSecure(NolkTransferFrameType::decision, decision, &error)) << error;
        return decision;
    }

    // The order of these three matters: listening needs the harness, and phone needs the port in
    // listening. Destruction runs backwards, so the phone goes before the server.
    test::TransferServerHarness harness;
    State listening;
    test::TestPhone phone;
};

// The harness applies this before it creates the server, so the limit holds from the first session
// on.
test::TransferServerHarness::Options decisionWithin(int milliseconds)
{
    return [milliseconds](auto& options) { options.timeLimits.decisionMs = milliseconds; };
}

TEST(TransferServerDecision, ImportAcceptsTheOfferAndHandsItToTheReceiver)
{
    OfferFixture offer;
    const auto asking = offer.waitForQuestion();
    ASSERT_TRUE(asking);
    EXPECT_EQ(asking->connectionText, "Waiting for import confirmation");
    EXPECT_EQ(asking->statusText, "Receiving encrypted manifest");
    EXPECT_EQ(asking->totalBytes, 123'456u);
    EXPECT_EQ(asking->transferId, "transfer-7");
    EXPECT_EQ(asking->manifest.projectName, "Groove");

    offer.harness.server->acceptImport();
    const auto decision = offer.readDecision();
    // The default is the opposite of what is expected, so a decision without the property fails
    // the test too.
    EXPECT_EQ(jsonBoolProperty(decision, "accepted", false), true);
    EXPECT_EQ(findJsonProperty(decision, "reason"), nullptr);

    // The phone can read the decision before the session thread has called the receiver, hence the
    // wait.
    const auto calls = offer.harness.receiver->waitForCalls(1, serverGuardMs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "receive");
    EXPECT_EQ(calls[0].manifest.projectName, "Groove");
    EXPECT_EQ(calls[0].manifest.transferId, "transfer-7");
    EXPECT_FALSE(calls[0].resumable);
    EXPECT_EQ(calls[0].startOffset, 0u);
    EXPECT_FALSE(offer.harness.server->state().awaitingDecision);
}

TEST(TransferServerDecision, AnOfferWithoutTransferIdGetsOne)
{
    OfferFixture offer({}, offeredManifest(""));
    const auto asking = offer.waitForQuestion();
    ASSERT_TRUE(asking);
    // 36 characters fit a UUID in text form: 32 lowercase hex digits and 4 hyphens. The id must
    // also be written back into the manifest, which the next check covers.
    EXPECT_TRUE(std::regex_match(asking->transferId, std::regex("[0-9a-f-]{36}"))) << asking->transferId;
    EXPECT_EQ(asking->manifest.transferId, asking->transferId);
}

// Once the session has ended, every line of the panel says so: the connection does not
// still wait for a confirmation the server no longer asks for.
TEST(TransferServerDecision, RejectRefusesTheOfferAndEndsTheSession)
{
    OfferFixture offer;
    ASSERT_TRUE(offer.waitForQuestion());

    offer.harness.server->rejectImport();
    const auto decision = offer.readDecision();
    EXPECT_EQ(jsonBoolProperty(decision, "accepted", true), false);
    EXPECT_EQ(jsonStringProperty(decision, "reason", {}), "user_rejected");

    // The decision frame reaches the phone before the session has wound up, so the final state is
    // read only after the thread has ended.
    ASSERT_TRUE(offer.harness.server->waitForSessionThreadToEnd(serverGuardMs));
    const auto ended = offer.harness.server->state();
    EXPECT_EQ(ended.pairingCode, "");
    EXPECT_EQ(ended.statusText, "Server stopped");
    EXPECT_EQ(ended.connectionText, "Import rejected");
    EXPECT_FALSE(ended.running);
    EXPECT_FALSE(ended.awaitingDecision);
    EXPECT_TRUE(offer.harness.receiver->recorded().empty());
}

TEST(TransferServerDecision, NoAnswerInTimeCancelsTheOfferAndTheSessionGoesOn)
{
    OfferFixture offer(decisionWithin(50));

    // With a limit of 50 ms the question may be over before the test looks, so the frame is read
    // first and the question is then found in the record.
    const auto decision = offer.readDecision();
    EXPECT_EQ(jsonBoolProperty(decision, "accepted", true), false);
    EXPECT_EQ(jsonStringProperty(decision, "reason", {}), "user_cancelled");

    const auto asked = offer.harness.recorder.waitForIndex([](const State& state) { return state.awaitingDecision; });
    ASSERT_TRUE(asked);
    // The search starts at the question because "Waiting for app" was already shown before the
    // phone connected.
    const auto waiting = offer.harness.recorder.waitFor(
        [](const State& state) { return state.connectionText == "Waiting for app" && state.statusText == "Secure server ready"; }, *asked);
    ASSERT_TRUE(waiting);
    const auto state = offer.harness.server->state();
    EXPECT_FALSE(state.awaitingDecision);
    EXPECT_EQ(state.pairingCode, offer.listening.pairingCode);
    EXPECT_TRUE(offer.harness.receiver->recorded().empty());
}

// A click that arrives when no offer waits (late on an earlier one) must not decide the next.
TEST(TransferServerDecision, AnAnswerGivenBeforeTheOfferDoesNotDecideIt)
{
    // Built without OfferFixture, whose constructor would have sent the offer before the early
    // click could be made.
    test::TransferServerHarness harness(decisionWithin(200));
    const auto listening = harness.startListening();
    harness.server->acceptImport();

    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode), "");
    ASSERT_TRUE(phone.sendRequest(NolkTransferFrameType::manifest, manifestToJson(offeredManifest())));

    juce::var decision;
    std::string error;
    ASSERT_TRUE(phone.readSecure(NolkTransferFrameType::decision, decision, &error)) << error;
    // Had the early click been kept, the decision would be an acceptance and carry no reason; this
    // one ran into the 200 ms limit.
    EXPECT_EQ(jsonStringProperty(decision, "reason", {}), "user_cancelled");
    EXPECT_TRUE(harness.receiver->recorded().empty());
}

TEST(TransferServerDecision, StopDuringTheQuestionEndsItAtOnceAndSendsNothing)
{
    OfferFixture offer;
    ASSERT_TRUE(offer.waitForQuestion());

    offer.harness.server->stopImportSession();

    // The thread ended within the stop's wait, not after it.
    EXPECT_TRUE(offer.harness.server->waitForSessionThreadToEnd(0));
    EXPECT_TRUE(offer.phone.seesConnectionClosed());
    const auto stopped = offer.harness.server->state();
    EXPECT_FALSE(stopped.awaitingDecision);
    EXPECT_EQ(stopped.statusText, "Server stopped");
    EXPECT_TRUE(offer.harness.receiver->recorded().empty());
}

TEST(TransferServerDecision, ResumableRequestsGoToTheReceiverWithoutAQuestion)
{
    struct Case
    {
        NolkTransferFrameType type;
        const char* call;
    };
    const Case cases[] = {
        { NolkTransferFrameType::transferPrepare, "prepare" },
        { NolkTransferFrameType::resumeRequest, "resume" },
    };

    for (const auto& c : cases)
    {
        // A fresh harness for each type keeps the call log and the recorded states to that one
        // request.
        test::TransferServerHarness harness;
        const auto listening = harness.startListening();
        test::TestPhone phone(listening.port);
        ASSERT_EQ(phone.pair(listening.pairingCode), "");
        ASSERT_TRUE(phone.sendRequest(c.type, manifestToJson(offeredManifest())));

        const auto calls = harness.receiver->waitForCalls(1, serverGuardMs);
        ASSERT_EQ(calls.size(), 1u) << c.call;
        EXPECT_EQ(calls[0].what, c.call);
        EXPECT_EQ(jsonStringProperty(calls[0].request, "transferId", {}), "transfer-7");

        // Looks at every copy, since a question shown only briefly would be missing from the
        // latest state.
        for (const auto& copy : harness.recorder.published())
            EXPECT_FALSE(copy.state.awaitingDecision) << c.call;
    }
}

} // namespace
} // namespace nolk::link
