#pragma once

#include "link/NolkProjectTransferServerState.h"
#include "link/NolkPublishedState.h"

namespace nolk::link
{

using NolkTransferStateListener = NolkPublishedState<NolkProjectTransferServerState>::Listener;

// The one state record of an import session and its lock.
class NolkTransferStatePublisher : public NolkPublishedState<NolkProjectTransferServerState>
{
public:
    using NolkPublishedState::NolkPublishedState;

    // Clears the pairing code without telling the listener: the session pairs no more.
    void invalidateCode()
    {
        changeQuietly([](NolkProjectTransferServerState& state) { state.pairingCode.clear(); });
    }
};

} // namespace nolk::link
