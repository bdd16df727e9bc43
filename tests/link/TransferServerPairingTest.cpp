#include "link/NolkProjectTransferServer.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::serverGuardMs;
using State = NolkProjectTransferServerState;

NolkTransferManifest offeredManifest()
{
    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.projectName = "Groove";
    manifest.packageBytes = 4096;
    manifest.packageSha256 = std::string(64, 'a');
    return manifest;
}

TEST(TransferServerPairing, ConnectionTextsRunFromWaitingToTheImportQuestion)
{
    test::TransferServerHarness harness;
    const auto from = harness.recorder.count();
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);

    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode, "Pixel Phone"), "");
    ASSERT_TRUE(phone.sendRequest(NolkTransferFrameType::manifest, manifestToJson(offeredManifest())));
    const auto asking = harness.recorder.waitFor([](const State& state) { return state.awaitingDecision; });
    ASSERT_TRUE(asking);

    const std::vector<std::string> expected { "Waiting for app", "App connected", "Secure handshake started",
                                              "Secure connection established", "Waiting for import confirmation" };
    // Every start begins with a stop; the new session's texts follow it.
    const auto texts = harness.recorder.sequenceOf(&State::connectionText, from);
    const auto fresh = std::find(texts.begin(), texts.end(), expected.front());
    EXPECT_EQ(std::vector<std::string>(fresh, texts.end()), expected);
    EXPECT_EQ(asking->peerDeviceName, "Pixel Phone");
    EXPECT_EQ(asking->secureText, "Secure connection established");
    EXPECT_EQ(asking->pairingAttemptsLeft, 3);
}

// With the code never leaving the desktop, a phone learns at most one guess per handshake
// in which the desktop answered; three of them end the session for good.
TEST(TransferServerPairing, ThreeWrongCodesEndTheSessionAndAFourthPhoneNeverReachesTheHandshake)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);
    const auto wrong = test::wrongCode(listening.pairingCode);

    struct Expected
    {
        int attemptsLeft;
        const char* lastMessage;
    };
    const Expected attempts[] = {
        { 2, "socket-read-failed" },
        { 1, "socket-read-failed" },
        { 0, "Pairing attempts exceeded. Open a new import session." },
    };

    for (const auto& attempt : attempts)
    {
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        ASSERT_TRUE(phone.isConnected());
        ASSERT_TRUE(phone.sendHello(wrong));

        // The phone finds the desktop's proof wrong and hangs up without a clientAuth.
        juce::var clientAuth;
        std::string error;
        EXPECT_FALSE(phone.answerServerHello(clientAuth, error));
        EXPECT_EQ(error, "secure_invalid_server_proof");
        phone.close();

        const auto failed = harness.recorder.waitForIndex([](const State& state) { return state.connectionText == "Secure handshake failed"; }, from);
        ASSERT_TRUE(failed) << attempt.attemptsLeft;
        const auto state = harness.recorder.published()[*failed].state;
        EXPECT_EQ(state.pairingAttemptsLeft, attempt.attemptsLeft);
        EXPECT_EQ(state.lastMessage, attempt.lastMessage);
        EXPECT_EQ(state.pairingCode.empty(), attempt.attemptsLeft == 0);

        // The next phone comes once this one was dealt with.
        ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app" || ! state.running; }, *failed));
    }

    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));
    const auto ended = harness.server->state();
    EXPECT_FALSE(ended.running);
    EXPECT_EQ(ended.statusText, "Server stopped");
    EXPECT_EQ(ended.discoveryText, "Discovery stopped");

    // The right code, too late: nobody answers the hello.
    test::TestPhone fourth(listening.port);

    if (fourth.isConnected())
    {
        fourth.sendHello(listening.pairingCode, "Fourth Phone");
        juce::var serverHello;
        EXPECT_FALSE(fourth.readPlain(NolkTransferFrameType::serverHello, serverHello));
    }

    for (const auto& copy : harness.recorder.published())
        EXPECT_NE(copy.state.peerDeviceName, "Fourth Phone");
    EXPECT_EQ(harness.server->state().pairingAttemptsLeft, 0);
}

TEST(TransferServerPairing, AWrongClientProofIsRejectedAndCounted)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    test::TestPhone phone(listening.port);
    ASSERT_TRUE(phone.sendHello(listening.pairingCode));

    juce::var clientAuth;
    std::string error;
    ASSERT_TRUE(phone.answerServerHello(clientAuth, error)) << error;
    auto spoiled = juce::var(new juce::DynamicObject());
    spoiled.getDynamicObject()->setProperty("clientProof", juce::String::repeatedString("0", 64));
    ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::clientAuth, spoiled));

    juce::var refusal;
    ASSERT_TRUE(phone.readPlain(NolkTransferFrameType::secureError, refusal, &error)) << error;
    EXPECT_EQ(jsonStringProperty(refusal, "code", {}), "secure_invalid_client_proof");
    EXPECT_EQ(jsonStringProperty(refusal, "message", {}), "Pairing code rejected.");

    const auto failed = harness.recorder.waitFor([](const State& state) { return state.connectionText == "Secure handshake failed"; });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->pairingAttemptsLeft, 2);
    EXPECT_EQ(failed->lastMessage, "Pairing code rejected.");
    EXPECT_EQ(failed->pairingCode, listening.pairingCode);
}

TEST(TransferServerPairing, HellosRefusedBeforeAnyAnswerAreNotCounted)
{
    struct Case
    {
        const char* what;
        const char* key;
        juce::var value;
        const char* code;
    };
    const Case cases[] = {
        { "protocol 1", "protocol", 1, "secure_unsupported_crypto" },
        { "another role", "role", "android", "secure_unsupported_crypto" },
        { "a short nonce", "clientNonce", "AAAA", "secure_invalid_nonce" },
    };

    test::TransferServerHarness harness;
    const auto listening = harness.startListening();

    for (const auto& c : cases)
    {
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        NolkSecureSession client(NolkSecureRole::client);
        juce::var hello;
        std::string error;
        ASSERT_TRUE(client.beginClient("Phone", "1.0", "manual", listening.pairingCode, hello, error));
        hello.getDynamicObject()->setProperty(c.key, c.value);
        ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::clientHello, hello));

        juce::var refusal;
        ASSERT_TRUE(phone.readPlain(NolkTransferFrameType::secureError, refusal, &error)) << c.what << ": " << error;
        EXPECT_EQ(jsonStringProperty(refusal, "code", {}), c.code) << c.what;
        EXPECT_EQ(jsonStringProperty(refusal, "message", {}), "Secure transfer handshake failed.") << c.what;

        const auto failed = harness.recorder.waitForIndex([](const State& state) { return state.connectionText == "Secure handshake failed"; }, from);
        ASSERT_TRUE(failed) << c.what;
        const auto state = harness.recorder.published()[*failed].state;
        EXPECT_EQ(state.lastMessage, c.code) << c.what;
        EXPECT_EQ(state.pairingAttemptsLeft, 3) << c.what;
        ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app"; }, *failed)) << c.what;
    }
}

TEST(TransferServerPairing, AFirstRequestOtherThanAnOfferIsRefused)
{
    struct Case
    {
        const char* what;
        NolkTransferFrameType type;
        std::vector<std::uint8_t> payload;
        const char* code;
        const char* message;
    };
    const auto emptyObject = jsonPayload(juce::var(new juce::DynamicObject()));
    const Case cases[] = {
        { "a chunk", NolkTransferFrameType::chunk, emptyObject, "unexpected_frame", "Expected transfer prepare." },
        { "a commit", NolkTransferFrameType::commit, emptyObject, "unexpected_frame", "Expected transfer prepare." },
        { "an offer that is no JSON", NolkTransferFrameType::manifest, { 0x01, 0x02, 0x03 }, "invalid_json", "Invalid transfer request." },
    };

    test::TransferServerHarness harness;
    const auto listening = harness.startListening();

    for (const auto& c : cases)
    {
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        ASSERT_EQ(phone.pair(listening.pairingCode), "") << c.what;
        ASSERT_TRUE(phone.sendRequestBytes(c.type, c.payload)) << c.what;

        juce::var refusal;
        std::string error;
        ASSERT_TRUE(phone.readSecure(NolkTransferFrameType::error, refusal, &error)) << c.what << ": " << error;
        EXPECT_EQ(jsonStringProperty(refusal, "code", {}), c.code) << c.what;
        EXPECT_EQ(jsonStringProperty(refusal, "message", {}), c.message) << c.what;

        const auto failed = harness.recorder.waitForIndex([](const State& state) { return state.connectionText == "Import failed"; }, from);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(harness.recorder.published()[*failed].state.lastMessage, c.message) << c.what;

        // The session goes on with the same code.
        const auto waiting = harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app"; }, *failed);
        ASSERT_TRUE(waiting) << c.what;
        EXPECT_EQ(waiting->statusText, "Secure server ready") << c.what;
        EXPECT_EQ(waiting->pairingCode, listening.pairingCode) << c.what;
    }

    EXPECT_TRUE(harness.receiver->recorded().empty());
}

TEST(TransferServerPairing, APlainFrameAfterPairingEndsTheSession)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode), "");

    ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::transferPrepare, manifestToJson(offeredManifest())));
    EXPECT_TRUE(phone.seesConnectionClosed());
    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));

    const auto ended = harness.server->state();
    EXPECT_EQ(ended.lastMessage, "secure_plaintext_after_ready");
    EXPECT_EQ(ended.pairingCode, "");
    EXPECT_FALSE(ended.running);
    EXPECT_TRUE(harness.receiver->recorded().empty());
}

} // namespace
} // namespace nolk::link
