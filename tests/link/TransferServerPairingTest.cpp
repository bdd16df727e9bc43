/*
 * Drives the import server through pairing and the first request after it, with good phones and
 * with ones that send wrong codes, spoiled proofs, altered hellos or broken frames. Each test
 * compares what the phone gets back with what the panel's state shows, and checks whether the
 * attempt was counted and whether the session goes on. States pass quickly on the session thread,
 * so tests search the recorder's copies. Where several phones use one session, a test notes the
 * recorder's count first and searches from there, or it would find an earlier phone's state.
 */
#include "link/NolkProjectTransferServer.h"
#include "link/NolkTransferFrame.h"
#include "link/NolkTransferUtilities.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace nolk::link
{
namespace
{
using test::serverGuardMs;
using State = NolkProjectTransferServerState;

// An offer that is well formed but carries no transfer id. The refusal tests send it in forms the
// server must not act on, so that only the form can be the cause.
NolkTransferManifest manifestAfterPairing()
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
    // Taken before the start, so that the sequence read below misses none of the new session's
    // texts.
    const auto from = harness.recorder.count();
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);

    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode, "Pixel Phone"), "");
    ASSERT_TRUE(phone.sendRequest(NolkTransferFrameType::manifest, manifestToJson(manifestAfterPairing())));
    const auto asking = harness.recorder.waitFor([](const State& state) { return state.awaitingDecision; });
    ASSERT_TRUE(asking);

    const std::vector<std::string> expected { "Waiting for app", "App connected", "Secure handshake started",
                                              "Secure connection established", "Waiting for import confirmation" };
    // Every start begins with a stop; the new session's texts follow it.
    const auto texts = harness.recorder.sequenceOf(&State::connectionText, from);
    // Drops whatever the opening stop published. If "Waiting for app" never came, the iterator is
    // the end, the copied list is empty and the comparison fails cleanly.
    const auto fresh = std::find(texts.begin(), texts.end(), expected.front());
    EXPECT_EQ(std::vector<std::string>(fresh, texts.end()), expected);
    EXPECT_EQ(asking->peerDeviceName, "Pixel Phone");
    EXPECT_EQ(asking->secureText, "Secure connection established");
    // A pairing that succeeds uses up none of the three attempts.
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

    // The panel says what happened; the code behind it is kept for the log.
    struct Expected
    {
        int attemptsLeft;
        const char* lastMessage;
    };
    // One row per wrong guess, in order. The wording changes with the count: "2 attempts", "1
    // attempt", and at 0 a request to open a new session.
    const Expected attempts[] = {
        { 2, "The code did not match. 2 attempts left." },
        { 1, "The code did not match. 1 attempt left." },
        { 0, "Pairing attempts exceeded. Open a new import session." },
    };

    for (const auto& attempt : attempts)
    {
        // Without this mark the second and third rounds would find the first round's "Secure
        // handshake failed" and compare the wrong count.
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        ASSERT_TRUE(phone.isConnected());
        ASSERT_TRUE(phone.sendHello(wrong));

        // The phone finds the desktop's proof wrong and hangs up without a clientAuth.
        juce::var clientAuth;
        std::string error;
        EXPECT_FALSE(phone.answerServerHello(clientAuth, error));
        EXPECT_EQ(error, "secure_invalid_server_proof");
        // All the desktop sees of the wrong guess is this hang-up, which is why the code checked
        // below is a failed read. It still has to count, or a phone could guess without end by
        // closing early.
        phone.close();

        const auto failed = harness.recorder.waitForIndex([](const State& state) { return state.connectionText == "Secure handshake failed"; }, from);
        ASSERT_TRUE(failed) << attempt.attemptsLeft;
        // Read from the record by index, because the server may have moved on to waiting for the
        // next phone by now.
        const auto state = harness.recorder.published()[*failed].state;
        EXPECT_EQ(state.pairingAttemptsLeft, attempt.attemptsLeft);
        EXPECT_EQ(state.lastMessage, attempt.lastMessage);
        EXPECT_EQ(state.lastCode, "socket-read-failed");
        // The code stays on the panel while attempts are left and is cleared with the last one.
        EXPECT_EQ(state.pairingCode.empty(), attempt.attemptsLeft == 0);

        // The next phone comes once this one was dealt with.
        ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app" || ! state.running; }, *failed));
    }

    // The last failure is published before the session has finished closing, so the end state is
    // read after the thread is gone.
    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));
    const auto ended = harness.server->state();
    EXPECT_FALSE(ended.running);
    EXPECT_EQ(ended.statusText, "Server stopped");
    EXPECT_EQ(ended.discoveryText, "Discovery stopped");

    // The right code, too late: nobody answers the hello.
    test::TestPhone fourth(listening.port);

    // Either outcome is fine here: the port no longer accepts a connection, or it accepts one and
    // no serverHello follows. The result of sending the hello is ignored for the same reason.
    if (fourth.isConnected())
    {
        fourth.sendHello(listening.pairingCode, "Fourth Phone");
        juce::var serverHello;
        EXPECT_FALSE(fourth.readPlain(NolkTransferFrameType::serverHello, serverHello));
    }

    // The name in a hello is shown once the desktop handles it, so its absence from every copy
    // shows that this hello was not processed.
    for (const auto& copy : harness.recorder.published())
        EXPECT_NE(copy.state.peerDeviceName, "Fourth Phone");
    EXPECT_EQ(harness.server->state().pairingAttemptsLeft, 0);
}

// Here the phone knows the right code and accepts the desktop's proof, then sends a false proof of
// its own. This covers the desktop's own check, where the test above covers a phone that hangs up.
TEST(TransferServerPairing, AWrongClientProofIsRejectedAndCounted)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    test::TestPhone phone(listening.port);
    ASSERT_TRUE(phone.sendHello(listening.pairingCode));

    juce::var clientAuth;
    std::string error;
    ASSERT_TRUE(phone.answerServerHello(clientAuth, error)) << error;
    // Replaces the clientAuth just computed. The 64 zeros have the length of a 32-byte proof in
    // hex, so the value is wrong and not merely too short.
    auto spoiled = juce::var(new juce::DynamicObject());
    spoiled.getDynamicObject()->setProperty("clientProof", juce::String::repeatedString("0", 64));
    ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::clientAuth, spoiled));

    juce::var refusal;
    // The refusal comes as a plain frame, since no secure connection was established. It does not
    // tell the phone how many attempts are left; only the panel shows that.
    ASSERT_TRUE(phone.readPlain(NolkTransferFrameType::secureError, refusal, &error)) << error;
    EXPECT_EQ(jsonStringProperty(refusal, "code", {}), "secure_invalid_client_proof");
    EXPECT_EQ(jsonStringProperty(refusal, "message", {}), "Pairing code rejected.");

    const auto failed = harness.recorder.waitFor([](const State& state) { return state.connectionText == "Secure handshake failed"; });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->pairingAttemptsLeft, 2);
    EXPECT_EQ(failed->lastMessage, "The code did not match. 2 attempts left.");
    EXPECT_EQ(failed->lastCode, "secure_invalid_client_proof");
    EXPECT_EQ(failed->pairingCode, listening.pairingCode);
}

// A hello refused at once gets no proof from the desktop, so the phone has learned nothing about
// the code and no attempt may be lost.
TEST(TransferServerPairing, HellosRefusedBeforeAnyAnswerAreNotCounted)
{
    struct Case
    {
        const char* what;
        const char* key;
        juce::var value;
        const char* code;
        const char* message;
    };
    // Each row overwrites one field of a valid hello. "AAAA", for instance, is valid base64 but
    // decodes to only 3 bytes, so it is the nonce's length that is refused.
    const Case cases[] = {
        { "protocol 1", "protocol", 1, "secure_unsupported_crypto",
          "The app and this desktop do not speak the same secure protocol. Update the app." },
        { "another role", "role", "android", "secure_unsupported_crypto",
          "The app and this desktop do not speak the same secure protocol. Update the app." },
        { "a short nonce", "clientNonce", "AAAA", "secure_invalid_nonce", "The app's connection request was invalid." },
        // The identity element is a valid encoding but no share: its K would be the
        // desktop's blinding alone.
        { "the identity as its share", "clientEphemeralPublicKey", juce::String(base64FromBytes(std::array<std::uint8_t, 32> {}.data(), 32)),
          "secure_invalid_key", "The secure connection could not be set up." },
    };

    // One session serves all rows, so a single refusal counted by mistake would show as fewer than
    // 3 attempts in every later row.
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();

    for (const auto& c : cases)
    {
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        // The hello is made with a client session directly, because it has to be altered between
        // being built and being sent. Everything but the one field stays valid.
        NolkSecureSession client(NolkSecureRole::client);
        juce::var hello;
        std::string error;
        ASSERT_TRUE(client.beginClient("Phone", "1.0", "manual", listening.pairingCode, hello, error));
        hello.getDynamicObject()->setProperty(c.key, c.value);
        ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::clientHello, hello));

        juce::var refusal;
        ASSERT_TRUE(phone.readPlain(NolkTransferFrameType::secureError, refusal, &error)) << c.what << ": " << error;
        // The phone gets the exact code but the same general message in every row; the words that
        // explain the case appear only on the panel.
        EXPECT_EQ(jsonStringProperty(refusal, "code", {}), c.code) << c.what;
        EXPECT_EQ(jsonStringProperty(refusal, "message", {}), "Secure transfer handshake failed.") << c.what;

        const auto failed = harness.recorder.waitForIndex([](const State& state) { return state.connectionText == "Secure handshake failed"; }, from);
        ASSERT_TRUE(failed) << c.what;
        const auto state = harness.recorder.published()[*failed].state;
        EXPECT_EQ(state.lastMessage, c.message) << c.what;
        EXPECT_EQ(state.lastCode, c.code) << c.what;
        EXPECT_EQ(state.pairingAttemptsLeft, 3) << c.what;
        // Waits from this row's failure on, so the next phone connects only when the server is
        // ready for it.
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
    // The first two rows carry valid JSON, so only the frame type can be wrong. The third has the
    // right type and a payload that does not parse.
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
        // Sent as raw bytes, because the last row's payload cannot be expressed as JSON.
        ASSERT_TRUE(phone.sendRequestBytes(c.type, c.payload)) << c.what;

        juce::var refusal;
        std::string error;
        // Pairing has succeeded by now, so this error arrives through the encrypted connection,
        // unlike the plain secureError of a failed handshake.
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

// Once paired, a request outside the encryption must not be acted on, even if its type and content
// would be valid inside it. The session ends and its code is cleared, so a new one is needed.
TEST(TransferServerPairing, APlainFrameAfterPairingEndsTheSession)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    test::TestPhone phone(listening.port);
    ASSERT_EQ(phone.pair(listening.pairingCode), "");

    ASSERT_TRUE(phone.sendPlain(NolkTransferFrameType::transferPrepare, manifestToJson(manifestAfterPairing())));
    EXPECT_TRUE(phone.seesConnectionClosed());
    ASSERT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs));

    const auto ended = harness.server->state();
    EXPECT_EQ(ended.lastMessage, "The secure connection was broken. Open a new import session.");
    EXPECT_EQ(ended.lastCode, "secure_plaintext_after_ready");
    EXPECT_EQ(ended.pairingCode, "");
    EXPECT_FALSE(ended.running);
    EXPECT_TRUE(harness.receiver->recorded().empty());
}

// After pairing, a frame that was altered, cut short or is no frame at all ends the
// connection; the panel says so in words and keeps the code for the log. A failure of the
// secure layer ends the session too.
TEST(TransferServerPairing, SpoiledFramesAfterPairingAreReportedInWords)
{
    struct Case
    {
        const char* what;
        // A function and not a fixed byte list, because a sealed frame can only be made by a phone
        // that has already paired.
        std::function<std::vector<std::uint8_t>(test::TestPhone&)> bytes;
        const char* code;
        const char* message;
        bool sessionEnds;
    };
    const auto envelope = [](std::vector<std::uint8_t> payload) {
        // The header is encoded before it is inserted, while payload.size() is still the length of
        // the payload alone. The frame therefore reads correctly and the failure comes from the
        // secure layer.
        const auto header = encodeFrameHeader(static_cast<std::uint32_t>(NolkTransferFrameType::encrypted), payload.size());
        payload.insert(payload.begin(), header.begin(), header.end());
        return payload;
    };
    // The first two rows break the secure layer and end the session. The last fails earlier, at
    // the frame header, and leaves the session open.
    const Case cases[] = {
        { "a flipped bit",
          [](test::TestPhone& phone) {
              auto sealed = phone.sealFrame(NolkTransferFrameType::manifest, jsonPayload(manifestToJson(manifestAfterPairing())));
              // Flips the lowest bit of the middle byte, well past the header, so the frame is
              // still read whole and fails only when it is decrypted.
              sealed[sealed.size() / 2] ^= 0x01;
              return sealed;
          },
          "secure_decrypt_failed", "The secure connection was broken. Open a new import session.", true },
        { "an envelope cut to 24 bytes", [&](test::TestPhone&) { return envelope(std::vector<std::uint8_t>(24, 0x01)); },
          "secure_frame_too_large", "The secure connection was broken. Open a new import session.", true },
        { "no frame header", [](test::TestPhone&) { return std::vector<std::uint8_t>(12, 0x00); }, "invalid-frame-header",
          "The app sent a message this desktop cannot read.", false },
    };

    for (const auto& c : cases)
    {
        // Each row has its own harness, since a row that ends its session would leave none for the
        // next.
        test::TransferServerHarness harness;
        const auto listening = harness.startListening();
        test::TestPhone phone(listening.port);
        ASSERT_EQ(phone.pair(listening.pairingCode), "") << c.what;
        ASSERT_TRUE(phone.sendRaw(c.bytes(phone))) << c.what;

        const auto failed = harness.recorder.waitFor([](const State& state) { return state.connectionText == "Import failed"; });
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->lastMessage, c.message) << c.what;
        EXPECT_EQ(failed->lastCode, c.code) << c.what;
        EXPECT_TRUE(phone.seesConnectionClosed()) << c.what;

        if (c.sessionEnds)
            EXPECT_TRUE(harness.server->waitForSessionThreadToEnd(serverGuardMs)) << c.what;
        else
            EXPECT_TRUE(harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app"; })) << c.what;
    }
}

// A phone names itself before it has proved the code: whatever it sends, the panel shows a
// name of one line and bounded length.
TEST(TransferServerPairing, TheDeviceNameIsShownCappedAndWithoutControlCharacters)
{
    struct Case
    {
        std::string sent;
        std::string shown;
    };
    // In the first row the newline and escape leave one space, as do the tab and the space after
    // it. The second is cut from 500 to 64 characters. The third starts with U+202E, which
    // reverses the direction of text; its literal is split because the "e" of "enohP" would
    // otherwise be read as part of the hex escape. A name with nothing visible becomes "App".
    const Case cases[] = {
        { "Pixel\n\x1b[2J\rPhone\t 8", "Pixel [2J Phone 8" },
        { std::string(500, 'A'), std::string(64, 'A') },
        { "\xe2\x80\xae" "enohP\x07", "enohP" },
        { " \n\t ", "App" },
    };

    test::TransferServerHarness harness;
    const auto listening = harness.startListening();

    for (const auto& c : cases)
    {
        const auto from = harness.recorder.count();
        test::TestPhone phone(listening.port);
        // All names pair with the same code in one session: a successful pairing does not use the
        // code up.
        ASSERT_EQ(phone.pair(listening.pairingCode, c.sent), "");
        const auto paired = harness.recorder.waitFor([](const State& state) { return state.connectionText == "Secure connection established"; }, from);
        ASSERT_TRUE(paired);
        EXPECT_EQ(paired->peerDeviceName, c.shown);
        // Hanging up without an offer frees the server for the next phone.
        phone.close();
        ASSERT_TRUE(harness.recorder.waitFor([](const State& state) { return state.connectionText == "Waiting for app"; }, from));
    }
}

} // namespace
} // namespace nolk::link
