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

// The connection failed: connectionText "Import failed", `message` as lastMessage and `code`
// behind it.
void publishImportFailure(NolkTransferStatePublisher& publisher, const std::string& message, const std::string& code = {});

// The user rejected the offer: the connection says so while the session ends.
void publishRejection(NolkTransferStatePublisher& publisher);

// The same for a failure code of the link: the user reads its sentence.
void publishFailureCode(NolkTransferStatePublisher& publisher, const std::string& code);

} // namespace nolk::link
