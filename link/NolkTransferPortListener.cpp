#include "link/NolkTransferPortListener.h"

#include <fcntl.h>

namespace nolk::link
{

int NolkTransferPortListener::bindFirstFreePort()
{
    for (int port = firstTransferPort; port <= lastTransferPort; ++port)
    {
        if (! socket.createListener(port))
            continue;

        // A connection reset between the wait and the accept must not leave the accept
        // blocked until someone else connects.
        const auto flags = ::fcntl(socket.getRawSocketHandle(), F_GETFL, 0);

        if (flags >= 0 && ::fcntl(socket.getRawSocketHandle(), F_SETFL, flags | O_NONBLOCK) >= 0)
            return port;

        socket.close();
    }

    return 0;
}

int NolkTransferPortListener::handle() const noexcept
{
    return socket.getRawSocketHandle();
}

std::unique_ptr<juce::StreamingSocket> NolkTransferPortListener::acceptPending()
{
    return std::unique_ptr<juce::StreamingSocket>(socket.waitForNextConnection());
}

void NolkTransferPortListener::close()
{
    socket.close();
}

} // namespace nolk::link
