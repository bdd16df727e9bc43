#pragma once

#include <atomic>
#include <string>

namespace juce
{
class StreamingSocket;
}

namespace nolk::link
{

class NolkSecureSession;
class NolkTransferAdvertising;
class NolkTransferDecisionGate;
class NolkTransferStatePublisher;

// One paired phone connection as the import session hands it on: the socket and secure
// session of the server thread, the session's stop flag, and the session parts a transfer
// reports to.
struct NolkTransferExchange
{
    juce::StreamingSocket& socket;
    NolkSecureSession& session;
    const std::atomic<bool>& cancel;
    NolkTransferStatePublisher& publisher;
    NolkTransferAdvertising& advertising;
    NolkTransferDecisionGate& decisions;
};

// An encrypted error {"code", "message"} to the phone; true when it was written.
bool sendTransferError(NolkTransferExchange& exchange, const std::string& code, const std::string& message);

// The connection failed: connectionText "Import failed" and `message` as lastMessage.
void publishImportFailure(NolkTransferStatePublisher& publisher, const std::string& message);

} // namespace nolk::link
