#pragma once

#include "link/NolkProjectTransferServerState.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::link
{

using NolkTransferStateListener = std::function<void(NolkProjectTransferServerState)>;

// The one state record of an import session and its lock. A change is applied and the
// record copied under the lock; the listener gets the copy after the lock is left, on the
// thread that published, so it may read state() again without blocking.
class NolkTransferStatePublisher
{
public:
    // `listener` is read at each publication; it may be empty.
    explicit NolkTransferStatePublisher(const NolkTransferStateListener& listener);

    NolkTransferStatePublisher(const NolkTransferStatePublisher&) = delete;
    NolkTransferStatePublisher& operator=(const NolkTransferStatePublisher&) = delete;

    NolkProjectTransferServerState state() const;
    void publishCurrent();
    void publish(const std::function<void(NolkProjectTransferServerState&)>& change);
    // Clears the pairing code without telling the listener: the session pairs no more.
    void invalidateCode();

private:
    void deliver(NolkProjectTransferServerState copy);

    const NolkTransferStateListener& stateListener;
    mutable juce::CriticalSection lock;
    NolkProjectTransferServerState current;
};

} // namespace nolk::link
