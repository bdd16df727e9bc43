#pragma once

#include "link/NolkSecureSession.h"
#include "link/NolkTransferFrame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace nolk::link
{

// The phone's one connection to a desktop and its secure session. Only the client thread
// uses it, so the session's sequence numbers and the byte stream have a single writer.
//
// A write that fails, or that a cancel cut short, may have left part of a frame on the wire;
// from then on nothing more is written, so the desktop never reads a spoiled frame. Every
// operation fails at once while the cancel flag is set.
class NolkClientConnection
{
public:
    explicit NolkClientConnection(const std::atomic<bool>& cancel);
    ~NolkClientConnection();

    NolkClientConnection(const NolkClientConnection&) = delete;
    NolkClientConnection& operator=(const NolkClientConnection&) = delete;

    bool connect(const std::string& host, int port, int timeoutMs);

    // A fresh client session for this connection.
    NolkSecureSession& startSecureSession();
    NolkSecureSession* secureSession() noexcept { return session.get(); }

    bool sendPlain(NolkTransferFrameType type, const juce::var& message);
    bool readPlain(NolkTransferFrameType type, juce::var& message, int timeoutMs, std::string& error);

    bool sendSecure(NolkTransferFrameType type, const juce::var& message, std::string& error);
    bool sendSecureBytes(NolkTransferFrameType type, std::span<const std::uint8_t> payload, std::string& error);
    bool readSecure(NolkTransferFrameType type, juce::var& message, int timeoutMs, std::string& error);

    // Tells the desktop the user cancelled: the encrypted cancelTransfer once the session is
    // ready, else a plain cancel; nothing when not connected or when the stream may hold part
    // of a frame. `abandon` ends a write the desktop does not take.
    void sendCancel(const std::string& transferId, const std::atomic<bool>& abandon);

    void close();

private:
    bool mayWrite(std::string* error);
    bool wrote(bool written);

    const std::atomic<bool>& cancel;
    juce::StreamingSocket socket;
    std::unique_ptr<NolkSecureSession> session;
    bool connected { false };
    bool streamIntact { true };
};

} // namespace nolk::link
