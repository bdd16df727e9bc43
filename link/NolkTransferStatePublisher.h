#pragma once

#include "link/NolkProjectTransferServerState.h"
#include "link/NolkPublishedState.h"

#include <string>
#include <utility>

namespace nolk::link
{

using NolkTransferStateListener = NolkPublishedState<NolkProjectTransferServerState>::Listener;

// The last message the user reads, with the machine code behind it for the log (none for a
// sentence of the session's own).
inline void setLastMessage(NolkProjectTransferServerState& state, std::string message, std::string code = {})
{
    state.lastMessage = std::move(message);
    state.lastCode = std::move(code);
}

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
