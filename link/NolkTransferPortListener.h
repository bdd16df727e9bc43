#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::link
{

// The ports the phone app tries, first to last.
inline constexpr int firstTransferPort = 49320;
inline constexpr int lastTransferPort = 49380;

// The import session's listening socket. It belongs to the server thread alone: a stop ends
// the wait for a connection through the cancel flag (the hello lobby waits on the handle), so
// no other thread ever closes a socket this thread may be using.
class NolkTransferPortListener
{
public:
    // Listens on every interface on the first free port of the range; 0 when none is free.
    int bindFirstFreePort();

    // The handle to wait on for connections.
    int handle() const noexcept;

    // A connection that is waiting to be accepted (the handle is readable); nullptr when the
    // accept fails.
    std::unique_ptr<juce::StreamingSocket> acceptPending();

    void close();

private:
    juce::StreamingSocket socket;
};

} // namespace nolk::link
