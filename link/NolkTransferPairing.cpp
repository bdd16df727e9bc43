#include "link/NolkTransferPairing.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkPeerDeviceName.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferExchange.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferStatePublisher.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUserMessages.h"

#include <algorithm>

namespace nolk::link
{

NolkTransferPairing::NolkTransferPairing(NolkTransferStatePublisher& statePublisher, const NolkTransferServerTimeLimits& timeLimits,
                                         const std::atomic<bool>& cancel)
    : publisher(statePublisher), limits(timeLimits), cancelRequested(cancel)
{
}

void NolkTransferPairing::resetAttempts()
{
    failedPairings.store(0);
}

bool NolkTransferPairing::pair(juce::StreamingSocket& socket, NolkSecureSession& session, const NolkTransferFrame& helloFrame)
{
    std::string error;
    juce::var hello;

    // Nothing is answered to a first frame that is no hello.
    if (! jsonFromFrame(helloFrame, NolkTransferFrameType::clientHello, hello, error))
    {
        publishFailureCode(publisher, error);
        return false;
    }

    // Anyone's text until the phone proves the code: shown only cleaned and capped.
    const auto deviceName = displayablePeerDeviceName(jsonStringProperty(hello, "deviceName", "App"));
    publisher.publish([&deviceName](auto& state) {
        state.peerDeviceName = deviceName;
        state.connectionText = "Secure handshake started";
        state.secureText = "Secure handshake started";
    });

    const auto current = publisher.state();
    const auto fail = [this](const std::string& message, const std::string& code) {
        publisher.publish([&](auto& state) {
            state.connectionText = statusTexts::secureHandshakeFailed;
            state.secureText = statusTexts::secureHandshakeFailed;
            setLastMessage(state, message, code);
        });
        return false;
    };

    if (current.pairingCode.empty())
    {
        sendSecureError(socket, errorCodes::securePairingAttemptsExceeded, "Pairing code expired.", cancelRequested);
        return fail("Pairing code expired. Open a new import session.", errorCodes::securePairingAttemptsExceeded);
    }

    juce::var serverHello;

    // A refused hello teaches the phone nothing about the code, so it is not counted.
    if (! session.acceptClientHello(hello, current.sessionId, current.serviceName, current.pairingCode, serverHello, error))
    {
        sendSecureError(socket, error, "Secure transfer handshake failed.", cancelRequested);
        return fail(userMessageForCode(error), error);
    }

    // From here the phone may hold the desktop's proof, enough to test one guess.
    if (! sendJson(socket, NolkTransferFrameType::serverHello, serverHello, cancelRequested))
        return failPairing(socket, errorCodes::socketWriteFailed, false);

    juce::var clientAuth;

    if (! readJson(socket, NolkTransferFrameType::clientAuth, clientAuth, limits.clientAuthMs, cancelRequested, error))
        return failPairing(socket, error, false);

    juce::var serverAuth;

    if (! session.finishServerAuth(clientAuth, serverAuth, error))
        return failPairing(socket, error, true);

    if (! sendJson(socket, NolkTransferFrameType::serverAuth, serverAuth, cancelRequested))
        return false;

    publisher.publish([](auto& state) {
        state.connectionText = "Secure connection established";
        state.secureText = "Secure connection established";
    });
    return true;
}

bool NolkTransferPairing::failPairing(juce::StreamingSocket& socket, const std::string& failureCode, bool proofRejected)
{
    const auto failures = failedPairings.fetch_add(1) + 1;
    const auto exhausted = failures >= allowedFailures;
    const auto attemptsLeft = std::max(0, allowedFailures - failures);

    // Gone before the phone hears of the failure, so that no reconnect finds it still valid.
    if (exhausted)
        publisher.invalidateCode();

    if (proofRejected)
        sendSecureError(socket, exhausted ? errorCodes::securePairingAttemptsExceeded : errorCodes::secureInvalidClientProof,
                        "Pairing code rejected.", cancelRequested);

    // Whether the phone's proof failed here or the phone hung up after the desktop's failed
    // there, the user typed a code that does not match.
    const auto message = exhausted ? userMessageForCode(errorCodes::securePairingAttemptsExceeded) : codeMismatchMessage(attemptsLeft);

    publisher.publish([&](auto& state) {
        state.connectionText = statusTexts::secureHandshakeFailed;
        state.secureText = statusTexts::secureHandshakeFailed;
        state.pairingAttemptsLeft = attemptsLeft;
        setLastMessage(state, message, failureCode);
    });
    return false;
}

} // namespace nolk::link
