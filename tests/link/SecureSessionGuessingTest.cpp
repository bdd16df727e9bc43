/*
 * Checks that a handshake gives neither side material for trying out codes offline. The first test
 * shows that proofForGuess reproduces the desktop's proof from the phone's secret and the recorded
 * messages when both codes match. The second applies the same computation to a handshake with
 * different codes, where no guess may match. The last turns the roles round: a desktop with the
 * wrong code must not get a client proof.
 */
#include "link/NolkSecureKeySchedule.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkSecureSession.h"
#include "link/NolkSpake2.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/ScriptedRandomSource.h"
#include "tests/link/SecureHandshakeDriver.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nolk::link
{
namespace
{
using Bytes32 = std::array<std::uint8_t, 32>;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a bad field marks
// the test as failed and the computation goes on.
Bytes32 base64Field(const juce::var& message, const char* name)
{
    Bytes32 bytes {};
    EXPECT_TRUE(bytesFromBase64Exactly(jsonStringProperty(message, name, {}), bytes.data(), bytes.size())) << name;
    return bytes;
}

// What someone holding the phone's secret x and a recording of the handshake would compute
// as the desktop's proof if the desktop's code were `code`.
std::string proofForGuess(const Bytes32& phoneSecret, const juce::var& hello, const juce::var& serverHello, const std::string& code)
{
    const auto clientShare = base64Field(hello, "clientEphemeralPublicKey");
    const auto clientNonce = base64Field(hello, "clientNonce");
    const auto serverShare = base64Field(serverHello, "serverEphemeralPublicKey");
    const auto serverNonce = base64Field(serverHello, "serverNonce");
    const auto sessionId = jsonStringProperty(serverHello, "sessionId", {});

    Bytes32 w {};
    Bytes32 shared {};
    // This is the phone's half of SPAKE2: the guessed code's scalar w takes the pointN mask off
    // the desktop's share, and x is applied to what remains. Only the right w removes the mask
    // completely.
    if (! spake2PasswordScalar(code, w.data())
        || ! spake2SharedElement(phoneSecret.data(), w.data(), secureLabels::pointN.data(), serverShare.data(), shared.data()))
        return {};

    NolkSecureKeys keys;
    // The values are matched by position and several have the same type, so swapping two would
    // still compile and only show up as a different proof.
    deriveSecureKeys({ clientShare.data(), serverShare.data(), shared.data(), w.data(), clientNonce.data(), serverNonce.data(), sessionId },
                     keys);
    return secureProofHex(secureLabels::serverProofLabel, keys.serverProofKey, keys.transcriptHash);
}

// Codes are text with leading zeros, so 13 becomes "000013". Numbers must lie between 0 and 999999
// to give six digits.
std::string sixDigits(int number)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%06d", number);
    return text;
}

TEST(SecureSessionGuessing, RecomputingFromTheRecordingReproducesTheProofOnlyWithTheRightCode)
{
    // The harness itself: with matching codes the recomputation gives the desktop's proof.
    test::LinkSocketPair pair;
    // Only the phone is scripted, since its secret must be known here; the desktop uses its
    // default random source.
    test::ScriptedRandomSource phoneRandom;
    NolkSecureSession phone(NolkSecureRole::client, phoneRandom);
    NolkSecureSession desktop(NolkSecureRole::server);
    const auto record = test::runHandshake(pair, phone, desktop, "802211", "802211");
    ASSERT_TRUE(phone.isReady()) << record.phoneError;
    // Exactly one scalar was drawn, so scalars[0] is the x behind the phone's share.
    ASSERT_EQ(phoneRandom.scalars.size(), 1u);

    const auto proof = record.serverHello["serverProof"].toString().toStdString();
    EXPECT_EQ(proofForGuess(phoneRandom.scalars[0], record.hello, record.serverHello, "802211"), proof);
    EXPECT_NE(proofForGuess(phoneRandom.scalars[0], record.hello, record.serverHello, "802212"), proof);
}

// A phone that typed the wrong code holds its own secret and the whole recorded handshake,
// yet cannot test candidate codes against the desktop's proof.
TEST(SecureSessionGuessing, WrongCodeHandshakeAllowsNoOfflineGuessing)
{
    test::LinkSocketPair pair;
    test::ScriptedRandomSource phoneRandom;
    NolkSecureSession phone(NolkSecureRole::client, phoneRandom);
    NolkSecureSession desktop(NolkSecureRole::server);
    const std::string desktopCode = "570913";
    const auto record = test::runHandshake(pair, phone, desktop, "111111", desktopCode);
    ASSERT_EQ(record.phoneError, "secure_invalid_server_proof");
    ASSERT_EQ(phoneRandom.scalars.size(), 1u);

    const auto proof = record.serverHello["serverProof"].toString().toStdString();
    // The desktop's real code is among the guesses and must fail too. The phone's share was masked
    // with the scalar of "111111", so the desktop's shared element contains a term that depends on
    // its own secret, which x and the recording do not give.
    std::vector<std::string> guesses { desktopCode, "111111" };
    for (int i = 0; i < 1000; ++i)
        guesses.push_back(sixDigits((i * 7919 + 13) % 1'000'000));

    for (const auto& guess : guesses)
        ASSERT_NE(proofForGuess(phoneRandom.scalars[0], record.hello, record.serverHello, guess), proof) << guess;
}

// A fake desktop that answers with a guessed code gets nothing from the phone to test it on.
TEST(SecureSessionGuessing, FakeDesktopWithAGuessedCodeGetsNoClientAuth)
{
    NolkSecureSession phone(NolkSecureRole::client);
    juce::var hello;
    std::string error;
    ASSERT_TRUE(phone.beginClient("Phone", "1.0", "bonjour", "135790", hello, error)) << error;

    NolkSecureSession fakeDesktop(NolkSecureRole::server);
    juce::var serverHello;
    ASSERT_TRUE(fakeDesktop.acceptClientHello(hello, "fake", "Fake Desktop", "000000", serverHello, error)) << error;

    juce::var clientAuth;
    // The phone checks the desktop's proof before it writes its own, so clientAuth must still be
    // void after the refusal.
    EXPECT_FALSE(phone.finishClientChallenge(serverHello, clientAuth, error));
    EXPECT_EQ(error, "secure_invalid_server_proof");
    EXPECT_TRUE(clientAuth.isVoid());
    EXPECT_FALSE(phone.isReady());
}

} // namespace
} // namespace nolk::link
