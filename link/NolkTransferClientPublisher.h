#pragma once

#include "link/NolkProjectTransferClientState.h"
#include "link/NolkPublishedState.h"

#include <atomic>

namespace nolk::link
{

using NolkTransferClientListener = NolkPublishedState<NolkProjectTransferClientState>::Listener;

// The phone's one state record. Once the user has cancelled, what the client thread still
// reports is dropped, so the owner's "CANCELLED" stays the last word; only a completion,
// which the desktop has already acted on, is always shown.
class NolkTransferClientPublisher : public NolkPublishedState<NolkProjectTransferClientState>
{
public:
    NolkTransferClientPublisher(const Listener& listener, const std::atomic<bool>& cancelRequested)
        : NolkPublishedState(listener), cancelled(cancelRequested)
    {
    }

    // A change made by the client thread.
    void report(const std::function<void(NolkProjectTransferClientState&)>& change)
    {
        publishIf([this, &change](NolkProjectTransferClientState& state) {
            if (cancelled.load())
                return false;

            change(state);
            return true;
        });
    }

    // A phase that ends the thread: running is cleared with it.
    void reportEnd(const char* statusText, std::string detailText)
    {
        report([&](NolkProjectTransferClientState& state) {
            state.running = false;
            state.statusText = statusText;
            state.detailText = std::move(detailText);
        });
    }

    // The connection was lost, or a message could not go, after the desktop took the
    // transfer: with a resume token the user may resume, else the transfer has failed.
    void reportLost(bool hasToken, const char* withoutTokenStatus, std::string detailText, bool showsResumeText)
    {
        report([&](NolkProjectTransferClientState& state) {
            state.running = false;
            state.statusText = hasToken ? "RESUME AVAILABLE" : withoutTokenStatus;
            state.detailText = std::move(detailText);
            state.resumeAvailable = hasToken;

            if (showsResumeText)
                state.resumeText = hasToken ? "Resume available" : "";
        });
    }

private:
    const std::atomic<bool>& cancelled;
};

} // namespace nolk::link
