/*
 * Tests the four handshake steps of NolkSecureSession, mostly by calling them directly and passing
 * on messages that were changed on the way. The successful path comes first; the rest pin which
 * error code each bad input gives, that a refused step leaves its output void where that is
 * checked, and that the session does not become ready. Two tests at the end cover traffic before
 * the handshake and the plain error report. Since a session carries state from step to step, the
 * tables of bad messages use a new session for each case.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/ScriptedRandomSource.h"
#include "tests/link/SecureHandshakeDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::link
{
namespace
{
using test::guardTimeoutMs;

// The message must hold an object. The clone is needed because copies of a juce::var share one
// DynamicObject, so editing a plain copy would also change the message that the following cases
// start from.
juce::var edited(const juce::var& message, const std::function<void(juce::DynamicObject&)>& edit)
{
    auto copy = message.clone();
    edit(*copy.getDynamicObject());
    return copy;
}

// One way to spoil a handshake message, and the code it must fail with.
struct MessageEdit
{
    // Names the case in failure output; it plays no part in the check.
    const char* what;
    std::function<void(juce::DynamicObject&)> edit;
    const char* code;
};

// Base64 of 32 bytes that decode to no ristretto255 element.
juce::String notAGroupElement()
{
    // The length is right, so decoding succeeds and the refusal has to come from the group check.
    // As a number, 32 bytes of 0xff exceed the field's prime, and ristretto255 accepts only
    // reduced encodings.
    std::array<std::uint8_t, 32> bytes {};
    bytes.fill(0xff);
    return base64FromBytes(bytes.data(), bytes.size());
}

// With n = 31 the text is valid base64 but one byte short of a nonce, which tests the length check
// apart from the decoding.
juce::String base64OfZeros(std::size_t n)
{
    const std::vector<std::uint8_t> bytes(n);
    return base64FromBytes(bytes.data(), bytes.size());
}

// Besides returning the hello, this leaves `phone` waiting for the desktop's answer, so some tests
// call it for that state alone. The default code matches the "123456" that the tests here give to
// the desktop.
juce::var makeHello(NolkSecureSession& phone, const std::string& code = "123456")
{
    juce::var hello;
    std::string error;
    EXPECT_TRUE(phone.beginClient("Phone", "1.0", "manual", code, hello, error)) << error;
    return hello;
}

// gtest builds a new fixture for each test, so each one starts with unused sessions and empty
// sockets.
class SecureSessionHandshakeTest : public ::testing::Test
{
protected:
    test::LinkSocketPair pair;
    NolkSecureSession phone { NolkSecureRole::client };
    NolkSecureSession desktop { NolkSecureRole::server };
    std::atomic<bool> cancel { false };
    std::string error;
};

TEST_F(SecureSessionHandshakeTest, SameCodeProvesBothSidesAndGivesEqualKeys)
{
    // The leading zeros matter: the code is handled as text, not as the number 4711.
    const auto record = test::runHandshake(pair, phone, desktop, "004711", "004711", "session-7");
    ASSERT_EQ(record.phoneError, "");
    ASSERT_EQ(record.desktopError, "");
    EXPECT_TRUE(phone.isReady());
    EXPECT_TRUE(desktop.isReady());
    EXPECT_EQ(phone.sessionId(), "session-7");
    EXPECT_EQ(record.hello["supportedCrypto"][0].toString(), "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1");
    EXPECT_EQ(record.serverHello["selectedCrypto"].toString(), "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1");
    // 64 hex digits are a 32-byte proof.
    EXPECT_EQ(record.serverHello["serverProof"].toString().length(), 64);
    EXPECT_TRUE(static_cast<bool>(record.serverAuth["ok"]));

    // Equal keys: a frame each way opens.
    const std::vector<std::uint8_t> hello { 'h', 'i' };
    NolkTransferFrame frame;
    // Writing and then reading on one thread works because a frame this small fits in the socket's
    // buffer.
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, hello, cancel, error)) << error;
    ASSERT_TRUE(desktop.readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_EQ(frame.payload, hello);
    ASSERT_TRUE(desktop.writeFrame(*pair.desktop, NolkTransferFrameType::transferPrepareResult, hello, cancel, error)) << error;
    ASSERT_TRUE(phone.readFrame(pair.phone, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_EQ(frame.payload, hello);
}

TEST_F(SecureSessionHandshakeTest, OtherCodeFailsAtThePhoneWithoutAnAuth)
{
    // The codes differ in the last digit only. The phone is the first to check a proof, so it is
    // the side that notices.
    const auto record = test::runHandshake(pair, phone, desktop, "123456", "123457");
    EXPECT_EQ(record.phoneError, "secure_invalid_server_proof");
    EXPECT_TRUE(record.clientAuth.isVoid());
    EXPECT_FALSE(phone.isReady());
    EXPECT_FALSE(desktop.isReady());

    // A desktop given some proof anyway refuses it.
    juce::var reply;
    // This desktop did accept a hello and has keys, so the refusal is about the proof's value. The
    // text is well formed, 64 hex digits, and gets past any check of its shape.
    const auto forged = edited(juce::var(new juce::DynamicObject()), [](auto& o) { o.setProperty("clientProof", juce::String::repeatedString("0", 64)); });
    EXPECT_FALSE(desktop.finishServerAuth(forged, reply, error));
    EXPECT_EQ(error, "secure_invalid_client_proof");
}

TEST_F(SecureSessionHandshakeTest, CodesThatAreNotSixDigitsFailBeforeAnythingIsMade)
{
    // One digit too few, one too many, and a letter in a text of the right length.
    for (const char* code : { "12345", "1234567", "12a456" })
    {
        test::ScriptedRandomSource phoneRandom;
        NolkSecureSession client(NolkSecureRole::client, phoneRandom);
        juce::var hello;
        EXPECT_FALSE(client.beginClient("Phone", "1.0", "manual", code, hello, error));
        EXPECT_EQ(error, "secure_invalid_key") << code;
        EXPECT_TRUE(hello.isVoid());
        // No draws means that the code is checked before any nonce or secret is made.
        EXPECT_EQ(phoneRandom.draws(), 0);

        // The hello comes from a phone with a valid code, which leaves the desktop's own code as
        // the only thing wrong.
        NolkSecureSession helloMaker(NolkSecureRole::client);
        const auto validHello = makeHello(helloMaker);
        test::ScriptedRandomSource desktopRandom;
        NolkSecureSession server(NolkSecureRole::server, desktopRandom);
        juce::var serverHello;
        EXPECT_FALSE(server.acceptClientHello(validHello, "s", "Desk", code, serverHello, error));
        EXPECT_EQ(error, "secure_invalid_key") << code;
        EXPECT_TRUE(serverHello.isVoid());
        EXPECT_EQ(desktopRandom.draws(), 0);
    }
}

TEST_F(SecureSessionHandshakeTest, DesktopRefusesHellosItCannotUse)
{
    const auto hello = makeHello(phone);

    // The suite must be offered in a list, even if it is the only one. A key that does not decode
    // to 32 bytes gives the nonce error, while one that decodes but is no group element gives
    // secure_invalid_key. The 44 characters of "!" have the length of 32 bytes in base64, so only
    // the alphabet is wrong.
    const MessageEdit cases[] = {
        { "suite as a text", [](auto& o) { o.setProperty("supportedCrypto", "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1"); }, "secure_unsupported_crypto" },
        { "only the old suite", [](auto& o) { juce::Array<juce::var> s; s.add("x25519-hkdf-sha256-chacha20poly1305-v1"); o.setProperty("supportedCrypto", s); }, "secure_unsupported_crypto" },
        { "protocol 1", [](auto& o) { o.setProperty("protocol", 1); }, "secure_unsupported_crypto" },
        { "no protocol", [](auto& o) { o.removeProperty("protocol"); }, "secure_unsupported_crypto" },
        { "role android", [](auto& o) { o.setProperty("role", "android"); }, "secure_unsupported_crypto" },
        { "short nonce", [](auto& o) { o.setProperty("clientNonce", base64OfZeros(31)); }, "secure_invalid_nonce" },
        { "nonce as a number", [](auto& o) { o.setProperty("clientNonce", 5); }, "secure_invalid_nonce" },
        { "key not base64", [](auto& o) { o.setProperty("clientEphemeralPublicKey", juce::String::repeatedString("!", 44)); }, "secure_invalid_nonce" },
        { "key no group element", [](auto& o) { o.setProperty("clientEphemeralPublicKey", notAGroupElement()); }, "secure_invalid_key" },
    };

    for (const auto& c : cases)
    {
        // A new server for each case, so that no state from one refused hello can affect the next.
        NolkSecureSession server(NolkSecureRole::server);
        juce::var serverHello;
        EXPECT_FALSE(server.acceptClientHello(edited(hello, c.edit), "s", "Desk", "123456", serverHello, error)) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
        EXPECT_TRUE(serverHello.isVoid()) << c.what;
    }

    // A protocol number written as a text still reads as the number 2.
    NolkSecureSession server(NolkSecureRole::server);
    juce::var serverHello;
    // Unlike the protocol number, the "ok" of the server's answer is not converted from text; see
    // PhoneIsReadyOnlyWhenTheDesktopSaysOk.
    EXPECT_TRUE(server.acceptClientHello(edited(hello, [](auto& o) { o.setProperty("protocol", "2"); }), "s", "Desk", "123456", serverHello, error)) << error;
}

TEST_F(SecureSessionHandshakeTest, PhoneRefusesAnswersItCannotUse)
{
    // The server hello answers this session, not the clients in the loop, which have secrets and
    // nonces of their own. Its proof therefore does not fit them, and a case that reports another
    // code shows that its field is checked before the proof.
    NolkSecureSession reference(NolkSecureRole::client);
    juce::var serverHello;
    ASSERT_TRUE(desktop.acceptClientHello(makeHello(reference), "s", "Desk", "123456", serverHello, error)) << error;

    // The bad proofs cover three shapes: absent, 63 digits instead of 64, and 64 characters that
    // are not hex. All give the same code as a proof with a wrong value.
    const MessageEdit cases[] = {
        { "other suite", [](auto& o) { o.setProperty("selectedCrypto", "x25519-hkdf-sha256-chacha20poly1305-v1"); }, "secure_unsupported_crypto" },
        { "protocol 3", [](auto& o) { o.setProperty("protocol", 3); }, "secure_unsupported_crypto" },
        { "nonce missing", [](auto& o) { o.removeProperty("serverNonce"); }, "secure_invalid_nonce" },
        { "key no group element", [](auto& o) { o.setProperty("serverEphemeralPublicKey", notAGroupElement()); }, "secure_invalid_key" },
        { "session id too long", [](auto& o) { o.setProperty("sessionId", juce::String::repeatedString("s", 300)); }, "secure_handshake_failed" },
        { "proof missing", [](auto& o) { o.removeProperty("serverProof"); }, "secure_invalid_server_proof" },
        { "proof one digit short", [](auto& o) { o.setProperty("serverProof", o.getProperty("serverProof").toString().dropLastCharacters(1)); }, "secure_invalid_server_proof" },
        { "proof not hex", [](auto& o) { o.setProperty("serverProof", juce::String::repeatedString("zz", 32)); }, "secure_invalid_server_proof" },
    };

    for (const auto& c : cases)
    {
        NolkSecureSession client(NolkSecureRole::client);
        // The returned hello is not needed, but the call is: without it the client would refuse
        // the answer with secure_handshake_failed whatever it contained.
        makeHello(client);
        juce::var clientAuth;
        EXPECT_FALSE(client.finishClientChallenge(edited(serverHello, c.edit), clientAuth, error)) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
        EXPECT_TRUE(clientAuth.isVoid()) << c.what;
    }
}

TEST_F(SecureSessionHandshakeTest, ProofsAreReadInEitherCase)
{
    juce::var serverHello;
    ASSERT_TRUE(desktop.acceptClientHello(makeHello(phone), "s", "Desk", "123456", serverHello, error)) << error;
    juce::var clientAuth;
    // Only the letters a to f change case, so the proof's value stays the same. The client proof
    // gets the same treatment below, which covers the check on each side.
    const auto upper = edited(serverHello, [](auto& o) { o.setProperty("serverProof", o.getProperty("serverProof").toString().toUpperCase()); });
    ASSERT_TRUE(phone.finishClientChallenge(upper, clientAuth, error)) << error;

    juce::var reply;
    const auto upperAuth = edited(clientAuth, [](auto& o) { o.setProperty("clientProof", o.getProperty("clientProof").toString().toUpperCase()); });
    ASSERT_TRUE(desktop.finishServerAuth(upperAuth, reply, error)) << error;
    EXPECT_TRUE(desktop.isReady());
}

TEST_F(SecureSessionHandshakeTest, PhoneIsReadyOnlyWhenTheDesktopSaysOk)
{
    // Only a real boolean true counts. The text "true" and the number 1 are refused although they
    // would convert to true, and the void entry stands for an answer without "ok".
    for (const auto& ok : { juce::var(false), juce::var("true"), juce::var(1), juce::var() })
    {
        NolkSecureSession client(NolkSecureRole::client);
        NolkSecureSession server(NolkSecureRole::server);
        juce::var serverHello, clientAuth;
        ASSERT_TRUE(server.acceptClientHello(makeHello(client), "s", "Desk", "123456", serverHello, error));
        // The desktop's proof has been accepted at this point, so the refusal below can only come
        // from the "ok" value.
        ASSERT_TRUE(client.finishClientChallenge(serverHello, clientAuth, error));
        const auto answer = edited(juce::var(new juce::DynamicObject()), [&](auto& o) { if (! ok.isVoid()) o.setProperty("ok", ok); });
        EXPECT_FALSE(client.finishClientReady(answer, error));
        EXPECT_EQ(error, "secure_handshake_failed");
        EXPECT_FALSE(client.isReady());
    }
}

TEST_F(SecureSessionHandshakeTest, StepsOutOfOrderOrRoleAreRefused)
{
    // A desktop that never took a hello has no keys: no proof may make it ready.
    juce::var reply;
    // Well-formed hex, so the proof's shape gives no reason to refuse it.
    const auto zeroKeyProof = edited(juce::var(new juce::DynamicObject()), [](auto& o) { o.setProperty("clientProof", juce::String::repeatedString("0", 64)); });
    EXPECT_FALSE(desktop.finishServerAuth(zeroKeyProof, reply, error));
    EXPECT_FALSE(desktop.isReady());

    juce::var hello;
    // beginClient belongs to the client role, and this session was made as a server.
    EXPECT_FALSE(desktop.beginClient("Phone", "1.0", "manual", "123456", hello, error));
    EXPECT_EQ(error, "secure_handshake_failed");

    juce::var auth;
    // The empty object also lacks every field of a server hello, yet the error is about the
    // handshake: the order of steps is checked before the content.
    EXPECT_FALSE(phone.finishClientChallenge(juce::var(new juce::DynamicObject()), auth, error));
    EXPECT_EQ(error, "secure_handshake_failed");
}

TEST_F(SecureSessionHandshakeTest, UnusableRandomnessMakesNoKey)
{
    test::ScriptedRandomSource broken;
    // The source still returns bytes if asked, so the sessions have to call isUsable() and act on
    // its answer.
    broken.usable = false;

    NolkSecureSession client(NolkSecureRole::client, broken);
    juce::var hello;
    EXPECT_FALSE(client.beginClient("Phone", "1.0", "manual", "123456", hello, error));
    // A malformed code gives this same error, so the code alone does not tell the two causes
    // apart.
    EXPECT_EQ(error, "secure_invalid_key");
    EXPECT_TRUE(hello.isVoid());

    NolkSecureSession server(NolkSecureRole::server, broken);
    juce::var serverHello;
    // The hello comes from the fixture's phone, whose randomness works, so the desktop's source is
    // the only obstacle.
    EXPECT_FALSE(server.acceptClientHello(makeHello(phone), "s", "Desk", "123456", serverHello, error));
    EXPECT_EQ(error, "secure_invalid_key");
    EXPECT_TRUE(serverHello.isVoid());

    // Both sessions share this source, so one count covers both: neither drew anything.
    EXPECT_EQ(broken.draws(), 0);
}

TEST_F(SecureSessionHandshakeTest, TrafficBeforeTheHandshakeIsRefused)
{
    NolkTransferFrame frame;
    // Both directions are refused with the same code, the write on the phone and the read on the
    // desktop.
    EXPECT_FALSE(phone.writeFrame(pair.phone, NolkTransferFrameType::manifest, {}, cancel, error));
    EXPECT_EQ(error, "secure_not_ready");
    EXPECT_FALSE(desktop.readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error));
    EXPECT_EQ(error, "secure_not_ready");
}

TEST_F(SecureSessionHandshakeTest, SecureErrorIsAPlainReport)
{
    // The free functions send and read this without a session, so a side can report a failed
    // handshake even though no keys were agreed.
    ASSERT_TRUE(sendSecureError(*pair.desktop, "secure_invalid_client_proof", "Pairing code rejected.", cancel));
    juce::var report;
    ASSERT_TRUE(readJson(pair.phone, NolkTransferFrameType::secureError, report, guardTimeoutMs, cancel, error)) << error;
    EXPECT_FALSE(static_cast<bool>(report["ok"]));
    EXPECT_EQ(report["code"].toString(), "secure_invalid_client_proof");
    EXPECT_EQ(report["message"].toString(), "Pairing code rejected.");
}

} // namespace
} // namespace nolk::link
