#include "link/NolkTransferPortListener.h"

#include "link/NolkSocketTransfer.h"

namespace nolk::link
{

int NolkTransferPortListener::bindFirstFreePort()
{
    for (int port = firstTransferPort; port <= lastTransferPort; ++port)
        if (socket.createListener(port))
            return port;

    return 0;
}

std::unique_ptr<juce::StreamingSocket> NolkTransferPortListener::waitForNextConnection(const std::atomic<bool>& cancel)
{
    while (! cancel.load())
    {
        const auto ready = socket.waitUntilReady(true, socketWaitSliceMs);

        if (ready < 0)
            return nullptr;

        // A pending connection makes the accept return at once.
        if (ready > 0)
            return std::unique_ptr<juce::StreamingSocket>(socket.waitForNextConnection());
    }

    return nullptr;
}

void NolkTransferPortListener::close()
{
    socket.close();
}

} // namespace nolk::link
