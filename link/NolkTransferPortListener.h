#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace nolk::link
{

// The ports the phone app tries, first to last.
inline constexpr int firstTransferPort = 49320;
inline constexpr int lastTransferPort = 49380;

// The import session's listening socket. It belongs to the server thread alone: a stop ends
// the wait for a connection through the cancel flag, so no other thread ever closes a socket
// this thread may be using.
class NolkTransferPortListener
{
public:
    // Listens on every interface on the first free port of the range; 0 when none is free.
    int bindFirstFreePort();

    // The next phone connection; nullptr once `cancel` is set (seen within one socket wait
    // slice) or when the socket fails.
    std::unique_ptr<juce::StreamingSocket> waitForNextConnection(const std::atomic<bool>& cancel);

    void close();

private:
    juce::StreamingSocket socket;
};

} // namespace nolk::link
