#pragma once

#include "link/NolkSecureRole.h"
#include "link/NolkTransferFrame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace juce
{
class StreamingSocket;
class var;
}

namespace nolk::link
{

class NolkRandomSource;

// Turns one connection between the phone (client) and the desktop (server) into an
// authenticated, encrypted channel once both hold the same six-digit pairing code. The
// handshake is SPAKE2 over ristretto255 keyed by the code, so a peer that does not know the
// code learns nothing it could test offline; afterwards every frame travels sealed with
// ChaCha20-Poly1305 under per-direction keys and sequence numbers. Failures are the
// "secure_" codes of the link (and the frame layer's codes for socket failures).
//
// Phone: beginClient, finishClientChallenge, finishClientReady. Desktop: acceptClientHello,
// finishServerAuth. A failing step leaves the session not ready for good; the caller drops
// the connection. A session belongs to the thread that serves its connection.
class NolkSecureSession
{
public:
    explicit NolkSecureSession(NolkSecureRole role);
    // Every nonce and scalar of this session comes from `randomSource`, which must outlive it.
    NolkSecureSession(NolkSecureRole role, NolkRandomSource& randomSource);
    ~NolkSecureSession();

    NolkSecureSession(const NolkSecureSession&) = delete;
    NolkSecureSession& operator=(const NolkSecureSession&) = delete;

    bool isReady() const noexcept;
    std::string sessionId() const;

    // The clientHello; the code is checked (six digits, "secure_invalid_key") before
    // anything is made.
    bool beginClient(const std::string& deviceName, const std::string& appVersion, const std::string& discoveredVia,
                     const std::string& code, juce::var& hello, std::string& error);
    // Checks the desktop's answer and proof; fills the clientAuth only when the proof holds.
    bool finishClientChallenge(const juce::var& serverHello, juce::var& clientAuth, std::string& error);
    bool finishClientReady(const juce::var& serverAuth, std::string& error);

    bool acceptClientHello(const juce::var& clientHello, const std::string& sessionId, const std::string& serverName,
                           const std::string& code, juce::var& serverHello, std::string& error);
    bool finishServerAuth(const juce::var& clientAuth, juce::var& reply, std::string& error);

    // Encrypted traffic, once ready ("secure_not_ready" before).
    bool writeFrame(juce::StreamingSocket& socket, NolkTransferFrameType innerType, std::span<const std::uint8_t> payload,
                    const std::atomic<bool>& cancel, std::string& error);
    bool readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs, const std::atomic<bool>& cancel,
                   std::string& error);
    bool sendJson(juce::StreamingSocket& socket, NolkTransferFrameType type, const juce::var& object, const std::atomic<bool>& cancel,
                  std::string& error);
    bool readJson(juce::StreamingSocket& socket, NolkTransferFrameType type, juce::var& object, int timeoutMs,
                  const std::atomic<bool>& cancel, std::string& error);

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

// A plain secureError frame {"ok": false, "code", "message"}; true when it was written.
bool sendSecureError(juce::StreamingSocket& socket, const std::string& code, const std::string& message,
                     const std::atomic<bool>& cancel);

} // namespace nolk::link
