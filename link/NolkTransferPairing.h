#pragma once

#include "link/NolkTransferServerTimeLimits.h"

#include <atomic>
#include <string>

namespace juce
{
class StreamingSocket;
}

namespace nolk::link
{

class NolkSecureSession;
struct NolkTransferFrame;
class NolkTransferStatePublisher;

// The handshake of one phone connection against the session's pairing code, and the count
// of failed pairings that ends the session at the third. Every handshake in which the
// desktop answered a hello counts unless the phone proves the code, since that answer lets
// the phone test one guess.
class NolkTransferPairing
{
public:
    static constexpr int allowedFailures = 3;

    NolkTransferPairing(NolkTransferStatePublisher& publisher, const NolkTransferServerTimeLimits& limits, const std::atomic<bool>& cancel);

    // A new session: every attempt allowed again.
    void resetAttempts();

    // Server thread, with the first frame the connection sent. True when `session` is ready
    // for encrypted traffic; the state tells the user how far the handshake came and why it
    // stopped.
    bool pair(juce::StreamingSocket& socket, NolkSecureSession& session, const NolkTransferFrame& hello);

private:
    // Counts the failure; from the third on the code is gone. False, for the caller.
    bool failPairing(juce::StreamingSocket& socket, const std::string& failureCode, bool proofRejected);

    NolkTransferStatePublisher& publisher;
    const NolkTransferServerTimeLimits& limits;
    const std::atomic<bool>& cancelRequested;
    std::atomic<int> failedPairings { 0 };
};

} // namespace nolk::link
