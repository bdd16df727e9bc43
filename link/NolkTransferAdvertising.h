#pragma once

#include "link/NolkLocalNetworkAdvertiser.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace nolk::link
{

class NolkTransferStatePublisher;

using NolkAdvertiserFactory = std::function<std::unique_ptr<NolkLocalNetworkAdvertiser>()>;

// The import session's entry in local-network discovery, and the discovery texts the user
// reads. Only the advertiser pointer is guarded; the platform is called outside the lock.
class NolkTransferAdvertising
{
public:
    NolkTransferAdvertising(NolkAdvertiserFactory factory, NolkTransferStatePublisher& publisher, const std::atomic<bool>& cancel);
    ~NolkTransferAdvertising();

    NolkTransferAdvertising(const NolkTransferAdvertising&) = delete;
    NolkTransferAdvertising& operator=(const NolkTransferAdvertising&) = delete;

    // Server thread, once the port is bound: registers the session's service name, port and
    // record. A failure leaves the session reachable by address and says so. A session that
    // is being stopped keeps nothing registered.
    void startAdvertising(const juce::String& deviceName);

    // Any thread.
    void stopAdvertising();

private:
    NolkAdvertiserFactory makeAdvertiser;
    NolkTransferStatePublisher& publisher;
    const std::atomic<bool>& cancelRequested;
    juce::CriticalSection advertiserLock;
    std::unique_ptr<NolkLocalNetworkAdvertiser> advertiser;
};

} // namespace nolk::link
