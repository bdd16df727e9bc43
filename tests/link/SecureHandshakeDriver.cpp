/*
 * Plays both ends of a handshake in turn: one side makes a message, the socket pair carries it,
 * and the other side reads it and makes the next. Each step builds on what its session kept from
 * the step before, so the order is fixed. A failure is not reported to the peer, so only the side
 * that failed gets an error text; with different codes that is the phone, and clientAuth stays
 * void.
 */
#include "tests/link/SecureHandshakeDriver.h"

#include "link/NolkFrameTransfer.h"

namespace nolk::link::test
{

HandshakeRecord runHandshake(LinkSocketPair& pair, NolkSecureSession& phone, NolkSecureSession& desktop, const std::string& phoneCode,
                             const std::string& desktopCode, const std::string& sessionId)
{
    std::atomic<bool> cancel { false };
    HandshakeRecord record;
    auto& desktopSocket = *pair.desktop;

    if (! phone.beginClient("Test Phone", "1.0", "bonjour", phoneCode, record.hello, record.phoneError))
        return record;

    sendJson(pair.phone, NolkTransferFrameType::clientHello, record.hello, cancel);

    juce::var hello;
    // The session gets the parsed `hello`, not record.hello, so the message really passes through
    // its JSON form. If the read fails, `||` skips the session step and the read's error is kept.
    if (! readJson(desktopSocket, NolkTransferFrameType::clientHello, hello, guardTimeoutMs, cancel, record.desktopError)
        || ! desktop.acceptClientHello(hello, sessionId, "Test Desktop", desktopCode, record.serverHello, record.desktopError))
        return record;

    sendJson(desktopSocket, NolkTransferFrameType::serverHello, record.serverHello, cancel);

    juce::var serverHello;
    if (! readJson(pair.phone, NolkTransferFrameType::serverHello, serverHello, guardTimeoutMs, cancel, record.phoneError)
        || ! phone.finishClientChallenge(serverHello, record.clientAuth, record.phoneError))
        return record;

    sendJson(pair.phone, NolkTransferFrameType::clientAuth, record.clientAuth, cancel);

    juce::var clientAuth;
    if (! readJson(desktopSocket, NolkTransferFrameType::clientAuth, clientAuth, guardTimeoutMs, cancel, record.desktopError)
        || ! desktop.finishServerAuth(clientAuth, record.serverAuth, record.desktopError))
        return record;

    sendJson(desktopSocket, NolkTransferFrameType::serverAuth, record.serverAuth, cancel);

    juce::var serverAuth;
    if (! readJson(pair.phone, NolkTransferFrameType::serverAuth, serverAuth, guardTimeoutMs, cancel, record.phoneError))
        return record;

    // The outcome shows only in phoneError and phone.isReady(), which callers have to check.
    phone.finishClientReady(serverAuth, record.phoneError);
    return record;
}

} // namespace nolk::link::test
