/*
 * Builds a connected phone and desktop socket on one thread through a temporary listener, which
 * closes when the constructor ends while the pair stays open. A constructor cannot use gtest's
 * ASSERT macros, so a failed step is recorded with ADD_FAILURE and leaves desktop null.
 */
#include "tests/link/LinkSocketPair.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace nolk::link::test
{
namespace
{
void setBufferSizes(int handle, int bytes)
{
    ::setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
    ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}
} // namespace

LinkSocketPair::LinkSocketPair()
{
    juce::StreamingSocket listener;

    if (! listener.createListener(0, "127.0.0.1"))
    {
        ADD_FAILURE() << "no listener on 127.0.0.1";
        return;
    }

    // The kernel completes the connection into the backlog, so accepting afterwards on the
    // same thread does not block.
    if (! phone.connect("127.0.0.1", listener.getBoundPort(), 5000))
    {
        ADD_FAILURE() << "could not connect to the listener";
        return;
    }

    desktop.reset(listener.waitForNextConnection());

    if (desktop == nullptr)
        ADD_FAILURE() << "the listener accepted nothing";
}

void LinkSocketPair::useSmallBuffers()
{
    setBufferSizes(phone.getRawSocketHandle(), 16 * 1024);

    // Null if the constructor failed; that failure is already recorded.
    if (desktop != nullptr)
        setBufferSizes(desktop->getRawSocketHandle(), 16 * 1024);
}

} // namespace nolk::link::test
