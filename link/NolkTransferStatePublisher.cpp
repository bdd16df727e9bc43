/*
 * Guards one state record with a lock and hands the listener copies of it. publish changes and
 * copies the record under the lock but delivers after releasing it, so a slow listener holds up no
 * other thread. invalidateCode changes the record without delivering.
 */
#include "link/NolkTransferStatePublisher.h"

namespace nolk::link
{

NolkTransferStatePublisher::NolkTransferStatePublisher(const NolkTransferStateListener& listener) : stateListener(listener) {}

NolkProjectTransferServerState NolkTransferStatePublisher::state() const
{
    const juce::ScopedLock scoped(lock);
    return current;
}

void NolkTransferStatePublisher::publishCurrent()
{
    deliver(state());
}

void NolkTransferStatePublisher::publish(const std::function<void(NolkProjectTransferServerState&)>& change)
{
    NolkProjectTransferServerState copy;

    {
        const juce::ScopedLock scoped(lock);
        change(current);
        copy = current;
    }

    // Copies published by two threads at once may reach the listener in either order.
    deliver(std::move(copy));
}

void NolkTransferStatePublisher::invalidateCode()
{
    const juce::ScopedLock scoped(lock);
    current.pairingCode.clear();
}

void NolkTransferStatePublisher::deliver(NolkProjectTransferServerState copy)
{
    if (stateListener)
        stateListener(std::move(copy));
}

} // namespace nolk::link
