/*
 * Runs one handshake and one encrypted frame each way with scripted randomness, then compares the
 * results with stored values. The handshake messages are handed straight from session to session;
 * the socket pair is used only afterwards, for the two envelopes. Because the inputs are fixed, a
 * change in draw order, JSON layout, key derivation or envelope format makes a comparison fail.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/ScriptedRandomSource.h"
#include "tests/link/SecureHandshakeDriver.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
// Turns the JSON payload into a string so that a mismatch prints as readable text.
std::string text(const std::vector<std::uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// The framework's JSON writer ends its lines with CR LF.
std::string withCrLf(const std::string& lines)
{
    return juce::String(lines).replace("\n", "\r\n").toStdString();
}

// Fixed randomness pins every byte of a handshake and of the first envelopes, so that an
// implementation of the phone's side can check itself against these. The phone draws its
// nonce as the bytes 0x10, 0x11, ... 0x2f and its secret x as the little-endian scalar
// 0x50, 0x51, ... 0x6e, 0x05; the desktop its nonce 0x80 ... 0x9f and y = 0xc0 ... 0xde, 0x05.
// Both hold the code "314159".
TEST(SecureSessionGolden, HandshakeAndFirstEnvelopesArePinned)
{
    test::LinkSocketPair pair;
    // The pinned values depend on how often and in which order a session draws. The nonce is the
    // first fillBytes call, so it starts at 0x10; one earlier call would make it start at 0x10 +
    // 0x20 = 0x30. The first scalar starts at 0x10 + 0x40 = 0x50.
    test::ScriptedRandomSource phoneRandom(0x10);
    test::ScriptedRandomSource desktopRandom(0x80);
    NolkSecureSession phone(NolkSecureRole::client, phoneRandom);
    NolkSecureSession desktop(NolkSecureRole::server, desktopRandom);

    std::atomic<bool> cancel { false };
    std::string error;
    juce::var hello, serverHello, clientAuth, serverAuth;
    // The five steps must run in this order, since each takes the message made by the one before.
    // ASSERT stops at the first failure, as the later steps would have nothing valid to work on.
    ASSERT_TRUE(phone.beginClient("Golden Phone", "1.0.0", "bonjour", "314159", hello, error)) << error;
    ASSERT_TRUE(desktop.acceptClientHello(hello, "3f2b8c1e-0000-4000-8000-000000000001", "Golden Desktop", "314159", serverHello, error))
        << error;
    ASSERT_TRUE(phone.finishClientChallenge(serverHello, clientAuth, error)) << error;
    ASSERT_TRUE(desktop.finishServerAuth(clientAuth, serverAuth, error)) << error;
    ASSERT_TRUE(phone.finishClientReady(serverAuth, error)) << error;

    const std::string request = R"({"transferId":"golden"})";
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, std::vector<std::uint8_t>(request.begin(), request.end()),
                                 cancel, error))
        << error;
    NolkTransferFrame phoneEnvelope;
    // The free readFrame takes the frame off the socket without opening it, so the payload is
    // still the sealed envelope. The desktop session has not read anything by then, which does not
    // matter for its own write, as the directions count separately.
    ASSERT_TRUE(readFrame(*pair.desktop, phoneEnvelope, test::guardTimeoutMs, cancel, error)) << error;

    const std::string answer = R"({"accepted":true})";
    ASSERT_TRUE(desktop.writeFrame(*pair.desktop, NolkTransferFrameType::transferPrepareResult,
                                   std::vector<std::uint8_t>(answer.begin(), answer.end()), cancel, error))
        << error;
    NolkTransferFrame desktopEnvelope;
    ASSERT_TRUE(readFrame(pair.phone, desktopEnvelope, test::guardTimeoutMs, cancel, error)) << error;

    // Compared as text, so property order, indentation and line ends are pinned along with the
    // values.
    const std::string expectedHello = R"({
  "protocol": 2,
  "role": "ios",
  "deviceName": "Golden Phone",
  "appVersion": "1.0.0",
  "clientNonce": "EBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8=",
  "clientEphemeralPublicKey": "LMLGtuf07cNjMcXi7UK/1K89isBiWUMqdhxJjW8EYxk=",
  "discoveredVia": "bonjour",
  "supportedCrypto": [
    "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1"
  ]
})";
    const std::string expectedServerHello = R"({
  "protocol": 2,
  "sessionId": "3f2b8c1e-0000-4000-8000-000000000001",
  "serverName": "Golden Desktop",
  "serverNonce": "gIGCg4SFhoeIiYqLjI2Oj5CRkpOUlZaXmJmam5ydnp8=",
  "serverEphemeralPublicKey": "hEuzimbr3gXnE+d9vX5syovGCFDORjHybhuen+HPEAg=",
  "selectedCrypto": "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1",
  "serverProof": "8b8166ba50da8638819fbff229e4b0af2593264166c9c81dd3f211ec4de97fff"
})";
    // Both envelopes begin with version 1 and eight zero bytes, the sequence number 0. The rest
    // follows the payload length: 23 bytes of request plus 37 of overhead make 60 bytes, or 120
    // hex digits, and the 17-byte answer makes 54 bytes, or 108.
    const std::string expectedPhoneEnvelope = "010000000000000000f3177d55cb72947c33565e568d436d8a6fdc01b0f0a6c8"
        "31489cadb60a82ce7d62914f3b4f61dc0b40417d5cf882c8481e4a30";
    const std::string expectedDesktopEnvelope = "010000000000000000497788735be1e11f6c0271518de05c443226f49110340c"
        "ab1daf80dbd41adff74183b775833641e07f597595df";

    EXPECT_EQ(text(jsonPayload(hello)), withCrLf(expectedHello));
    EXPECT_EQ(text(jsonPayload(serverHello)), withCrLf(expectedServerHello));
    EXPECT_EQ(clientAuth["clientProof"].toString(), "2633a60842d497485a19b903817d6c646429a3376f8a5a8f040d95b5450ff643");
    EXPECT_EQ(hexFromBytes(phoneEnvelope.payload.data(), phoneEnvelope.payload.size()), expectedPhoneEnvelope);
    EXPECT_EQ(hexFromBytes(desktopEnvelope.payload.data(), desktopEnvelope.payload.size()), expectedDesktopEnvelope);
}

} // namespace
} // namespace nolk::link
