#pragma once

#include "link/NolkTransferServerTimeLimits.h"

#include <atomic>

namespace juce
{
class StreamingSocket;
class var;
}

namespace nolk::link
{

class NolkRandomSource;
class NolkTransferAdvertising;
class NolkTransferDecisionGate;
class NolkTransferPairing;
class NolkTransferReceiver;
class NolkTransferStatePublisher;
struct NolkTransferExchange;
struct NolkTransferFrame;

// Serves one phone connection of an import session on the server thread: pairs it, reads
// its first encrypted request and either asks the user about an offer or hands the request
// to the receiver.
class NolkTransferClientHandler
{
public:
    struct Parts
    {
        NolkTransferStatePublisher& publisher;
        NolkTransferAdvertising& advertising;
        NolkTransferDecisionGate& decisions;
        NolkTransferPairing& pairing;
        NolkTransferReceiver& receiver;
        NolkRandomSource& random;
        const NolkTransferServerTimeLimits& limits;
        const std::atomic<bool>& cancel;
    };

    explicit NolkTransferClientHandler(Parts parts);

    // `hello`: the first frame the connection sent. True only when the connection ended with
    // an imported project.
    bool handleClient(juce::StreamingSocket& socket, const NolkTransferFrame& hello);

private:
    // A manifest (type 5) offered without resume: the user decides, then the package comes.
    bool offerWithoutResume(NolkTransferExchange& exchange, const juce::var& request);

    Parts parts;
};

} // namespace nolk::link
